/*
 * Runs simulated AppleScript. The source is recorded, its target name is mapped to a bundle
 * identifier, and the privacy table's automation status decides between answering, prompting and
 * failing. Every outcome reaches the completion through the run loop, never during the call.
 */
#include "sim/SimAppleEvents.h"

#include "base/RunLoop.h"
#include "sim/SimPrivacy.h"

#include <array>
#include <utility>

namespace irvo::sim {

namespace appleevents_detail {
    constexpr std::array<std::pair<const char*, const char*>, 4> scriptNames {{
        {"Spotify", "com.spotify.client"},
        {"Music", "com.apple.Music"},
        {"Safari", "com.apple.Safari"},
        {"Finder", "com.apple.finder"},
    }};

    // The application named in "tell application "NAME" …", if the source starts so.
    std::optional<std::string> targetName(const std::string& source)
    {
        // For example, `tell application "Music" to play` yields Music; a source missing the
        // closing quote yields nothing.
        static const std::string prefix = "tell application \"";
        if (!source.starts_with(prefix))
            return std::nullopt;
        auto end = source.find('"', prefix.size());
        if (end == std::string::npos)
            return std::nullopt;
        return source.substr(prefix.size(), end - prefix.size());
    }
}

SimAppleEvents::SimAppleEvents(base::RunLoop& loop, SimPrivacy& privacy)
    : m_loop(loop)
    , m_privacy(privacy)
{
}

std::optional<std::string> SimAppleEvents::bundleIDForScriptName(const std::string& name)
{
    for (const auto& [scriptName, bundleID] : appleevents_detail::scriptNames)
        if (name == scriptName)
            return bundleID;
    return std::nullopt;
}

void SimAppleEvents::runScript(const std::string& source, std::function<void(base::Result<std::string>)> completion)
{
    m_scripts.push_back(source);
    // Posting keeps the completion asynchronous on every path, immediate failures included.
    auto finish = [this, completion = std::move(completion)](base::Result<std::string> result) {
        m_loop.post([completion, result = std::move(result)] { completion(result); });
    };
    auto name = appleevents_detail::targetName(source);
    auto target = name ? bundleIDForScriptName(*name) : std::nullopt;
    if (!target) {
        finish(base::fail("-2700", "the simulated Mac runs only scripts to applications it knows"));
        return;
    }
    // The responder is copied now, so setting another one while a prompt is open doesn't change
    // this script's answer.
    auto answer = [responder = m_responder, bundleID = *target, source] {
        return responder ? responder(bundleID, source) : base::Result<std::string>(std::string("stopped"));
    };
    // Status 0 answers at once, -1744 asks first, and any other status fails with that number as
    // its code.
    const int32_t status = m_privacy.determinePermissionToAutomate(*target, false);
    if (status == 0)
        finish(answer());
    else if (status == -1744)
        m_privacy.promptForAutomation(*target, [finish, answer](bool granted) {
            finish(granted ? answer() : base::fail("-1743", "Not authorized to send Apple events"));
        });
    else
        finish(base::fail(std::to_string(status), "Apple event refused"));
}

void SimPrivacy::promptForAutomation(const std::string& target, std::function<void(bool)> completion)
{
    // The target is recorded before the prompt is raised.
    m_automationPrompts.push_back(target);
    prompt(Kind::automation, std::move(completion));
}

} // namespace irvo::sim
