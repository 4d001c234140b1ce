#pragma once

#include "base/Value.h"
#include "platform/AudioHardware.h"
#include "sim/SimAudioHardware.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace irvo::sim {

// Writes `frames` frames of a test signal, the same sample on each of
// `channels` interleaved channels, going on from `phase` (in cycles, kept
// between calls). With `add` the samples are added to what `out` holds.
// Allocates nothing. A NaN burst is a NaN in the first frame of every call,
// then silence.
void renderTestSignal(
    const TestSignal& signal, double sampleRate, double& phase, float* out, int frames, int channels, bool add = false);

// What an output device's sink has received since its last reset. Samples
// that are not finite are counted apart and left out of the level.
struct SinkLevel {
    double rms = 0; // over both channels
    float peak = 0;
    uint64_t frames = 0;
    uint64_t nonFinite = 0;

    // Relative to a full-scale peak of 1.0; −inf for silence.
    double peakDBFS() const;
    double rmsDBFS() const;
};

// What the hardware knows that rendering needs.
struct RenderTopology {
    struct Device {
        platform::AudioObjectID id = 0;
        std::optional<std::string> uid;
        std::vector<uint32_t> outputStreams;
        std::vector<uint32_t> inputStreams;
        std::optional<TestSignal> inputSignal;
        double sampleRate = 48000;
    };
    struct Player {
        platform::AudioObjectID process = 0;
        platform::AudioObjectID device = 0; // 0: nowhere to play
        TestSignal signal;
    };
    std::vector<Device> devices;
    std::vector<Player> players;
    platform::AudioObjectID ownProcess = 0;
};

// The simulated render path: process taps, aggregate devices with their
// IOProcs, and the audio clock that runs them.
//
// Each cycle renders `cycleFrames()` frames (512 unless set):
//  1. every running process with a signal plays it on its device (its chosen
//     output while plugged, else the default output);
//  2. every tap collects its stream, stereo: the processes of a mix-down, or
//     what plays on stream 0 of its device minus the excluded processes. The
//     app's own process plays what its IOProcs wrote in the previous cycle,
//     so a tap that does not exclude it hears the app's own output;
//  3. every started IOProc runs once on its serial queue for each 'fsiz'
//     frames its device has gathered (an aggregate's 'fsiz' defaults to the
//     cycle), and the cycle waits for all of them. Its input holds the main
//     sub-device's input streams (its input signal), then one stereo stream
//     per tap of the aggregate, last; its output, the main sub-device's
//     output streams;
//  4. each output device's sink receives what plays there directly plus the
//     app's own output. A process captured by a tap that mutes it (muted, or
//     muted-when-tapped while an aggregate that holds the tap runs an
//     IOProc) is not played directly.
// A sink keeps stream 0 as two channels (a mono stream on both): the digital
// signal sent to the device, before its hardware volume and mute.
//
// Threads: tests step cycles with `runCycles` on their own thread; the running
// app starts the clock thread, which runs one cycle per cycle's worth of real
// time while an IOProc is started, and otherwise sleeps until one starts (the
// sinks then keep what they last received). A cycle holds the hardware's lock, so the HAL's calls wait for it to
// end: after `deviceStop` returns, no cycle of that IOProc runs. The IOProc
// blocks run outside any lock of ours. A cycle rebuilds (and allocates) only
// after a change; otherwise only handing work to the queues may allocate, now
// and then, inside the queue.
class SimAudioRender {
public:
    static constexpr int defaultCycleFrames = 512;
    static constexpr int maxCycleFrames = 8192;
    static constexpr int sinkHistoryFrames = 16384;
    static constexpr double clockRate = 48000; // the clock thread's pace
    // At most how long one wake-up of the clock thread renders: short cycles
    // are served two or more at a time, so the thread wakes some 45 times a
    // second, not a hundred.
    static constexpr double batchSeconds = 0.022;

    SimAudioRender(std::recursive_mutex& mutex, std::function<RenderTopology()> topology);
    ~SimAudioRender();
    SimAudioRender(const SimAudioRender&) = delete;
    SimAudioRender& operator=(const SimAudioRender&) = delete;

    // Drivers. `runCycles` renders and returns when every IOProc of those
    // cycles has finished.
    void runCycles(int count = 1);
    void setCycleFrames(int frames); // 16...8192
    int cycleFrames() const;
    uint64_t cycleCount() const;
    // The running app's audio thread.
    void startClock();
    void stopClock();
    bool isClockRunning() const;
    // Whether an IOProc is started: what keeps the clock thread going.
    bool isRendering() const;
    // How many times the clock thread has woken to run a cycle.
    uint64_t clockWakeups() const;
    // Blocks until the clock thread sleeps for want of an IOProc; false when
    // it still runs after `timeout`.
    bool waitUntilClockSleeps(std::chrono::milliseconds timeout) const;

    // Sinks, by output device. Unknown devices read as silence.
    SinkLevel sinkLevel(platform::AudioObjectID device) const;
    // The peak amplitude of a tone at `frequency` in the last `frames` frames
    // (channels averaged; a Hann-windowed single-bin transform).
    double sinkToneLevel(platform::AudioObjectID device, double frequency, int frames = 8192) const;
    // The last `frames` frames, interleaved left and right.
    std::vector<float> sinkSamples(platform::AudioObjectID device, int frames) const;
    void resetSinks();

    // Accounting.
    size_t tapCount() const;
    size_t aggregateCount() const;
    size_t ioProcCount() const;
    size_t runningIOProcCount() const;
    std::vector<platform::AudioObjectID> taps() const;
    std::vector<platform::AudioObjectID> aggregates() const;
    std::optional<platform::TapDescription> tapDescription(platform::AudioObjectID tap) const;
    std::optional<base::Dictionary> aggregateDescription(platform::AudioObjectID device) const;
    // Whether the tap's stream is being read (an aggregate that holds it runs an IOProc).
    bool isTapRunning(platform::AudioObjectID tap) const;

private:
    friend class SimAudioHardware;

    struct Tap {
        platform::AudioObjectID id = 0;
        platform::TapDescription description;
        std::vector<float> stream; // this cycle, stereo
    };
    struct Aggregate {
        platform::AudioObjectID id = 0;
        base::Dictionary description;
        std::optional<std::string> mainUID;
        std::vector<std::string> tapUUIDs;
        uint32_t frameSize = 0; // 0: the cycle
    };
    struct IOState;
    struct IOProc {
        platform::AudioDeviceIOProcID id = 0;
        platform::AudioObjectID device = 0;
        base::SerialQueue* queue = nullptr;
        platform::AudioDeviceIOBlock block;
        bool started = false;
        // Set while compiled.
        IOState* io = nullptr;
        std::vector<uint64_t> outputList; // an AudioBufferList block
        std::vector<float> output;
    };
    struct Sink {
        double sampleRate = 48000;
        std::vector<float> ownPrevious, ownNow, mix; // stereo, one cycle
        std::vector<float> history; // stereo ring
        size_t historyWrite = 0;
        uint64_t historyFrames = 0;
        double sumSquares = 0;
        float peak = 0;
        uint64_t frames = 0;
        uint64_t nonFinite = 0;
    };
    struct Source {
        platform::AudioObjectID process = 0;
        Sink* sink = nullptr; // the device it plays on
        TestSignal signal;
        double* phase = nullptr;
        double sampleRate = 48000;
        bool own = false;
        bool muted = false;
        float* buffer = nullptr;
    };
    struct Feed {
        uint32_t channels = 0;
        Tap* tap = nullptr; // else the signal, or silence
        std::optional<TestSignal> signal;
        double phase = 0;
        double sampleRate = 48000;
    };
    struct IOState {
        platform::AudioObjectID device = 0;
        Sink* output = nullptr;
        std::vector<Feed> feeds;
        std::vector<uint32_t> outputChannels;
        std::vector<IOProc*> procs; // started ones
        int ioFrames = 0;
        std::vector<std::vector<float>> input; // per feed, gathered frames
        int inputFill = 0;
        std::vector<uint64_t> inputList; // an AudioBufferList block
        std::vector<float> pending; // output not yet played, stereo
        int pendingFill = 0;
        platform::AudioTimeStamp time;
        bool due = false;
    };

    // The hardware's side, called with its lock held.
    void markDirty() { m_dirty.store(true, std::memory_order_relaxed); }
    void addTap(platform::AudioObjectID id, platform::TapDescription description);
    bool removeTap(platform::AudioObjectID id);
    bool hasTap(platform::AudioObjectID id) const { return m_taps.contains(id); }
    bool hasTapUUID(const std::string& uuid) const;
    void setTapDescription(platform::AudioObjectID id, platform::TapDescription description);
    void addAggregate(Aggregate aggregate);
    bool removeAggregate(platform::AudioObjectID id);
    bool isAggregate(platform::AudioObjectID id) const { return m_aggregates.contains(id); }
    std::optional<uint32_t> bufferFrameSize(platform::AudioObjectID device) const;
    bool setBufferFrameSize(platform::AudioObjectID aggregate, uint32_t frames);
    platform::AudioDeviceIOProcID
    addIOProc(platform::AudioObjectID device, base::SerialQueue& queue, platform::AudioDeviceIOBlock block);
    bool hasIOProc(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc) const;
    bool removeIOProc(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc);
    bool setIOProcStarted(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc, bool started);
    void removeDevice(platform::AudioObjectID id);

    void compile();
    void cycle();
    void runDueIOProcs();
    void record(Sink& sink, int frames);
    bool tapRunningLocked(const Tap& tap) const;
    bool captures(const Tap& tap, const Source& source, const std::string* deviceUID) const;
    void clockThread();
    void wakeClock();
    bool renderingLocked() const;

    std::recursive_mutex& m_mutex;
    std::function<RenderTopology()> m_topology;
    std::atomic<bool> m_dirty {true};
    int m_cycleFrames = defaultCycleFrames;
    uint64_t m_cycles = 0;

    std::map<platform::AudioObjectID, Tap> m_taps;
    std::map<platform::AudioObjectID, Aggregate> m_aggregates;
    std::map<platform::AudioDeviceIOProcID, IOProc> m_procs;
    platform::AudioDeviceIOProcID m_nextProc = 1;
    std::map<platform::AudioObjectID, Sink> m_sinks; // physical output devices
    std::map<platform::AudioObjectID, double> m_phases; // processes and input devices
    std::map<platform::AudioObjectID, IOState> m_io; // devices with started IOProcs

    // The compiled graph.
    std::vector<Source> m_sources;
    std::vector<float> m_sourceBuffers;
    std::vector<std::pair<Tap*, std::vector<int>>> m_tapInputs; // each tap with the sources it captures
    std::vector<IOState*> m_active;

    // IOProcs of the current round still running.
    std::atomic<int> m_remaining {0};

    // The clock thread.
    std::thread m_clock;
    // Lock order: the hardware's lock, then this one; the clock thread never
    // holds this one while it takes the hardware's.
    mutable std::mutex m_clockMutex;
    std::condition_variable m_clockWake;
    mutable std::condition_variable m_clockChanged;
    bool m_clockStop = false;
    bool m_clockNeeded = false; // an IOProc started since the clock last looked
    bool m_clockSleeping = false;
    uint64_t m_clockWakeups = 0;
};

} // namespace irvo::sim
