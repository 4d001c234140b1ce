/*
 * Simulates the render graph. Processes play test signals into one sink per physical output
 * device, and taps capture those sources and may mute them. Devices with started IOProcs get input
 * and return output, which their main device's sink plays as the app's own sound. Calls from
 * SimAudioHardware only edit the maps and mark the graph dirty; the next cycle calls `compile`,
 * which rebuilds everything from a RenderTopology. Cycles run from `runCycles`, or from a clock
 * thread that sleeps while no IOProc is started. The hardware's recursive mutex guards the graph,
 * and m_clockMutex guards the clock's flags.
 */
#include "sim/SimAudioRender.h"

#include "base/SerialQueue.h"
#include "base/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace irvo::sim {

using platform::AudioObjectID;

namespace {
    // Phases are kept in cycles (0...1), so every angle is that phase times twoPi.
    constexpr double twoPi = 2 * M_PI;

    void addInto(float* destination, const float* source, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            destination[i] += source[i];
    }

    // Total channels over all streams; for example, streams {2, 2} give 4.
    int channelsOf(const std::vector<uint32_t>& streams)
    {
        int total = 0;
        for (auto count : streams)
            total += int(count);
        return total;
    }

    // Turns an amplitude into decibels full scale: 0.5 gives about -6.02 dB, and zero or less
    // gives minus infinity.
    double dbfs(double value) { return value > 0 ? 20 * std::log10(value) : -std::numeric_limits<double>::infinity(); }
}

// Writes the signal into an interleaved buffer, or adds it when `add` is set, with the same sample
// on every channel. It advances `phase` so the next call continues the waveform. For example, at
// 440 Hz and 48000 Hz the step is about 0.00917 cycles; 480 frames advance the phase by 4.4, which
// wraps to 0.4.
void renderTestSignal(
    const TestSignal& signal, double sampleRate, double& phase, float* out, int frames, int channels, bool add)
{
    // With nothing to write, the phase is left unchanged.
    if (frames <= 0 || channels <= 0)
        return;
    // A sample rate of zero or less gives a step of 0. The signal then never moves: a sine holds
    // its starting value and a square holds one level.
    const double step = sampleRate > 0 ? signal.frequency / sampleRate : 0;
    if (signal.kind == TestSignal::Kind::sine) {
        // A rotating phasor: two multiplications a frame instead of a sine,
        // exact again at the start of every call.
        double c = std::cos(twoPi * phase), s = std::sin(twoPi * phase);
        const double dc = std::cos(twoPi * step), ds = std::sin(twoPi * step);
        for (int i = 0; i < frames; ++i) {
            const float sample = signal.level * float(s);
            float* frame = out + size_t(i) * size_t(channels);
            for (int ch = 0; ch < channels; ++ch)
                frame[ch] = add ? frame[ch] + sample : sample;
            // Rotates (c, s) by one step angle using the angle-addition formulas, so s follows
            // sin(2π(phase + i·step)) up to rounding.
            const double next = c * dc - s * ds;
            s = s * dc + c * ds;
            c = next;
        }
        // The phase is recomputed from the step rather than read back from the phasor, which
        // discards the rounding. It is then wrapped into 0...1 so it never grows.
        phase += step * frames;
        phase -= std::floor(phase);
        return;
    }
    // Silence, square and NaN bursts are rendered here, one sample per frame; a sine never reaches
    // this loop.
    for (int i = 0; i < frames; ++i) {
        float sample = 0;
        switch (signal.kind) {
        case TestSignal::Kind::silence:
            break;
        case TestSignal::Kind::sine:
            break; // above
        case TestSignal::Kind::square:
            // High for the first half of each cycle. At a step of 0.25 the samples run +level,
            // +level, -level, -level.
            sample = phase < 0.5 ? signal.level : -signal.level;
            break;
        case TestSignal::Kind::nanBurst:
            // Only the first frame of each call is NaN, on every channel. Each cycle that renders
            // this source therefore puts one non-finite sample per channel into its sink.
            sample = i == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
            break;
        }
        phase += step;
        phase -= std::floor(phase);
        float* frame = out + size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            frame[c] = add ? frame[c] + sample : sample;
    }
}

double SinkLevel::peakDBFS() const { return dbfs(peak); }
double SinkLevel::rmsDBFS() const { return dbfs(rms); }

// The mutex belongs to the hardware. The hardware's calls below run with it already held, and
// `m_topology` is called from `compile` under it.
SimAudioRender::SimAudioRender(std::recursive_mutex& mutex, std::function<RenderTopology()> topology)
    : m_mutex(mutex)
    , m_topology(std::move(topology))
{
}

// The clock thread reads the members, so it is joined before they are destroyed.
SimAudioRender::~SimAudioRender() { stopClock(); }

// MARK: Drivers

void SimAudioRender::runCycles(int count)
{
    // The lock is taken once per cycle, so hardware calls and the clock thread can run between
    // cycles.
    for (int i = 0; i < count; ++i) {
        std::lock_guard lock(m_mutex);
        cycle();
    }
}

void SimAudioRender::setCycleFrames(int frames)
{
    std::lock_guard lock(m_mutex);
    // Out-of-range sizes are clamped rather than refused; for example, 8 becomes 16. The change
    // takes effect at the next cycle's compile, which resizes every buffer.
    m_cycleFrames = std::clamp(frames, 16, maxCycleFrames);
    markDirty();
}

int SimAudioRender::cycleFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_cycleFrames;
}

uint64_t SimAudioRender::cycleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cycles;
}

void SimAudioRender::startClock()
{
    std::lock_guard lock(m_clockMutex);
    // A second start finds the thread already running and returns.
    if (m_clock.joinable())
        return;
    m_clockStop = false;
    m_clock = base::namedThread("sim.audio.clock", [this] { clockThread(); });
}

void SimAudioRender::stopClock()
{
    {
        std::lock_guard lock(m_clockMutex);
        if (!m_clock.joinable())
            return;
        // The stop flag is set under m_clockMutex, so the thread cannot miss it between its check
        // and its wait.
        m_clockStop = true;
    }
    m_clockWake.notify_all();
    // The join runs without m_clockMutex, because the thread needs that lock to leave its loop.
    m_clock.join();
    std::lock_guard lock(m_clockMutex);
    m_clock = std::thread();
}

bool SimAudioRender::isClockRunning() const
{
    std::lock_guard lock(m_clockMutex);
    return m_clock.joinable();
}

bool SimAudioRender::isRendering() const
{
    std::lock_guard lock(m_mutex);
    return renderingLocked();
}

bool SimAudioRender::renderingLocked() const
{
    // Rendering means at least one IOProc is started, counted even when compile cannot find its
    // device.
    return std::any_of(m_procs.begin(), m_procs.end(), [](const auto& entry) { return entry.second.started; });
}

uint64_t SimAudioRender::clockWakeups() const
{
    std::lock_guard lock(m_clockMutex);
    return m_clockWakeups;
}

bool SimAudioRender::waitUntilClockSleeps(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_clockMutex);
    // Returns true once the clock thread is asleep, or false on timeout.
    return m_clockChanged.wait_for(lock, timeout, [this] { return m_clockSleeping; });
}

void SimAudioRender::wakeClock()
{
    {
        std::lock_guard lock(m_clockMutex);
        // The flag stays set until the thread's next pass, so a wake-up sent before the thread
        // waits is not lost.
        m_clockNeeded = true;
    }
    m_clockWake.notify_all();
}

void SimAudioRender::clockThread()
{
    using namespace std::chrono;
    // The deadline of the next wake-up while rendering.
    auto next = steady_clock::now();
    std::unique_lock lock(m_clockMutex);
    while (!m_clockStop) {
        ++m_clockWakeups;
        // Cleared before rendering, so a wake-up that arrives during the cycles below still counts
        // at the sleep check.
        m_clockNeeded = false;
        // The clock lock is released while rendering, so stopClock, wakeClock and the queries
        // never wait on a cycle.
        lock.unlock();
        bool rendering = false;
        double period = 0;
        int cycles = 1;
        {
            std::lock_guard hardware(m_mutex);
            // The cycles due by now: a wake-up serves as many as fit in
            // `batchSeconds`, as a larger hardware buffer would.
            period = m_cycleFrames / clockRate;
            // The period is m_cycleFrames / clockRate seconds. A batch holding 2.5 periods serves
            // 2 cycles, and the result is never below 1.
            cycles = std::max(1, int(batchSeconds / period));
            // After the first cycle the batch stops once nothing is started, so a stop does not
            // lead to further silent cycles.
            for (int i = 0; i < cycles && (i == 0 || renderingLocked()); ++i)
                cycle();
            rendering = renderingLocked();
        }
        lock.lock();
        if (!rendering) {
            // Without an IOProc nothing hears a cycle: sleep until one starts
            // (`wakeClock`), so that an app at rest costs nothing.
            m_clockSleeping = true;
            m_clockChanged.notify_all();
            m_clockWake.wait(lock, [this] { return m_clockStop || m_clockNeeded; });
            m_clockSleeping = false;
            next = steady_clock::now();
            continue;
        }
        // The deadline moves by exactly the time rendered, so rounding in the wait does not make
        // the clock drift.
        next += duration_cast<steady_clock::duration>(duration<double>(period * cycles));
        // Far behind (a stopped debugger, a loaded machine): carry on from
        // now rather than render a burst of cycles.
        if (steady_clock::now() - next > milliseconds(200))
            next = steady_clock::now();
        // While rendering, only a stop cuts the wait short; a notice from wakeClock wakes the
        // thread, but the predicate sends it back to waiting.
        m_clockWake.wait_until(lock, next, [this] { return m_clockStop; });
    }
}

// MARK: Sinks

SinkLevel SimAudioRender::sinkLevel(AudioObjectID device) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_sinks.find(device);
    if (it == m_sinks.end())
        return {};
    const auto& sink = it->second;
    SinkLevel level;
    level.frames = sink.frames;
    level.peak = sink.peak;
    level.nonFinite = sink.nonFinite;
    // RMS is taken over the finite samples only, two per frame. Non-finite samples are counted but
    // left out of both the sum and the divisor, and the min keeps the subtraction from wrapping.
    // For example, 480 frames with one NaN divide by 959.
    const uint64_t samples = 2 * sink.frames - std::min<uint64_t>(2 * sink.frames, sink.nonFinite);
    level.rms = samples > 0 ? std::sqrt(sink.sumSquares / double(samples)) : 0;
    return level;
}

std::vector<float> SimAudioRender::sinkSamples(AudioObjectID device, int frames) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_sinks.find(device);
    if (it == m_sinks.end() || frames <= 0)
        return {};
    const auto& sink = it->second;
    // The count is the smallest of the frames asked for, the frames recorded since the last reset
    // and the ring's length. For example, asking for 1000 frames after 300 were recorded gives 300
    // frames, or 600 samples.
    const size_t count = std::min<uint64_t>({uint64_t(frames), sink.historyFrames, uint64_t(sinkHistoryFrames)});
    std::vector<float> out(2 * count);
    const size_t ring = 2 * size_t(sinkHistoryFrames);
    // Starts 2·count samples behind the write position, adding `ring` first so the unsigned
    // subtraction cannot wrap. The result runs oldest to newest, as interleaved stereo.
    size_t start = (sink.historyWrite + ring - 2 * count) % ring;
    for (size_t i = 0; i < 2 * count; ++i)
        out[i] = sink.history[(start + i) % ring];
    return out;
}

double SimAudioRender::sinkToneLevel(AudioObjectID device, double frequency, int frames) const
{
    // Measures the level of one frequency in the newest frames with a Goertzel filter. It works on
    // the mean of left and right, under a Hann window.
    auto samples = sinkSamples(device, frames);
    const size_t count = samples.size() / 2;
    // The window divides by count - 1, so it needs at least two frames.
    if (count < 2)
        return 0;
    // The rate falls back to 48000 when the sink is gone.
    double rate = 48000;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_sinks.find(device); it != m_sinks.end())
            rate = it->second.sampleRate;
    }
    const double w = twoPi * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (size_t i = 0; i < count; ++i) {
        // Hann window, 0 at both ends and 1 in the middle.
        const double window = 0.5 - 0.5 * std::cos(twoPi * double(i) / double(count - 1));
        double x = 0.5 * (double(samples[2 * i]) + double(samples[2 * i + 1]));
        // NaN or infinite samples count as silence here, so a NaN burst does not spoil the whole
        // estimate.
        if (!std::isfinite(x))
            x = 0;
        const double s = x * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
        windowSum += window;
    }
    // The filter's final state gives the DFT bin's magnitude. Doubling it and dividing by the
    // window sum gives the tone's peak amplitude, so a 0.5-level tone on both channels reads about
    // 0.5.
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return 2 * std::sqrt(re * re + im * im) / windowSum;
}

void SimAudioRender::resetSinks()
{
    // The sinks and their buffers stay. Only the statistics and history are cleared, so later
    // levels cover only new cycles.
    std::lock_guard lock(m_mutex);
    for (auto& [id, sink] : m_sinks) {
        sink.sumSquares = 0;
        sink.peak = 0;
        sink.frames = 0;
        sink.nonFinite = 0;
        sink.historyFrames = 0;
        std::fill(sink.history.begin(), sink.history.end(), 0.0f);
    }
}

// MARK: Accounting

size_t SimAudioRender::tapCount() const
{
    std::lock_guard lock(m_mutex);
    return m_taps.size();
}

size_t SimAudioRender::aggregateCount() const
{
    std::lock_guard lock(m_mutex);
    return m_aggregates.size();
}

size_t SimAudioRender::ioProcCount() const
{
    std::lock_guard lock(m_mutex);
    return m_procs.size();
}

size_t SimAudioRender::runningIOProcCount() const
{
    std::lock_guard lock(m_mutex);
    return size_t(
        std::count_if(m_procs.begin(), m_procs.end(), [](const auto& entry) { return entry.second.started; }));
}

std::vector<AudioObjectID> SimAudioRender::taps() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioObjectID> ids;
    for (const auto& [id, tap] : m_taps)
        ids.push_back(id);
    return ids;
}

std::vector<AudioObjectID> SimAudioRender::aggregates() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioObjectID> ids;
    for (const auto& [id, aggregate] : m_aggregates)
        ids.push_back(id);
    return ids;
}

std::optional<platform::TapDescription> SimAudioRender::tapDescription(AudioObjectID tap) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_taps.find(tap); it != m_taps.end())
        return it->second.description;
    return std::nullopt;
}

std::optional<base::Dictionary> SimAudioRender::aggregateDescription(AudioObjectID device) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_aggregates.find(device); it != m_aggregates.end())
        return it->second.description;
    return std::nullopt;
}

bool SimAudioRender::isTapRunning(AudioObjectID tap) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_taps.find(tap);
    return it != m_taps.end() && tapRunningLocked(it->second);
}

// MARK: The hardware's side

void SimAudioRender::addTap(AudioObjectID id, platform::TapDescription description)
{
    // Called with the shared mutex already held, like the other methods of this part. Each
    // structural change marks the graph dirty, and the tap's empty stream is sized at the next
    // compile.
    m_taps[id] = Tap {id, std::move(description), {}};
    markDirty();
}

bool SimAudioRender::removeTap(AudioObjectID id)
{
    // Marks the graph dirty even for an unknown ID, which only costs one extra compile.
    markDirty();
    return m_taps.erase(id) > 0;
}

bool SimAudioRender::hasTapUUID(const std::string& uuid) const
{
    // A linear search over all taps; empty UUIDs are compared too.
    return std::any_of(
        m_taps.begin(), m_taps.end(), [&](const auto& entry) { return entry.second.description.uuid == uuid; });
}

void SimAudioRender::setTapDescription(AudioObjectID id, platform::TapDescription description)
{
    // An unknown ID changes nothing.
    if (auto it = m_taps.find(id); it != m_taps.end())
        it->second.description = std::move(description);
    markDirty();
}

void SimAudioRender::addAggregate(Aggregate aggregate)
{
    auto id = aggregate.id;
    m_aggregates[id] = std::move(aggregate);
    markDirty();
}

bool SimAudioRender::removeAggregate(AudioObjectID id)
{
    // Removing an aggregate also drops every IOProc made on it, started or not.
    if (!m_aggregates.erase(id))
        return false;
    std::erase_if(m_procs, [id](const auto& entry) { return entry.second.device == id; });
    markDirty();
    return true;
}

std::optional<uint32_t> SimAudioRender::bufferFrameSize(AudioObjectID device) const
{
    // A frame size of 0 means unset, and the aggregate then follows the cycle size. Only
    // aggregates report a buffer size.
    if (auto it = m_aggregates.find(device); it != m_aggregates.end())
        return it->second.frameSize ? it->second.frameSize : uint32_t(m_cycleFrames);
    return std::nullopt;
}

bool SimAudioRender::setBufferFrameSize(AudioObjectID aggregate, uint32_t frames)
{
    auto it = m_aggregates.find(aggregate);
    // Uses the same bounds as setCycleFrames, but refuses values outside them instead of clamping.
    if (it == m_aggregates.end() || frames < 16 || frames > uint32_t(maxCycleFrames))
        return false;
    it->second.frameSize = frames;
    markDirty();
    return true;
}

platform::AudioDeviceIOProcID
SimAudioRender::addIOProc(AudioObjectID device, base::SerialQueue& queue, platform::AudioDeviceIOBlock block)
{
    // Proc IDs come from their own counter and are not reused.
    auto id = m_nextProc++;
    IOProc proc;
    proc.id = id;
    proc.device = device;
    proc.queue = &queue;
    proc.block = std::move(block);
    m_procs.emplace(id, std::move(proc));
    markDirty();
    return id;
}

bool SimAudioRender::hasIOProc(AudioObjectID device, platform::AudioDeviceIOProcID proc) const
{
    auto it = m_procs.find(proc);
    // A proc is only found through the device it was made on.
    return it != m_procs.end() && it->second.device == device;
}

bool SimAudioRender::removeIOProc(AudioObjectID device, platform::AudioDeviceIOProcID proc)
{
    if (!hasIOProc(device, proc))
        return false;
    m_procs.erase(proc);
    markDirty();
    return true;
}

bool SimAudioRender::setIOProcStarted(AudioObjectID device, platform::AudioDeviceIOProcID proc, bool started)
{
    if (!hasIOProc(device, proc))
        return false;
    m_procs[proc].started = started;
    markDirty();
    // Starting wakes a clock that sleeps for lack of IOProcs. Stopping leaves the clock to notice
    // at its next cycle.
    if (started)
        wakeClock();
    return true;
}

void SimAudioRender::removeDevice(AudioObjectID id)
{
    // Drops any aggregate record and every IOProc on this ID. Sinks for the device are pruned at
    // the next compile.
    m_aggregates.erase(id);
    std::erase_if(m_procs, [id](const auto& entry) { return entry.second.device == id; });
    markDirty();
}

// MARK: The graph

bool SimAudioRender::tapRunningLocked(const Tap& tap) const
{
    // A tap runs when some aggregate that lists its UUID has at least one started IOProc.
    for (const auto& [id, aggregate] : m_aggregates) {
        if (std::find(aggregate.tapUUIDs.begin(), aggregate.tapUUIDs.end(), tap.description.uuid)
            == aggregate.tapUUIDs.end())
            continue;
        for (const auto& [procID, proc] : m_procs) {
            if (proc.device == id && proc.started)
                return true;
        }
    }
    return false;
}

// Decides whether a tap hears a source. A non-exclusive tap hears only its listed processes. An
// exclusive tap hears everyone else; with a device UID, it hears only sources on that device's
// sink, and only on stream 0.
bool SimAudioRender::captures(const Tap& tap, const Source& source, const std::string* deviceUID) const
{
    const auto& d = tap.description;
    const bool listed = std::find(d.processes.begin(), d.processes.end(), source.process) != d.processes.end();
    if (!d.isExclusive)
        return listed;
    if (listed)
        return false;
    if (d.deviceUID) {
        if (!deviceUID || *deviceUID != *d.deviceUID)
            return false;
        if (d.stream.value_or(0) != 0)
            return false; // nothing plays on the other streams
    }
    return true;
}

// Rebuilds the graph after a change. The only place a cycle allocates.
void SimAudioRender::compile()
{
    // Cleared before the topology is read, so any change marked after this point forces another
    // compile.
    m_dirty.store(false, std::memory_order_relaxed);
    const RenderTopology topology = m_topology ? m_topology() : RenderTopology {};
    const int n = m_cycleFrames;
    const size_t stereo = 2 * size_t(n);

    auto findDevice = [&](AudioObjectID id) -> const RenderTopology::Device* {
        for (const auto& device : topology.devices) {
            if (device.id == id)
                return &device;
        }
        return nullptr;
    };
    // Aggregates are skipped, so a main UID always resolves to a physical device.
    auto findDeviceByUID = [&](const std::string& uid) -> const RenderTopology::Device* {
        for (const auto& device : topology.devices) {
            if (device.uid == uid && !isAggregate(device.id))
                return &device;
        }
        return nullptr;
    };

    // Sinks: one per physical output device.
    std::set<AudioObjectID> outputs;
    // Existing sinks keep their statistics and history across compiles. Their buffers are
    // reallocated only when the cycle size changed.
    for (const auto& device : topology.devices) {
        if (isAggregate(device.id) || channelsOf(device.outputStreams) == 0)
            continue;
        outputs.insert(device.id);
        auto& sink = m_sinks[device.id];
        sink.sampleRate = device.sampleRate;
        for (auto* buffer : {&sink.ownPrevious, &sink.ownNow, &sink.mix}) {
            if (buffer->size() != stereo)
                buffer->assign(stereo, 0.0f);
        }
        if (sink.history.empty())
            sink.history.assign(2 * size_t(sinkHistoryFrames), 0.0f);
    }
    // Sinks of devices that are gone, or have no output, are dropped along with their history.
    std::erase_if(m_sinks, [&](const auto& entry) { return !outputs.contains(entry.first); });
    auto sinkFor = [&](AudioObjectID device) -> Sink* {
        auto it = m_sinks.find(device);
        return it == m_sinks.end() ? nullptr : &it->second;
    };

    // Sources: the playing processes, then the app's own output per device.
    std::set<AudioObjectID> players;
    m_sources.clear();
    // One stereo buffer per player, allocated before any Source points into it. The pointers stay
    // valid until the next compile, and players without a sink leave their slot unused.
    m_sourceBuffers.assign(topology.players.size() * stereo, 0.0f);
    for (const auto& player : topology.players) {
        Sink* sink = sinkFor(player.device);
        if (!sink)
            continue; // nowhere to play
        players.insert(player.process);
        Source source;
        source.process = player.process;
        source.sink = sink;
        source.signal = player.signal;
        // Phases are kept per process across compiles, so a change elsewhere does not restart a
        // tone. Processes that stop playing are forgotten just below.
        source.phase = &m_phases[player.process];
        source.sampleRate = sink->sampleRate;
        source.buffer = m_sourceBuffers.data() + m_sources.size() * stereo;
        m_sources.push_back(source);
    }
    std::erase_if(m_phases, [&](const auto& entry) { return !players.contains(entry.first); });
    // Each sink gets one own source, which reads ownPrevious. A tap that captures the app
    // therefore hears its output one cycle late, while the mix plays ownNow.
    for (auto& [id, sink] : m_sinks) {
        Source own;
        own.process = topology.ownProcess;
        own.sink = &sink;
        own.own = true;
        own.buffer = sink.ownPrevious.data();
        m_sources.push_back(own);
    }
    // Maps each sink to its device UID, for exclusive taps tied to a device.
    std::map<const Sink*, const std::string*> uids;
    for (const auto& device : topology.devices) {
        if (auto* sink = sinkFor(device.id); sink && device.uid)
            uids[sink] = &*device.uid;
    }

    // Taps: what each captures, and whom it mutes.
    m_tapInputs.clear();
    for (auto& [id, tap] : m_taps) {
        tap.stream.assign(stereo, 0.0f);
        const auto behaviour = tap.description.muteBehavior;
        // A `muted` tap always mutes what it captures. A `mutedWhenTapped` tap mutes only while it
        // is running, and this is decided anew at each compile.
        const bool mutes = behaviour == platform::TapDescription::MuteBehavior::muted
            || (behaviour == platform::TapDescription::MuteBehavior::mutedWhenTapped && tapRunningLocked(tap));
        std::vector<int> captured;
        for (size_t i = 0; i < m_sources.size(); ++i) {
            auto uid = uids.find(m_sources[i].sink);
            if (!captures(tap, m_sources[i], uid == uids.end() ? nullptr : uid->second))
                continue;
            captured.push_back(int(i));
            if (mutes)
                m_sources[i].muted = true;
        }
        m_tapInputs.emplace_back(&tap, std::move(captured));
    }

    // Devices with started IOProcs.
    std::map<AudioObjectID, std::vector<IOProc*>> started;
    for (auto& [id, proc] : m_procs) {
        // Cleared so that a proc that is not started points to no IO state.
        proc.io = nullptr;
        if (proc.started)
            started[proc.device].push_back(&proc);
    }
    // IO state for devices without started procs goes. m_io is a map, so pointers into it stay
    // valid as entries are added.
    std::erase_if(m_io, [&](const auto& entry) { return !started.contains(entry.first); });
    m_active.clear();
    for (auto& [deviceID, procs] : started) {
        const RenderTopology::Device* self = findDevice(deviceID);
        if (!self)
            continue;
        const RenderTopology::Device* main = self;
        uint32_t frameSize = 0;
        std::vector<Feed> feeds;
        auto aggregate = m_aggregates.find(deviceID);
        if (aggregate != m_aggregates.end()) {
            // A plain device is its own main. An aggregate uses its resolved main, and without one
            // it has tap feeds only and no output sink.
            main = aggregate->second.mainUID ? findDeviceByUID(*aggregate->second.mainUID) : nullptr;
            frameSize = aggregate->second.frameSize;
        }
        if (main) {
            for (auto channels : main->inputStreams)
                feeds.push_back(Feed {channels, nullptr, main->inputSignal, 0, main->sampleRate});
        }
        if (aggregate != m_aggregates.end()) {
            for (const auto& uuid : aggregate->second.tapUUIDs) {
                Tap* tap = nullptr;
                for (auto& [tapID, candidate] : m_taps) {
                    if (candidate.description.uuid == uuid)
                        tap = &candidate;
                }
                // A tap feed has 1 or 2 channels and runs at 48000. A UUID with no tap gives a
                // 2-channel feed that receives silence.
                feeds.push_back(Feed {uint32_t(tap && tap->description.isMono ? 1 : 2), tap, std::nullopt, 0, 48000});
            }
        }

        auto& io = m_io[deviceID];
        io.device = deviceID;
        io.output = main ? sinkFor(main->id) : nullptr;
        const int ioFrames = frameSize ? int(frameSize) : n;
        std::vector<uint32_t> outputChannels = main ? main->outputStreams : std::vector<uint32_t> {};
        // Buffers survive a compile only if the frame size, feed channels, output layout and
        // pending size all match. The pending size depends on the cycle size, so a cycle-size
        // change counts as a new layout. For example, ioFrames 512 with n 480 gives 3968 samples,
        // or 1984 stereo frames.
        bool sameLayout = io.ioFrames == ioFrames && io.feeds.size() == feeds.size()
            && io.outputChannels == outputChannels && io.pending.size() == 2 * size_t(2 * ioFrames + 2 * n);
        for (size_t f = 0; sameLayout && f < feeds.size(); ++f)
            sameLayout = io.feeds[f].channels == feeds[f].channels;
        // Keep the phase of an input signal across changes elsewhere.
        for (size_t f = 0; sameLayout && f < feeds.size(); ++f)
            feeds[f].phase = io.feeds[f].phase;
        io.feeds = std::move(feeds);
        if (!sameLayout) {
            io.ioFrames = ioFrames;
            io.outputChannels = std::move(outputChannels);
            io.input.clear();
            for (const auto& feed : io.feeds)
                io.input.emplace_back(size_t(ioFrames + n) * feed.channels, 0.0f);
            io.inputFill = 0;
            io.pending.assign(2 * size_t(2 * ioFrames + 2 * n), 0.0f);
            io.pendingFill = 0;
            // Storage for the input buffer list, counted in 8-byte units and rounded up.
            io.inputList.assign((platform::AudioBufferList::sizeFor(uint32_t(io.feeds.size())) + 7) / 8, 0);
        }
        const size_t outputSamples = size_t(ioFrames) * size_t(channelsOf(io.outputChannels));
        for (auto* proc : procs) {
            proc->io = &io;
            proc->outputList.assign(
                (platform::AudioBufferList::sizeFor(uint32_t(io.outputChannels.size())) + 7) / 8, 0);
            if (proc->output.size() != outputSamples)
                proc->output.assign(outputSamples, 0.0f);
        }
        io.procs = std::move(procs);
        m_active.push_back(&io);
    }
}

void SimAudioRender::cycle()
{
    // Compile runs at most once per cycle, and only after a change.
    if (m_dirty.load(std::memory_order_relaxed))
        compile();
    const int n = m_cycleFrames;
    const size_t stereo = 2 * size_t(n);

    // Process sources render into their own buffers. The own sources read the sink's buffers and
    // need no rendering.
    for (auto& source : m_sources) {
        if (!source.own)
            renderTestSignal(source.signal, source.sampleRate, *source.phase, source.buffer, n, 2);
    }
    // A tap stream is the sum of its captured sources, built before muting applies, so a muting
    // tap still hears them.
    for (auto& [tap, captured] : m_tapInputs) {
        std::fill_n(tap->stream.data(), stereo, 0.0f);
        for (int index : captured)
            addInto(tap->stream.data(), m_sources[size_t(index)].buffer, stereo);
    }

    for (auto* io : m_active) {
        for (size_t f = 0; f < io->feeds.size(); ++f) {
            auto& feed = io->feeds[f];
            const size_t channels = feed.channels;
            // Frames are appended after those already gathered. A mono tap feed gets the mean of
            // left and right.
            float* destination = io->input[f].data() + size_t(io->inputFill) * channels;
            if (feed.tap && channels == 2) {
                std::copy_n(feed.tap->stream.data(), stereo, destination);
            } else if (feed.tap) {
                const float* stream = feed.tap->stream.data();
                for (int i = 0; i < n; ++i)
                    destination[i] = 0.5f * (stream[2 * i] + stream[2 * i + 1]);
            } else if (feed.signal) {
                // An input device's test signal keeps its phase in the feed from one cycle to the
                // next.
                renderTestSignal(*feed.signal, feed.sampleRate, feed.phase, destination, n, int(channels));
            } else {
                std::fill_n(destination, size_t(n) * channels, 0.0f);
            }
        }
        io->inputFill += n;
    }
    runDueIOProcs();

    // Play what the IOProcs wrote, as the app's own output.
    for (auto* io : m_active) {
        // Each cycle plays at most one cycle's frames of IOProc output. The rest stays queued,
        // oldest first.
        const int take = std::min(n, io->pendingFill);
        // Without an output sink the frames are still consumed, so the queue does not fill up.
        if (io->output)
            addInto(io->output->ownNow.data(), io->pending.data(), 2 * size_t(take));
        std::memmove(
            io->pending.data(), io->pending.data() + 2 * size_t(take),
            2 * size_t(io->pendingFill - take) * sizeof(float));
        io->pendingFill -= take;
    }

    for (auto& [id, sink] : m_sinks)
        std::fill(sink.mix.begin(), sink.mix.end(), 0.0f);
    for (const auto& source : m_sources) {
        // A muted source is still captured by taps above; it is only left out of the mix.
        if (source.muted)
            continue;
        addInto(source.sink->mix.data(), source.own ? source.sink->ownNow.data() : source.buffer, stereo);
    }
    for (auto& [id, sink] : m_sinks) {
        record(sink, n);
        // ownNow becomes ownPrevious for the next cycle's taps, then is cleared to receive the
        // next IOProc output.
        std::copy(sink.ownNow.begin(), sink.ownNow.end(), sink.ownPrevious.begin());
        std::fill(sink.ownNow.begin(), sink.ownNow.end(), 0.0f);
    }
    ++m_cycles;
}

// Runs every IOProc whose device has gathered a buffer, in rounds, each round
// in parallel on the IOProcs' queues, until none is due.
void SimAudioRender::runDueIOProcs()
{
    // Rounds repeat because a buffer smaller than the cycle can come due more than once per cycle.
    // For example, 128-frame buffers with 480-frame cycles run 3 rounds and leave 96 frames for
    // the next cycle.
    for (;;) {
        int due = 0;
        for (auto* io : m_active) {
            io->due = !io->procs.empty() && io->inputFill >= io->ioFrames;
            if (io->due)
                due += int(io->procs.size());
        }
        if (due == 0)
            return;

        // The counter is set before any block is queued, so a block that finishes early cannot
        // reach zero before the others start.
        m_remaining.store(due, std::memory_order_relaxed);
        for (auto* io : m_active) {
            if (!io->due)
                continue;
            auto* input = reinterpret_cast<platform::AudioBufferList*>(io->inputList.data());
            input->numberBuffers = uint32_t(io->feeds.size());
            for (size_t f = 0; f < io->feeds.size(); ++f) {
                const uint32_t channels = io->feeds[f].channels;
                input->buffers()[f]
                    = {channels, uint32_t(size_t(io->ioFrames) * channels * sizeof(float)), io->input[f].data()};
            }
            // Host time is derived from sample time at clockRate, in nanoseconds.
            io->time.hostTime = uint64_t(io->time.sampleTime / clockRate * 1e9);
            for (auto* proc : io->procs) {
                // Output is zeroed, so a block that writes nothing returns silence. Each proc has
                // its own output buffers and list, while all procs of a device share the input.
                std::fill(proc->output.begin(), proc->output.end(), 0.0f);
                auto* output = reinterpret_cast<platform::AudioBufferList*>(proc->outputList.data());
                output->numberBuffers = uint32_t(io->outputChannels.size());
                size_t offset = 0;
                for (size_t b = 0; b < io->outputChannels.size(); ++b) {
                    const uint32_t channels = io->outputChannels[b];
                    const size_t samples = size_t(io->ioFrames) * channels;
                    output->buffers()[b] = {channels, uint32_t(samples * sizeof(float)), proc->output.data() + offset};
                    offset += samples;
                }
            }
        }
        for (auto* io : m_active) {
            if (!io->due)
                continue;
            for (auto* proc : io->procs) {
                // Two pointers: small enough for the queue's function to hold without allocating.
                proc->queue->async([this, proc] {
                    auto* io = proc->io;
                    // The same time stamp serves as now, input time and output time. Blocks of one
                    // round run concurrently.
                    proc->block(
                        &io->time, reinterpret_cast<const platform::AudioBufferList*>(io->inputList.data()), &io->time,
                        reinterpret_cast<platform::AudioBufferList*>(proc->outputList.data()), &io->time);
                    // The last block to finish wakes the rendering thread.
                    if (m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
                        m_remaining.notify_all();
                });
            }
        }
        // Waits until every block of the round has returned, while the cycling thread still holds
        // the hardware mutex.
        for (int left = m_remaining.load(std::memory_order_acquire); left != 0;
             left = m_remaining.load(std::memory_order_acquire))
            m_remaining.wait(left, std::memory_order_acquire);

        for (auto* io : m_active) {
            if (!io->due)
                continue;
            const int frames = io->ioFrames;
            // Capacity counted in stereo frames.
            const int capacity = int(io->pending.size() / 2);
            // For example, with capacity 1984, 1700 frames queued and 512 new ones, the oldest 228
            // frames are dropped.
            if (io->pendingFill + frames > capacity) {
                // Nobody plays it fast enough: drop the oldest.
                const int drop = io->pendingFill + frames - capacity;
                std::memmove(
                    io->pending.data(), io->pending.data() + 2 * size_t(drop),
                    2 * size_t(io->pendingFill - drop) * sizeof(float));
                io->pendingFill -= drop;
            }
            float* pending = io->pending.data() + 2 * size_t(io->pendingFill);
            std::fill_n(pending, 2 * size_t(frames), 0.0f);
            // Only the first output stream is heard. Channel 0 goes to the left and channel 1 to
            // the right, or channel 0 again for mono, and every proc's output is summed.
            const uint32_t channels = io->outputChannels.empty() ? 0 : io->outputChannels.front();
            for (auto* proc : io->procs) {
                if (channels == 0)
                    break;
                const float* out = proc->output.data();
                for (int i = 0; i < frames; ++i) {
                    pending[2 * i] += out[size_t(i) * channels];
                    pending[2 * i + 1] += out[size_t(i) * channels + (channels > 1 ? 1 : 0)];
                }
            }
            io->pendingFill += frames;
            // The frames just consumed are shifted out, so the leftover input sits at the front.
            for (size_t f = 0; f < io->feeds.size(); ++f) {
                const size_t ch = io->feeds[f].channels;
                std::memmove(
                    io->input[f].data(), io->input[f].data() + size_t(frames) * ch,
                    size_t(io->inputFill - frames) * ch * sizeof(float));
            }
            io->inputFill -= frames;
            // Sample time advances by one buffer per round served.
            io->time.sampleTime += frames;
        }
    }
}

void SimAudioRender::record(Sink& sink, int frames)
{
    // The statistics count only finite samples, while the history keeps everything, NaN included.
    const size_t samples = 2 * size_t(frames);
    for (size_t i = 0; i < samples; ++i) {
        const float x = sink.mix[i];
        if (std::isfinite(x)) {
            sink.sumSquares += double(x) * double(x);
            sink.peak = std::max(sink.peak, std::fabs(x));
        } else {
            ++sink.nonFinite;
        }
    }
    // Into the history ring, in at most two pieces.
    const size_t ring = sink.history.size();
    // The copy wraps at the ring's end. With a ring of R samples and the write position at R -
    // 100, a 960-sample cycle writes 100 samples at the end and 860 from the start.
    const size_t first = std::min(samples, ring - sink.historyWrite);
    std::copy_n(sink.mix.data(), first, sink.history.data() + sink.historyWrite);
    std::copy_n(sink.mix.data() + first, samples - first, sink.history.data());
    sink.historyWrite = (sink.historyWrite + samples) % ring;
    sink.frames += uint64_t(frames);
    // historyFrames keeps counting past the ring's length, and sinkSamples caps it.
    sink.historyFrames += uint64_t(frames);
}

} // namespace irvo::sim
