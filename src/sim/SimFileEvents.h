#pragma once

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "platform/FileEvents.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace irvo::sim {

// File-system event streams over Linux inotify: each stream watches its
// folder and the folders below it, and hands its batches to the main loop
// with the stream's latency on the simulated Mac's clock.
//
// The kernel notes changes at once; `drain()` reads what it noted and
// schedules the batches. On real time a reader thread wakes the main loop
// to drain whenever the kernel has news; on a manual clock there is no such
// thread, and tests (or the drivers that change files) call `drain()`.
class SimFileEvents final : public platform::FileEvents {
public:
    SimFileEvents(base::RunLoop& loop, base::Clock& clock);
    ~SimFileEvents() override;
    SimFileEvents(const SimFileEvents&) = delete;
    SimFileEvents& operator=(const SimFileEvents&) = delete;

    std::unique_ptr<platform::FileEventStream>
    watch(const std::filesystem::path& folder, double latency, Batch onBatch) override;

    // Reads every stream's pending kernel events and schedules their batches. Main thread.
    void drain();
    // Starts the reader thread (real time only).
    void startReader();
    // Streams started and not stopped yet.
    size_t liveStreams() const;

    struct StreamState;

private:
    void readerLoop();

    base::RunLoop& m_loop;
    base::Clock& m_clock;
    std::vector<std::weak_ptr<StreamState>> m_streams;
    int m_epoll = -1;
    int m_wake = -1; // an eventfd that ends the reader
    std::thread m_reader;
    std::atomic<bool> m_drainPosted {false};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo::sim
