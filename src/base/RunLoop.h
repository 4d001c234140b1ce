#pragma once

#include "base/Clock.h"

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <unordered_set>
#include <vector>

namespace irvo::base {

// A block of work that can be cancelled before it runs. A cancelled item never
// runs; the item itself stays valid (callers may keep it after it ran).
class WorkItem {
public:
    explicit WorkItem(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
    static std::shared_ptr<WorkItem> make(std::function<void()> fn)
    {
        return std::make_shared<WorkItem>(std::move(fn));
    }

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    void perform()
    {
        if (!isCancelled() && m_fn)
            m_fn();
    }

private:
    std::function<void()> m_fn;
    std::atomic<bool> m_cancelled {false};
};

class Timer;

// How a loop waits when events of another source must wake it too (a window
// system's): `wait` blocks until `timeout` passes (none: until woken) or its
// own events arrive, and handles them; `wake`, called from any thread while a
// `wait` is in progress, makes it return.
class IdleWait {
public:
    virtual ~IdleWait() = default;
    virtual void wait(std::optional<Duration> timeout) = 0;
    virtual void wake() = 0;
};

// The main run loop (and any thread's loop): a FIFO of posted work plus timers
// and delayed work ordered by deadline, FIFO on ties. `post` and timer scheduling
// are safe from any thread; everything runs on the thread that drives the loop.
// Over a ManualClock, time moves only through `advance`.
class RunLoop {
public:
    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() const { return m_clock; }

    void post(std::function<void()> fn);
    void post(std::shared_ptr<WorkItem> item);
    void postAfter(Duration delay, std::function<void()> fn);
    void postAfter(Duration delay, std::shared_ptr<WorkItem> item);

    // Runs every posted item and every timer due when called; returns how many ran.
    size_t runUntilIdle();
    // Manual clock only: moves time forward by `d`, firing what falls due in
    // deadline order with the clock set to each deadline, then runs until idle.
    void advance(Duration d);
    // Real clock: runs until `stop()`. Also used nested (modal alerts) with a predicate.
    void run();
    void runUntil(const std::function<bool()>& done);
    // A thread's own loop: runs until `stop()`, and over a manual clock waits
    // for a post, a wake or a stop instead of returning once nothing is due
    // (a test moves the clock, then wakes the loop).
    void runUntilStopped();
    void stop();
    void wake();
    // Real clock: the loop waits through `wait` instead of sleeping on its own
    // (none: its own again). The caller keeps it alive while installed; once
    // this returns with none, `wait` is called no more.
    void setIdleWait(IdleWait* wait);

    // Shared ticks: a repeating timer of at least `sharedTickMinimum` fires on
    // the multiples of its interval on the uptime clock, so that polls of one
    // period (or of multiples of it) wake the loop once between them instead
    // of once each. The first fire keeps its delay; the second may come up to
    // one interval later than its period, and each keeps its period after it. On by default over a real clock, off over
    // a manual one so that tests see exact deadlines unless they ask.
    static constexpr Duration sharedTickMinimum = std::chrono::milliseconds(100);
    void setSharedTicks(bool on);
    bool sharedTicks() const;

    bool hasPendingWork() const;
    std::optional<Duration> nextDeadline() const; // uptime of the earliest timer

    // The loop running on this thread, if any.
    static RunLoop* current();
    // The application's main loop (set by whoever builds it).
    static RunLoop& main();
    static RunLoop* mainIfAny();
    // Also records the calling thread as the main thread.
    static void setMain(RunLoop* loop);
    static bool isMainThread();

    // Coroutine frames of launched tasks; the loop destroys those still
    // suspended when it goes away, so nothing they hold leaks.
    void registerRootTask(std::coroutine_handle<> h);
    void unregisterRootTask(std::coroutine_handle<> h);

private:
    friend class Timer;
    struct TimerState {
        std::function<void()> fn;
        Duration interval {};
        bool repeats = false;
        std::atomic<bool> valid {true};
    };
    struct Entry {
        Duration deadline;
        uint64_t seq;
        std::shared_ptr<TimerState> timer;
        bool operator>(const Entry& o) const { return deadline != o.deadline ? deadline > o.deadline : seq > o.seq; }
    };
    std::shared_ptr<TimerState> schedule(Duration delay, Duration interval, bool repeats, std::function<void()> fn);
    // With the lock held: wakes the loop where it waits.
    void wakeLocked();
    void scheduleEntry(Duration deadline, std::shared_ptr<TimerState> timer);
    // The deadline a repeating timer takes: `deadline` itself, or with shared
    // ticks the first multiple of its interval at or after it.
    Duration tickFor(Duration deadline, const TimerState& timer) const;
    // Runs one posted item, else the earliest timer due by both now and `dueBy`.
    bool runOne(Duration dueBy = Duration::max());
    void runLoop(const std::function<bool()>& done, bool waitInVirtualTime);

    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_timers;
    uint64_t m_seq = 0;
    int m_stopRequests = 0;
    std::atomic<bool> m_sharedTicks;
    IdleWait* m_idleWait = nullptr;
    bool m_inIdleWait = false; // the loop is inside m_idleWait->wait
    std::unordered_set<void*> m_rootTasks;
};

// A one-shot or repeating timer on a run loop. Owning the Timer is owning the
// schedule: destroying or invalidating it stops further fires, so a timer whose
// owner is gone does nothing.
class Timer {
public:
    Timer() = default;
    ~Timer() { invalidate(); }
    Timer(Timer&& other) noexcept = default;
    Timer& operator=(Timer&& other) noexcept
    {
        if (this != &other) {
            invalidate();
            m_state = std::move(other.m_state);
        }
        return *this;
    }

    // Tolerance is accepted for fidelity; virtual time fires exactly on time.
    static Timer
    schedule(RunLoop& loop, Duration interval, bool repeats, std::function<void()> fn, Duration tolerance = {});
    // A repeating timer whose first fire comes after `firstDelay` (zero: at once).
    static Timer scheduleRepeating(RunLoop& loop, Duration firstDelay, Duration interval, std::function<void()> fn);

    void invalidate();
    bool isValid() const { return m_state && m_state->valid.load(); }

private:
    std::shared_ptr<RunLoop::TimerState> m_state;
};

} // namespace irvo::base
