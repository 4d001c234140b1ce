#pragma once

#include "platform/AppleEvents.h"

#include <optional>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimPrivacy;

// AppleScript on the simulated Mac: only "tell application "NAME" to …" to
// an application the simulation knows by its scripting name (Spotify, Music).
// The automation decision comes from the privacy table, with its prompt while
// undecided; a running target answers "stopped".
class SimAppleEvents final : public platform::AppleEvents {
public:
    SimAppleEvents(base::RunLoop& loop, SimPrivacy& privacy);
    void runScript(const std::string& source, std::function<void(base::Result<std::string>)> completion) override;

    // Every source run, in order.
    const std::vector<std::string>& scripts() const { return m_scripts; }
    // The bundle identifier of an application by its scripting name.
    static std::optional<std::string> bundleIDForScriptName(const std::string& name);
    // What a target answers a permitted script (bundle identifier, source);
    // without one every target answers "stopped".
    using Responder = std::function<base::Result<std::string>(const std::string&, const std::string&)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

private:
    base::RunLoop& m_loop;
    SimPrivacy& m_privacy;
    std::vector<std::string> m_scripts;
    Responder m_responder;
};

} // namespace irvo::sim
