/*
 * Simulates audio input engines that share one `Shared` block with the `SimMicrophone` that made
 * them. The block holds the driver settings each engine copies when it is built, the set of live
 * engines, and a gate that makes `makeEngine` wait. An engine that is running and has a tap fills
 * a mono buffer from supplied samples, the default input device's test signal, or silence. It
 * applies the device's volume and mute, encodes the buffer into the chosen layout and stride, and
 * hands it to the tap block on its own serial queue. A repeating main-loop timer and
 * `SimMicrophone::deliver` both drive that path.
 */
#include "sim/SimMicrophone.h"

#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimAudioRender.h"
#include "sim/Wav.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <type_traits>
#include <vector>

namespace irvo::sim {

namespace hal = platform::hal;

// Both `SimMicrophone` and every engine hold this through a shared_ptr; `mutex` guards every
// field.
struct SimMicrophone::Shared {
    mutable std::mutex mutex;
    std::set<Engine*> engines;
    bool formatWithoutChannels = false;
    // While set, every engine's `start` fails with this text.
    std::optional<std::string> startFailure;
    SampleLayout layout = SampleLayout::float32;
    uint32_t stride = 1;
    // Engines copy this pointer when built, so replacing the samples later does not change what
    // existing engines hear.
    std::shared_ptr<const std::vector<float>> inputSamples;
    // While true, `makeEngine` blocks on `creationReleased`.
    bool creationHeld = false;
    std::condition_variable creationReleased;
};

namespace micdetail {
    // What fills the samples a reader must skip in a strided buffer: loud
    // enough that a reader that ignores the stride hears something else.
    constexpr float strideGap = 0.9f;

    // Floats pass through unchanged; integers are clamped to [-1, 1], scaled and rounded half away
    // from zero, so 0.5 becomes 16384 as int16. The int32 case computes in double so that
    // 2147483647 is exact; -1 maps to -2147483647.
    template <class T> T encodeSample(float s)
    {
        if constexpr (std::is_same_v<T, float>)
            return s;
        else if constexpr (std::is_same_v<T, int16_t>)
            return int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        else
            return int32_t(std::llround(std::clamp(double(s), -1.0, 1.0) * 2147483647.0));
    }

    // One layout's storage: a block of frames × stride samples per channel.
    template <class T> struct LayoutStore {
        std::vector<std::vector<T>> channels;
        // One pointer per channel, handed out as the buffer's channel data; it is rebuilt on every
        // `allocate`, because `assign` replaces the vectors.
        std::vector<const T*> pointers;

        void allocate(size_t channelCount, size_t frames, uint32_t stride)
        {
            // Every sample starts as the gap value and `fill` overwrites only every stride-th one.
            // For example, with stride 2 and 4 frames, each channel holds 8 samples: indices 0, 2,
            // 4 and 6 carry the signal, while 1, 3, 5 and 7 stay 0.9.
            channels.assign(channelCount, std::vector<T>(frames * stride, encodeSample<T>(strideGap)));
            pointers.clear();
            for (auto& channel : channels)
                pointers.push_back(channel.data());
        }
        // The same mono signal goes to every channel at positions i × stride; `mono` must not be
        // longer than the frames allocated, which holds because both are sized from the engine's
        // buffer size.
        void fill(const std::vector<float>& mono, uint32_t stride)
        {
            for (auto& channel : channels)
                for (size_t i = 0; i < mono.size(); ++i)
                    channel[i * stride] = encodeSample<T>(mono[i]);
        }
    };
}

// Both the engine and its own input node; one object serves both interfaces.
class SimMicrophone::Engine final : public platform::AudioEngine, private platform::AudioInputNode {
public:
    // The device is resolved once from the default input at construction; later changes of the
    // default do not move an existing engine.
    Engine(base::RunLoop& loop, SimAudioHardware& audio, std::shared_ptr<Shared> shared)
        : m_loop(loop)
        , m_audio(audio)
        , m_shared(std::move(shared))
        , m_device(audio.defaultDevice(hal::selector::defaultInputDevice))
        , m_pacerLink(std::make_shared<PacerLink>())
    {
        // Settings are copied and the engine is registered under the shared mutex, so driver
        // changes made afterwards only affect engines made later.
        bool withoutChannels;
        {
            std::lock_guard lock(m_shared->mutex);
            withoutChannels = m_shared->formatWithoutChannels;
            m_layout = m_shared->layout;
            m_stride = m_shared->stride;
            m_samples = m_shared->inputSamples;
            m_shared->engines.insert(this);
        }
        // With an unknown device, or channels turned off, `m_format` stays as default-constructed.
        if (auto params = m_audio.device(m_device); params && !withoutChannels)
            m_format = {params->sampleRate, uint32_t(params->input.channels())};
        // The link points at this engine only once construction is done, so the timer can reach
        // it.
        m_pacerLink->engine = this;
    }

    ~Engine() override
    {
        {
            // Waits for a pacing delivery in progress on the main loop.
            std::lock_guard lock(m_pacerLink->mutex);
            m_pacerLink->engine = nullptr;
        }
        stop();
        removeTap(0);
        std::lock_guard lock(m_shared->mutex);
        m_shared->engines.erase(this);
    }

    platform::AudioInputNode& inputNode() override { return *this; }
    platform::AudioObjectID inputDevice() const override { return m_device; }

    // `start` may be called again; each call reschedules the pacer.
    base::Result<void> start() override
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->startFailure)
                return base::fail("engine.start", *m_shared->startFailure);
        }
        m_running = true;
        // The pacer only runs once a tap exists; `installTap` also schedules it, so start and tap
        // may come in either order.
        schedulePacer();
        return {};
    }

    void stop() override
    {
        m_running = false;
        // Stopping keeps the tap; a later start resumes delivery to it.
        m_pacer.invalidate();
    }

    bool isRunning() const override { return m_running; }

    // The same format is reported for any bus.
    platform::AudioFormat outputFormat(uint32_t) const override { return m_format; }

    void installTap(uint32_t, uint32_t bufferSize, platform::AudioFormat, platform::AudioNodeTapBlock block) override
    {
        {
            std::lock_guard lock(m_tapMutex);
            m_block = std::move(block);
            // At least one frame, so the pacing interval and the buffers are never empty.
            m_bufferSize = std::max<uint32_t>(bufferSize, 1);
            m_mono.assign(m_bufferSize, 0.0f);
            // With zero channels the stores are empty, and delivery returns early before using
            // them.
            const size_t channels = m_format.channelCount;
            switch (m_layout) {
            case SampleLayout::float32:
                m_floats.allocate(channels, m_bufferSize, m_stride);
                break;
            case SampleLayout::int16:
                m_int16s.allocate(channels, m_bufferSize, m_stride);
                break;
            case SampleLayout::int32:
                m_int32s.allocate(channels, m_bufferSize, m_stride);
                break;
            }
        }
        // Called after the tap lock is released, because `schedulePacer` calls `hasTap`, which
        // takes the same non-recursive mutex.
        schedulePacer();
    }

    void removeTap(uint32_t) override
    {
        // The timer is stopped before the tap lock is taken, so no new tick starts delivering
        // while the block is cleared.
        m_pacer.invalidate();
        std::lock_guard lock(m_tapMutex);
        m_block = nullptr;
    }

    bool hasTap() const
    {
        std::lock_guard lock(m_tapMutex);
        return bool(m_block);
    }

    // Delivers `count` buffers on the engine's thread and waits for them.
    void deliver(int count)
    {
        if (!m_running || !hasTap() || m_format.channelCount == 0)
            return;
        // `sync` blocks until the queue has run all `count` buffers in order.
        m_thread.sync([this, count] {
            for (int i = 0; i < count; ++i)
                deliverOne();
        });
    }

private:
    // Shared by the engine and the timer's closure; the closure keeps it alive after the engine is
    // gone, and `engine` becomes null then.
    struct PacerLink {
        std::mutex mutex;
        Engine* engine = nullptr;
    };

    void schedulePacer()
    {
        m_pacer.invalidate();
        if (!m_running || !hasTap() || m_format.channelCount == 0 || m_format.sampleRate <= 0)
            return;
        // One buffer's duration, for example 1024 / 48000 ≈ 0.0213 s.
        auto interval = base::seconds(double(m_bufferSize) / m_format.sampleRate);
        // Each tick holds the link mutex while it delivers, so the destructor waits for a tick in
        // progress, and later ticks see null and do nothing.
        m_pacer = base::Timer::schedule(m_loop, interval, true, [link = m_pacerLink] {
            std::lock_guard lock(link->mutex);
            if (link->engine)
                link->engine->deliver(1);
        });
    }

    // Engine thread.
    void deliverOne()
    {
        std::lock_guard lock(m_tapMutex);
        // Checked again under the tap lock, since the tap may have been removed or the engine
        // stopped after `deliver` checked.
        if (!m_block || !m_running || m_mono.empty())
            return;
        // The device is read for every buffer, so volume and mute changes apply from the next
        // buffer on.
        auto params = m_audio.device(m_device);
        const auto* direction = params ? &params->input : nullptr;
        bool muted = !direction || (direction->mute && direction->mute->value);
        float gain = direction && direction->volume ? direction->volume->value : 1.0f;
        if (m_samples) {
            // The position is never reset, so samples play once and then give zeros. With 1500
            // samples and 1024-frame buffers, the second buffer holds 476 samples followed by 548
            // zeros.
            for (size_t i = 0; i < m_mono.size(); ++i, ++m_samplePosition)
                m_mono[i] = m_samplePosition < m_samples->size() ? (*m_samples)[m_samplePosition] * gain : 0.0f;
        } else if (direction && direction->signal) {
            // The phase carries over between buffers, so the signal runs on without a break.
            renderTestSignal(*direction->signal, m_format.sampleRate, m_phase, m_mono.data(), int(m_bufferSize), 1);
            for (auto& sample : m_mono)
                sample *= gain;
        } else {
            std::fill(m_mono.begin(), m_mono.end(), 0.0f);
        }
        // Mute is applied after gain and overrides every source.
        if (muted)
            std::fill(m_mono.begin(), m_mono.end(), 0.0f);

        platform::AudioPCMBuffer buffer {nullptr, m_format.channelCount, m_bufferSize, m_format};
        buffer.stride = m_stride;
        // Only the channel-data pointer of the chosen layout is set on the buffer.
        switch (m_layout) {
        case SampleLayout::float32:
            m_floats.fill(m_mono, m_stride);
            buffer.floatChannelData = m_floats.pointers.data();
            break;
        case SampleLayout::int16:
            m_int16s.fill(m_mono, m_stride);
            buffer.int16ChannelData = m_int16s.pointers.data();
            break;
        case SampleLayout::int32:
            m_int32s.fill(m_mono, m_stride);
            buffer.int32ChannelData = m_int32s.pointers.data();
            break;
        }
        // The block runs with the tap lock held, so `removeTap` waits for a delivery in progress.
        // The sample time counts frames before this buffer: 0, 1024, 2048 and so on.
        m_block(buffer, m_sampleTime);
        m_sampleTime += m_bufferSize;
    }

    base::RunLoop& m_loop;
    SimAudioHardware& m_audio;
    std::shared_ptr<Shared> m_shared;
    platform::AudioObjectID m_device;
    platform::AudioFormat m_format;
    SampleLayout m_layout = SampleLayout::float32;
    uint32_t m_stride = 1;
    std::shared_ptr<const std::vector<float>> m_samples;
    size_t m_samplePosition = 0;
    std::atomic<bool> m_running {false};
    std::shared_ptr<PacerLink> m_pacerLink;
    base::Timer m_pacer;

    mutable std::mutex m_tapMutex; // held while a buffer is delivered
    platform::AudioNodeTapBlock m_block;
    uint32_t m_bufferSize = 1024;
    std::vector<float> m_mono;
    micdetail::LayoutStore<float> m_floats;
    micdetail::LayoutStore<int16_t> m_int16s;
    micdetail::LayoutStore<int32_t> m_int32s;
    int64_t m_sampleTime = 0;
    double m_phase = 0; // of the signal, in cycles

    // Last, so that it is joined before the state it uses goes away.
    base::SerialQueue m_thread {"app.irvo.sim.audio-engine", base::QualityOfService::userInteractive};
};

SimMicrophone::SimMicrophone(base::RunLoop& mainLoop, SimAudioHardware& audio)
    : m_loop(mainLoop)
    , m_audio(audio)
    , m_shared(std::make_shared<Shared>())
{
}

SimMicrophone::~SimMicrophone() = default;

// Waits while creation is held, then builds the engine; the constructor takes the mutex again, so
// it sees settings made after the release.
std::unique_ptr<platform::AudioEngine> SimMicrophone::makeEngine()
{
    {
        std::unique_lock lock(m_shared->mutex);
        // The predicate makes a spurious wakeup wait again.
        m_shared->creationReleased.wait(lock, [this] { return !m_shared->creationHeld; });
    }
    return std::make_unique<Engine>(m_loop, m_audio, m_shared);
}

void SimMicrophone::setFormatWithoutChannels(bool on)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->formatWithoutChannels = on;
}

void SimMicrophone::holdEngineCreation(bool held)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->creationHeld = held;
    }
    // Notified after the lock is dropped; waiters recheck `creationHeld`, so a notify while
    // holding only wakes them to wait again.
    m_shared->creationReleased.notify_all();
}

void SimMicrophone::setStartFailure(std::optional<std::string> description)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->startFailure = std::move(description);
}

void SimMicrophone::setSampleLayout(SampleLayout layout, uint32_t stride)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->layout = layout;
    // A stride of 0 becomes 1.
    m_shared->stride = std::max<uint32_t>(stride, 1);
}

void SimMicrophone::setInputSamples(std::optional<std::vector<float>> samples)
{
    std::lock_guard lock(m_shared->mutex);
    // Nullopt stores null, and engines made later then use the device's signal again.
    m_shared->inputSamples = samples ? std::make_shared<const std::vector<float>>(std::move(*samples)) : nullptr;
}

base::Result<void> SimMicrophone::setInputFile(const std::filesystem::path& path)
{
    auto audio = readWav(path);
    if (!audio)
        return std::unexpected(audio.error());
    // Only the first channel is kept.
    setInputSamples(std::move(audio->channels.front()));
    return {};
}

void SimMicrophone::deliver(int count)
{
    // Held throughout, so that an engine destroyed on another thread waits.
    std::lock_guard lock(m_shared->mutex);
    // Engines deliver one after another; each call returns only once that engine's buffers are
    // done.
    for (auto* engine : m_shared->engines)
        engine->deliver(count);
}

size_t SimMicrophone::engineCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->engines.size();
}

size_t SimMicrophone::runningEngineCount() const
{
    std::lock_guard lock(m_shared->mutex);
    // Each engine's running flag is read while it stays registered.
    return size_t(
        std::count_if(m_shared->engines.begin(), m_shared->engines.end(), [](Engine* e) { return e->isRunning(); }));
}

size_t SimMicrophone::tapCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return size_t(
        std::count_if(m_shared->engines.begin(), m_shared->engines.end(), [](Engine* e) { return e->hasTap(); }));
}

} // namespace irvo::sim
