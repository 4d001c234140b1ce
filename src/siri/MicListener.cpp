/*
 * Captures the microphone into a VoiceStream. State is shared through a shared_ptr, so a suspended
 * start keeps it alive. A generation counter, bumped by each stop, lets a start notice it was
 * overtaken. Captures are built and torn down on a serial queue, and the input tap feeds every
 * buffer to the stream with the clock's uptime.
 */
#include "siri/MicListener.h"

#include "base/SerialQueue.h"
#include "platform/Application.h"
#include "platform/AudioEngine.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/UnifiedLog.h"

#include <atomic>

namespace irvo {

namespace micdetail {
    // One warning per process, however many listeners try.
    std::atomic<bool> warnedAboutUsageDescription {false};

    void logMicrophoneError(platform::UnifiedLog& log, std::string_view message)
    {
        log.log("SiriGlass", "microphone", platform::LogType::error, message);
    }
}

struct MicListener::Capture {
    std::unique_ptr<platform::AudioEngine> engine;
};

struct MicListener::State {
    explicit State(platform::Platform& platform)
        : platform(platform)
    {
    }

    platform::Platform& platform;
    std::shared_ptr<VoiceStream> stream = std::make_shared<VoiceStream>();
    std::shared_ptr<Capture> running;
    // stop increments this; a start compares it with its snapshot after each await.
    uint64_t generation = 0;
    // Builds and tears down captures off the main thread.
    std::shared_ptr<base::SerialQueue> queue
        = std::make_shared<base::SerialQueue>("app.irvo.siri.microphone", base::QualityOfService::userInitiated);
};

MicListener::MicListener(platform::Platform& platform)
    : m_state(std::make_shared<State>(platform))
{
}

MicListener::~MicListener() { stop(); }

VoiceStream& MicListener::stream() { return *m_state->stream; }
bool MicListener::isRunning() const { return m_state->running != nullptr; }

void MicListener::waitForBackgroundWork()
{
    m_state->queue->sync([] {});
}

void MicListener::forgetUsageDescriptionWarning() { micdetail::warnedAboutUsageDescription = false; }

base::Task<bool> MicListener::start() { return startTask(m_state); }

// State is taken by value so it outlives the listener while the coroutine is suspended.
base::Task<bool> MicListener::startTask(std::shared_ptr<State> state)
{
    if (state->running)
        co_return true;
    auto& platform = state->platform;
    if (!platform.application.infoDictionaryValue("NSMicrophoneUsageDescription")) {
        // exchange lets only the first failing start log.
        if (!micdetail::warnedAboutUsageDescription.exchange(true))
            micdetail::logMicrophoneError(
                platform.unifiedLog,
                "SiriGlass can't listen: add NSMicrophoneUsageDescription to your app's Info.plist. The drop will "
                "hear silence.");
        co_return false;
    }

    const uint64_t generation = state->generation;
    // The awaited operations are named: g++ 12 destroys some temporaries of a
    // co_await expression twice.
    auto permission = base::awaitCallback<bool>(
        [&privacy = platform.privacy](std::function<void(bool)> done) { privacy.requestMicrophoneAccess(done); });
    const bool granted = co_await permission;
    // Permission was denied, or a stop came during the prompt.
    if (!granted || state->generation != generation)
        co_return false;

    auto building = base::awaitCallback<std::shared_ptr<Capture>>(
        [queue = state->queue, &platform, stream = state->stream](std::function<void(std::shared_ptr<Capture>)> done) {
            queue->async([&platform, stream, done] { done(makeCapture(platform, stream)); });
        });
    auto capture = co_await building;
    if (!capture)
        co_return false;
    // A stale start, or one beaten by another start, gives up its capture. It reports true only
    // when its generation still holds, meaning another start is already running.
    if (state->generation != generation || state->running) {
        tearDown(*state, std::move(capture));
        co_return state->generation == generation;
    }
    state->running = std::move(capture);
    co_return true;
}

// Off the main thread.
std::shared_ptr<MicListener::Capture>
MicListener::makeCapture(platform::Platform& platform, std::shared_ptr<VoiceStream> stream)
{
    auto engine = platform.microphone.makeEngine();
    auto& input = engine->inputNode();
    const auto format = input.outputFormat(0);
    // No channels or a non-positive sample rate means no capture; !(> 0) also rejects NaN.
    if (format.channelCount == 0 || !(format.sampleRate > 0))
        return nullptr;
    // A tenth of a second per buffer.
    input.installTap(
        0, uint32_t(format.sampleRate * 0.1), format,
        [stream, &clock = platform.clock](const platform::AudioPCMBuffer& buffer, int64_t) {
            stream->analyze(buffer, base::toSeconds(clock.uptime()));
        });
    auto started = engine->start();
    // The tap is removed again when the engine fails to start.
    if (!started) {
        input.removeTap(0);
        micdetail::logMicrophoneError(
            platform.unifiedLog, "SiriGlass couldn't start the microphone: " + started.error().message);
        return nullptr;
    }
    return std::make_shared<Capture>(std::move(engine));
}

void MicListener::tearDown(State& state, std::shared_ptr<Capture> capture)
{
    // Teardown runs on the queue: remove the tap, then stop the engine.
    state.queue->async([capture = std::move(capture)]() mutable {
        capture->engine->inputNode().removeTap(0);
        capture->engine->stop();
        capture.reset();
    });
}

void MicListener::stop()
{
    // Bumping the generation makes any start in flight discard its result.
    ++m_state->generation;
    m_state->stream->clear();
    if (auto capture = std::exchange(m_state->running, nullptr))
        tearDown(*m_state, std::move(capture));
}

} // namespace irvo
