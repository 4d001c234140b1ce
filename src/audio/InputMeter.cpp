/*
 * Turns the default microphone into a display level. `start` checks microphone access; when the
 * user has not decided, it asks and posts the answer to the main loop. `startEngine` builds an
 * engine whose tap reduces each buffer with `meterValue` and posts the number to `push`, which
 * smooths `level` and `peak`. Callbacks reach the meter only through a weak reference to `Link`,
 * so they do nothing once the meter is gone. `m_startGeneration` stops a grant that arrives after
 * `stop` from starting the engine.
 */
#include "audio/InputMeter.h"

#include "app/Localization.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "platform/AudioEngine.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace {
    std::string noPermissionText()
    {
        return L("Mikrofon izni yok. Sistem Ayarları › Gizlilik ve Güvenlik › Mikrofon bölümünden izin verin.");
    }
}

// The meter holds the only strong reference, so each `weak.lock()` in a callback fails once the
// meter is destroyed.
struct InputMeter::Link {
    InputMeter* meter;
};

InputMeter::InputMeter(platform::Platform& platform)
    : m_platform(platform)
    , m_link(std::make_shared<Link>(Link {this}))
{
}

// Removes the tap and stops the engine, so no buffer is measured after destruction.
InputMeter::~InputMeter() { releaseEngine(std::move(m_engine)); }

float InputMeter::meterValue(std::span<const float> samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * double(sample);
    // An empty buffer gives a mean square of 0.
    double meanSquare = samples.empty() ? 0 : sum / double(samples.size());
    float rms = float(std::sqrt(meanSquare));
    // A non-finite buffer would stick the smoothed level at NaN until the next stop.
    if (!std::isfinite(rms))
        return 0;
    float r = std::max(rms, 0.0000001f);
    // Examples: an RMS of 1 is 0 dBFS, giving (0+60)/60 = 1; 0.1 is -20 dBFS, giving about 0.67;
    // 0.001 or less gives 0. The 1e-7 floor keeps `log10` away from 0.
    return std::clamp((20 * std::log10(r) + 60) / 60, 0.0f, 1.0f);
}

void InputMeter::start()
{
    auto& privacy = m_platform.privacy;
    switch (privacy.microphoneAuthorizationStatus()) {
    case platform::CaptureAuthorization::authorized:
        startEngine();
        return;
    case platform::CaptureAuthorization::notDetermined: {
        std::weak_ptr<Link> weak = m_link;
        auto* loop = &m_platform.mainLoop;
        // Captured now, so a `stop` before the answer arrives makes the grant stale.
        auto generation = m_startGeneration;
        // The answer may arrive on any thread.
        privacy.requestMicrophoneAccess([weak, loop, generation](bool granted) {
            loop->post([weak, generation, granted] {
                auto link = weak.lock();
                if (!link)
                    return;
                auto* meter = link->meter;
                // A denial sets the error whatever the generation; only a grant checks for a
                // `stop` in between.
                if (!granted)
                    meter->error.set(noPermissionText());
                else if (meter->m_startGeneration == generation)
                    meter->startEngine();
            });
        });
        return;
    }
    case platform::CaptureAuthorization::denied:
    case platform::CaptureAuthorization::restricted:
        error.set(noPermissionText());
        return;
    }
}

void InputMeter::startEngine()
{
    auto engine = m_platform.microphone.makeEngine();
    auto& node = engine->inputNode();
    auto format = node.outputFormat(0);
    // Zero channels means there is no usable input; the engine is dropped and not kept.
    if (format.channelCount == 0) {
        error.set(L("Giriş aygıtı kullanılamıyor."));
        return;
    }

    std::weak_ptr<Link> weak = m_link;
    auto* loop = &m_platform.mainLoop;
    // Runs on the engine's thread and reads only the first channel; nothing there touches the
    // meter directly.
    node.installTap(0, tapBufferSize, format, [weak, loop](const platform::AudioPCMBuffer& buffer, int64_t) {
        if (!buffer.floatChannelData || buffer.channelCount == 0)
            return;
        float value = meterValue({buffer.floatChannelData[0], buffer.frameLength});
        loop->post([weak, value] {
            if (auto link = weak.lock())
                link->meter->push(value);
        });
    });

    auto started = engine->start();
    if (!started) {
        error.set(base::format(L("Mikrofon başlatılamadı: %@"), {base::arg(started.error().message)}));
        // The failed engine's tap is removed before the engine is dropped.
        releaseEngine(std::move(engine));
        return;
    }
    // A start while running replaces the engine: the old one's tap must not
    // keep pushing levels.
    releaseEngine(std::exchange(m_engine, std::move(engine)));
    isRunning.set(true);
    // A successful start clears any earlier error.
    error.set(std::nullopt);
}

void InputMeter::releaseEngine(std::unique_ptr<platform::AudioEngine> engine)
{
    if (!engine)
        return;
    // The tap is removed before `stop`, so nothing is posted while the engine shuts down.
    engine->inputNode().removeTap(0);
    engine->stop();
}

void InputMeter::push(float value)
{
    // Levels posted before a `stop` that arrive after it are dropped.
    if (!isRunning.peek())
        return;
    float current = level.peek();
    // Example: with a current level of 0.5, a value of 0.7 sets 0.7 at once, while 0.3 gives 0.06
    // + 0.4 = 0.46.
    float next = current < value ? value : 0.2f * value + 0.8f * current;
    level.set(next);
    // Each buffer lowers the peak by at most 0.01, unless the level is higher.
    peak.set(std::max(next, peak.peek() - 0.01f));
}

void InputMeter::stop()
{
    // Invalidates any access request that is still waiting.
    ++m_startGeneration;
    releaseEngine(std::move(m_engine));
    isRunning.set(false);
    level.set(0);
    peak.set(0);
}

} // namespace irvo
