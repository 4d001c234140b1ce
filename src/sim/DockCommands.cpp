/*
 * Handles the Dock and command-tab verbs of sim scripts: setting the Dock orientation, hovering
 * over an app's Dock icon, and hold, tab and release. Each of these becomes a change to the
 * simulated Dock or an event injected into mac.events(). hold sends a flags-changed event with the
 * command flag, tab sends a key down and up pair that carries the command flag, and release sends
 * a flags-changed event with no flags. Run in that order, they form a command-tab sequence.
 */
#include "sim/DockCommands.h"

#include "platform/EventSystem.h"
#include "sim/Mac.h"

namespace irvo::sim {

namespace dockcommands_detail {
    constexpr uint16_t commandKey = 55;
    constexpr uint16_t tabKey = 48;

    base::Result<void> usage()
    {
        return base::fail(
            "script.argument",
            "sim dock takes orientation bottom|left|right or hover BUNDLE_ID; sim hold takes cmd; sim tab and sim "
            "release take nothing");
    }

    platform::Event modifiers(uint64_t flags, uint16_t keyCode)
    {
        platform::Event e;
        e.type = platform::EventType::flagsChanged;
        e.flags = flags;
        e.setIntegerField(platform::EventField::keyboardEventKeycode, keyCode);
        return e;
    }
}

using namespace dockcommands_detail;

bool isDockCommand(const std::vector<std::string>& words)
{
    return !words.empty() && (words[0] == "dock" || words[0] == "hold" || words[0] == "tab" || words[0] == "release");
}

base::Result<void> checkDockCommand(const std::vector<std::string>& w)
{
    // The check reads w[0] without testing for empty words, so isDockCommand must pass first. The
    // hover bundle ID is not checked until the run step.
    if (w[0] == "dock") {
        if (w.size() == 3 && w[1] == "orientation" && (w[2] == "bottom" || w[2] == "left" || w[2] == "right"))
            return {};
        if (w.size() == 3 && w[1] == "hover")
            return {};
        return usage();
    }
    if (w[0] == "hold")
        return w.size() == 2 && w[1] == "cmd" ? base::Result<void>() : usage();
    // tab and release take no arguments.
    return w.size() == 1 ? base::Result<void>() : usage();
}

base::Result<void> runDockCommand(const std::vector<std::string>& w, Mac& mac)
{
    auto& events = mac.events();
    // The run step assumes the words have passed the check, so w[1] and w[2] exist here.
    if (w[0] == "dock" && w[1] == "orientation") {
        mac.dock().setOrientation(w[2]);
        return {};
    }
    if (w[0] == "dock") {
        auto pid = mac.workspace().pid(w[2]);
        if (!pid)
            return base::fail("script.argument", w[2] + " is not running");
        // The pointer is moved to the centre of the first icon whose pid matches; an app with no
        // icon is an error.
        for (const auto& icon : mac.dock().icons())
            if (icon.pid == *pid) {
                const platform::Point centre {icon.frame.midX(), icon.frame.midY()};
                events.inject(platform::Event::mouse(platform::EventType::mouseMoved, centre, {}));
                return {};
            }
        return base::fail("script.argument", w[2] + " has no Dock icon");
    }
    if (w[0] == "hold") {
        events.inject(modifiers(platform::EventFlags::command, commandKey));
        return {};
    }
    if (w[0] == "tab") {
        // The tab key event is built as a key down with the command flag and a tab character.
        auto down = platform::Event::keyboard(tabKey, true);
        down.flags = platform::EventFlags::command;
        down.characters = down.charactersIgnoringModifiers = "\t";
        // The key up is a copy of the key down, so it keeps the same flags and characters.
        auto up = down;
        up.type = platform::EventType::keyUp;
        events.inject(down);
        events.inject(up);
        return {};
    }
    // Only release reaches this point once the words have passed the check.
    events.inject(modifiers(0, commandKey));
    return {};
}

} // namespace irvo::sim
