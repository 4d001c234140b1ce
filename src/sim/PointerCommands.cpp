/*
 * Recognises, checks and runs the trackpad and mouse script commands against the simulated Mac. A
 * tap becomes a short sequence of multitouch frames on the built-in trackpad. Adding or removing a
 * mouse connects or disconnects a named external device in the HID event system. Each run call
 * repeats the check before acting.
 */
#include "sim/PointerCommands.h"

#include "sim/Mac.h"

namespace irvo::sim {

namespace pointer_commands_detail {

    // Joins the words from the third onward with single spaces, so `mouse add Magic Mouse` names
    // "Magic Mouse".
    std::string joined(const std::vector<std::string>& args)
    {
        std::string out;
        for (size_t i = 2; i < args.size(); ++i)
            out += (i > 2 ? " " : "") + args[i];
        return out;
    }

    int fingers(const std::string& text)
    {
        // Only "1" to "5" count; anything else gives 0, which the check treats as false.
        return text.size() == 1 && text[0] >= '1' && text[0] <= '5' ? text[0] - '0' : 0;
    }

} // namespace pointer_commands_detail

bool isPointerCommand(const std::vector<std::string>& args)
{
    return !args.empty() && (args[0] == "trackpad" || args[0] == "mouse");
}

base::Result<void> checkPointerCommand(const std::vector<std::string>& args)
{
    using namespace pointer_commands_detail;
    // The tap form needs exactly three words.
    if (args.size() == 3 && args[0] == "trackpad" && args[1] == "tap" && fingers(args[2]))
        return {};
    if (args.size() >= 3 && args[0] == "mouse" && (args[1] == "add" || args[1] == "remove"))
        return {};
    return base::fail(
        "script.argument",
        "sim takes \"trackpad tap FINGERS\" (1 to 5), \"mouse add NAME…\" or \"mouse remove NAME…\"");
}

base::Result<void> runPointerCommand(const std::vector<std::string>& args, Mac& mac)
{
    using namespace pointer_commands_detail;
    if (auto checked = checkPointerCommand(args); !checked)
        return checked;
    if (args[0] == "trackpad") {
        auto trackpad = mac.multitouch().builtInTrackpad();
        if (!trackpad)
            return base::fail("script.state", "this Mac has no built-in trackpad");
        // The fingers rest side by side for two frames, then lift: well
        // within a tap's time.
        SimMultitouch::Frame down;
        const int n = fingers(args[2]);
        for (int i = 0; i < n; ++i)
            down.push_back({0.35f + 0.08f * float(i), 0.5f});
        // Two identical frames with the fingers down, then an empty frame that lifts them.
        mac.multitouch().deliver(trackpad, {down, down, {}});
        return {};
    }
    auto& hid = mac.hidEventSystem();
    if (args[1] == "add") {
        hid.connect(SimHIDEventSystem::externalMouse(joined(args)));
        return {};
    }
    // Removing reports a state error when no connected mouse has that exact joined name.
    if (!hid.disconnect(joined(args)))
        return base::fail("script.state", "no mouse named \"" + joined(args) + "\"");
    return {};
}

} // namespace irvo::sim
