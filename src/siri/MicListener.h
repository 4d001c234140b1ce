#pragma once

#include "base/Task.h"
#include "siri/VoiceStream.h"

#include <memory>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Listens to the default microphone for the drop: every buffer of an audio
// engine's input tap goes into `stream`, which readers poll for the level due.
// The engine is built and torn down off the main thread; a start overtaken by
// a stop (or by another start) gives its capture up. Reusable after a stop.
// Logs to the unified log, subsystem "SiriGlass", category "microphone".
//
// Main thread; the tap runs on the engine's thread and only calls the stream.
class MicListener {
public:
    explicit MicListener(platform::Platform& platform);
    ~MicListener();
    MicListener(const MicListener&) = delete;
    MicListener& operator=(const MicListener&) = delete;

    // True once capturing (or already capturing). False without the app's
    // microphone usage description, without record permission, or when the
    // engine cannot start.
    base::Task<bool> start();
    // Stops capturing and empties the stream.
    void stop();

    VoiceStream& stream();
    bool isRunning() const;
    // Waits until the captures being built or torn down are done; their
    // results then wait on the main loop. Tests and shutdown.
    void waitForBackgroundWork();
    // The missing usage description is reported once per process; tests
    // that run in one process forget that it was.
    static void forgetUsageDescriptionWarning();

private:
    struct State;
    struct Capture;
    static base::Task<bool> startTask(std::shared_ptr<State> state);
    static void tearDown(State& state, std::shared_ptr<Capture> capture);
    static std::shared_ptr<Capture> makeCapture(platform::Platform& platform, std::shared_ptr<VoiceStream> stream);

    std::shared_ptr<State> m_state;
};

} // namespace irvo
