/*
 * Recognises, validates and runs the "siri" script commands, and hands each one to the overlay.
 */
#include "sim/SiriCommands.h"

#include "sim/SimSiriOverlay.h"

namespace irvo::sim {

bool isSiriCommand(const std::vector<std::string>& words) { return !words.empty() && words[0] == "siri"; }

base::Result<void> checkSiriCommand(const std::vector<std::string>& w)
{
    if (w.size() >= 2 && w[1] == "show")
        return {};
    if (w.size() >= 3 && w[1] == "say")
        return {};
    // Here hide and restart take no further words, show may take none, and say needs at least one.
    if (w.size() == 2 && (w[1] == "hide" || w[1] == "restart"))
        return {};
    return base::fail("script.argument", "sim siri takes show [TEXT…], say TEXT…, hide or restart");
}

base::Result<void> runSiriCommand(const std::vector<std::string>& w, SimSiriOverlay& overlay)
{
    // The words after the verb become the overlay's lines; w[1] is read without a check, so a
    // caller runs checkSiriCommand first.
    std::vector<std::string> texts(w.begin() + 2, w.end());
    if (w[1] == "show")
        overlay.show(std::move(texts));
    else if (w[1] == "say")
        overlay.say(std::move(texts));
    else if (w[1] == "hide")
        overlay.hide();
    else
        overlay.restart();
    return {};
}

} // namespace irvo::sim
