// Calls: a known call app capturing audio from an input, seen by the poll.
#include "audio/AudioApp.h"
#include "audio/AudioProcess.h"
#include "audio/InputMeter.h"
#include "island/NotchIsland.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace irvo {

void NotchIsland::detectCall(const std::vector<AudioProcess>& processes)
{
    if (const auto& current = call.peek(); current && current->bundleID.starts_with(demoCallPrefix))
        return;

    std::optional<std::string> found;
    for (const auto& app : AudioApp::group(processes, m_platform.workspace))
        if (app.isRecording && isCallApp(app.id)) {
            found = app.id;
            break;
        }
    if (!found) {
        // FaceTime's audio is captured by its daemon, which counts only while
        // the app itself runs.
        auto daemon = std::ranges::find_if(
            processes, [](const AudioProcess& p) { return p.isRunningInput && p.bundleID == faceTimeDaemon; });
        if (daemon != processes.end()
            && std::ranges::any_of(m_platform.workspace.runningApplications(), [](const auto& app) {
                   return app.bundleIdentifier == faceTimeApp;
               }))
            found = faceTimeApp;
    }

    if (!found) {
        if (call.peek()) {
            call = std::nullopt;
            if (expanded.peek() == Live::call())
                expanded = std::nullopt;
        }
        return;
    }
    if (const auto& current = call.peek(); current && current->bundleID == *found)
        return; // the same call goes on
    call = Call {*found, callAppName(*found).value_or(*found), m_platform.clock.now()};
}

// Runs on every change of `call`; only a call beginning or ending moves the meter.
void NotchIsland::callChanged(bool isSet)
{
    if (isSet == m_hadCall)
        return;
    m_hadCall = isSet;
    if (!inputMeter)
        return;
    if (isSet) {
        if (inputMeter->isRunning.peek())
            return; // someone else's meter: theirs to stop
        inputMeter->start();
        m_startedMeter = true;
    } else if (m_startedMeter) {
        inputMeter->stop();
        m_startedMeter = false;
    }
}

void NotchIsland::watchClock()
{
    m_clock = std::make_unique<ClockWatcher>(m_platform);
    m_clock->onTimers = [this, alive = std::weak_ptr<bool>(m_alive)](const auto& timers) {
        if (!alive.expired())
            clockTimersChanged(timers);
    };
    m_clock->onRing = [this, alive = std::weak_ptr<bool>(m_alive)](const std::string& text, bool) {
        if (!alive.expired())
            clockRang(text);
    };
}

} // namespace irvo
