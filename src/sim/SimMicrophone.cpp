#include "sim/SimMicrophone.h"

#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimAudioRender.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace irvo::sim {

namespace hal = platform::hal;

struct SimMicrophone::Shared {
    mutable std::mutex mutex;
    std::set<Engine*> engines;
    bool formatWithoutChannels = false;
    std::optional<std::string> startFailure;
};

class SimMicrophone::Engine final : public platform::AudioEngine, private platform::AudioInputNode {
public:
    Engine(base::RunLoop& loop, SimAudioHardware& audio, std::shared_ptr<Shared> shared)
        : m_loop(loop)
        , m_audio(audio)
        , m_shared(std::move(shared))
        , m_device(audio.defaultDevice(hal::selector::defaultInputDevice))
    {
        bool withoutChannels;
        {
            std::lock_guard lock(m_shared->mutex);
            withoutChannels = m_shared->formatWithoutChannels;
            m_shared->engines.insert(this);
        }
        if (auto params = m_audio.device(m_device); params && !withoutChannels)
            m_format = {params->sampleRate, uint32_t(params->input.channels())};
    }

    ~Engine() override
    {
        stop();
        removeTap(0);
        std::lock_guard lock(m_shared->mutex);
        m_shared->engines.erase(this);
    }

    platform::AudioInputNode& inputNode() override { return *this; }
    platform::AudioObjectID inputDevice() const override { return m_device; }

    base::Result<void> start() override
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->startFailure)
                return base::fail("engine.start", *m_shared->startFailure);
        }
        m_running = true;
        schedulePacer();
        return {};
    }

    void stop() override
    {
        m_running = false;
        m_pacer.invalidate();
    }

    bool isRunning() const override { return m_running; }

    platform::AudioFormat outputFormat(uint32_t) const override { return m_format; }

    void installTap(uint32_t, uint32_t bufferSize, platform::AudioFormat, platform::AudioNodeTapBlock block) override
    {
        {
            std::lock_guard lock(m_tapMutex);
            m_block = std::move(block);
            m_bufferSize = std::max<uint32_t>(bufferSize, 1);
            m_channels.assign(m_format.channelCount, std::vector<float>(m_bufferSize));
            m_channelPointers.clear();
            for (auto& channel : m_channels)
                m_channelPointers.push_back(channel.data());
        }
        schedulePacer();
    }

    void removeTap(uint32_t) override
    {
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
        m_thread.sync([this, count] {
            for (int i = 0; i < count; ++i)
                deliverOne();
        });
    }

private:
    void schedulePacer()
    {
        m_pacer.invalidate();
        if (!m_running || !hasTap() || m_format.channelCount == 0 || m_format.sampleRate <= 0)
            return;
        auto interval = base::seconds(double(m_bufferSize) / m_format.sampleRate);
        m_pacer = base::Timer::schedule(m_loop, interval, true, [this] { deliver(1); });
    }

    // Engine thread.
    void deliverOne()
    {
        std::lock_guard lock(m_tapMutex);
        if (!m_block || !m_running || m_channels.empty())
            return;
        auto params = m_audio.device(m_device);
        const auto* direction = params ? &params->input : nullptr;
        bool silent = !direction || !direction->signal || (direction->mute && direction->mute->value);
        float gain = direction && direction->volume ? direction->volume->value : 1.0f;
        auto& first = m_channels.front();
        if (silent) {
            std::fill(first.begin(), first.end(), 0.0f);
        } else {
            renderTestSignal(*direction->signal, m_format.sampleRate, m_phase, first.data(), int(m_bufferSize), 1);
            for (auto& sample : first)
                sample *= gain;
        }
        for (size_t c = 1; c < m_channels.size(); ++c)
            m_channels[c] = first;
        platform::AudioPCMBuffer buffer {m_channelPointers.data(), uint32_t(m_channels.size()), m_bufferSize, m_format};
        m_block(buffer, m_sampleTime);
        m_sampleTime += m_bufferSize;
    }

    base::RunLoop& m_loop;
    SimAudioHardware& m_audio;
    std::shared_ptr<Shared> m_shared;
    platform::AudioObjectID m_device;
    platform::AudioFormat m_format;
    std::atomic<bool> m_running {false};
    base::Timer m_pacer;

    mutable std::mutex m_tapMutex; // held while a buffer is delivered
    platform::AudioNodeTapBlock m_block;
    uint32_t m_bufferSize = 1024;
    std::vector<std::vector<float>> m_channels;
    std::vector<const float*> m_channelPointers;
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

std::unique_ptr<platform::AudioEngine> SimMicrophone::makeEngine()
{
    return std::make_unique<Engine>(m_loop, m_audio, m_shared);
}

void SimMicrophone::setFormatWithoutChannels(bool on)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->formatWithoutChannels = on;
}

void SimMicrophone::setStartFailure(std::optional<std::string> description)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->startFailure = std::move(description);
}

void SimMicrophone::deliver(int count)
{
    std::vector<Engine*> engines;
    {
        std::lock_guard lock(m_shared->mutex);
        engines.assign(m_shared->engines.begin(), m_shared->engines.end());
    }
    for (auto* engine : engines)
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
