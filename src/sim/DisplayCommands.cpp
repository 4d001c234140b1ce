/*
 * Handles "sim display": plug, unplug, fault and monitor, acting on SimScreens and
 * SimDisplayServices. The check requires a positive whole display ID in words[2] for every verb
 * and then validates each verb's own arguments. The run step finds out whether that ID is among
 * the current screens. plug sets up or removes a DDC/CI monitor for the ID before adding the
 * screen to the right of the others. fault and monitor act only on a display that has a monitor.
 */
#include "sim/DisplayCommands.h"

#include "sim/SimDisplayServices.h"
#include "sim/SimScreens.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>

namespace irvo::sim {

namespace displaycommands_detail {
    using Fault = SimDDCMonitor::Fault;

    std::optional<uint32_t> whole(const std::string& text)
    {
        uint32_t value = 0;
        // The parse goes into uint32_t, so "-1", "1.5" and values above its range are all
        // rejected.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    std::optional<Fault> fault(const std::string& word)
    {
        // This maps each script word to a monitor fault.
        static const std::map<std::string, Fault> faults {
            {"none", Fault::none},          {"status", Fault::readStatus},    {"result", Fault::errorResult},
            {"opcode", Fault::wrongOpcode}, {"maximum0", Fault::maximumZero},
        };
        auto it = faults.find(word);
        return it == faults.end() ? std::nullopt : std::optional(it->second);
    }

    base::Result<void> usage(const char* expected) { return base::fail("script.argument", expected); }

    constexpr const char* plugUsage = "sim display plug takes ID ddc|plain [\"NAME\"]";
    constexpr const char* faultUsage = "sim display fault takes ID none|status|result|opcode|maximum0 [COUNT]";
}

using namespace displaycommands_detail;

bool isDisplayCommand(const std::string& verb) { return verb == "display"; }

base::Result<void> checkDisplayCommand(const std::vector<std::string>& words)
{
    // The ID is checked before the verb, so an unknown verb with a bad ID reports the ID error.
    if (words.size() < 3 || !whole(words[2]) || *whole(words[2]) == 0)
        return usage("sim display takes plug|unplug|fault|monitor and a display ID (a positive number)");
    const auto& verb = words[1];
    if (verb == "plug") {
        if (words.size() < 4 || words.size() > 5 || (words[3] != "ddc" && words[3] != "plain"))
            return usage(plugUsage);
    } else if (verb == "unplug") {
        if (words.size() != 3)
            return usage("sim display unplug takes ID");
    } else if (verb == "fault") {
        // COUNT must be a whole number; when it is absent, the run step passes -1.
        if (words.size() < 4 || words.size() > 5 || !fault(words[3]) || (words.size() == 5 && !whole(words[4])))
            return usage(faultUsage);
    } else if (verb == "monitor") {
        if (words.size() != 4)
            return usage("sim display monitor takes ID PATH");
    } else {
        return base::fail("script.verb", "unknown sim display command \"" + verb + "\"");
    }
    return {};
}

base::Result<void>
runDisplayCommand(const std::vector<std::string>& words, SimScreens& screens, SimDisplayServices& displays)
{
    if (auto checked = checkDisplayCommand(words); !checked)
        return checked;
    const auto& verb = words[1];
    const uint32_t id = *whole(words[2]);
    const auto list = screens.screens();
    // A display counts as present when any screen has the same number.
    const bool present = std::ranges::any_of(list, [id](const platform::ScreenInfo& s) { return s.number == id; });
    if (verb == "plug") {
        if (present)
            return base::fail("script.display", "display " + words[2] + " is plugged in already");
        // The new screen starts at the largest right edge. With screens spanning 0–1440 and
        // 1440–3360 it starts at x 3360, and with no screens at all it starts at 0.
        double right = 0;
        for (const auto& screen : list)
            right = std::max(right, screen.frame.maxX());
        // "plain" removes any monitor registered under the ID, so the new display has none.
        if (words[3] == "ddc")
            displays.attachMonitor(id);
        else
            displays.detachMonitor(id);
        screens.add(SimScreens::external(
            id, platform::Rect(right, 0, 1920, 1080), words.size() == 5 ? words[4] : "Harici Monitör"));
        return {};
    }
    if (verb == "unplug") {
        // The monitor is removed even when no screen has this ID, and in that case the error is
        // still reported.
        displays.detachMonitor(id);
        if (!screens.remove(id))
            return base::fail("script.display", "no display " + words[2]);
        return {};
    }
    auto* monitor = displays.monitor(id);
    if (!monitor)
        return base::fail("script.display", "display " + words[2] + " has no DDC/CI monitor");
    if (verb == "fault") {
        // -1 is passed when no COUNT is given.
        monitor->setFault(*fault(words[3]), words.size() == 5 ? int(*whole(words[4])) : -1);
        return {};
    }
    // Only monitor is left at this point, and words[3] is its output path; the file is truncated
    // and the JSON is written by hand.
    std::ofstream out(words[3], std::ios::trunc);
    out << "{\"current\":" << monitor->current() << ",\"maximum\":" << monitor->maximum()
        << ",\"transfers\":" << monitor->transfers().size() << "}\n";
    // A file that failed to open leaves the stream in a failed state, so this check also catches
    // that.
    if (!out.flush())
        return base::fail("script.display", "cannot write " + words[3]);
    return {};
}

} // namespace irvo::sim
