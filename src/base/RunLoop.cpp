/*
 * A run loop that first runs posted closures in order, then any timers whose deadline the clock
 * has reached. A timer is a shared `TimerState` held both by its heap entry and by its `Timer`
 * handle. Invalidating a timer clears its `valid` flag, and stale entries are dropped lazily
 * whenever they reach the top of the heap. While a loop runs, it is marked current for its thread
 * through a scope guard, and one loop can be registered as the main one. A manual clock moves only
 * through `advance`, which stops at each timer deadline on the way. When idle, the loop sleeps on
 * its condition variable or on an installed `IdleWait` until a post, a new timer, `stop` or
 * `wake`.
 */
#include "base/RunLoop.h"
#include "base/Task.h"

#include <cassert>
#include <optional>
#include <thread>

namespace irvo::base {

namespace {
    // Set only while `runUntilIdle` or `runLoop` is on the stack. `CurrentScope` restores the
    // previous value, so a nested run leaves the outer loop current when it returns.
    thread_local RunLoop* t_current = nullptr;
    std::atomic<RunLoop*> g_main {nullptr};
    std::atomic<std::thread::id> g_mainThread {};

    struct CurrentScope {
        RunLoop* saved;
        explicit CurrentScope(RunLoop* loop)
            : saved(t_current)
        {
            t_current = loop;
        }
        ~CurrentScope() { t_current = saved; }
    };
}

// Shared ticks start on for a real clock and off for a manual one.
RunLoop::RunLoop(Clock& clock)
    : m_clock(clock)
    , m_sharedTicks(!clock.isManual())
{
}

void RunLoop::setSharedTicks(bool on) { m_sharedTicks.store(on); }

bool RunLoop::sharedTicks() const { return m_sharedTicks.load(); }

// Rounds a repeating timer's deadline up to a multiple of its interval, so that timers with the
// same interval fire together. Example: interval 16 and deadline 40 give (40+15)/16 = 3 ticks, so
// the deadline becomes 48. For a negative t, division truncates toward zero, which also rounds up.
Duration RunLoop::tickFor(Duration deadline, const TimerState& timer) const
{
    if (!timer.repeats || timer.interval < sharedTickMinimum || !m_sharedTicks.load())
        return deadline;
    const auto grid = timer.interval.count();
    const auto t = deadline.count();
    const auto ticks = t >= 0 ? (t + grid - 1) / grid : t / grid;
    return Duration(ticks * grid);
}

RunLoop::~RunLoop()
{
    // The set is moved out first, so the loop below never walks a member that changes while it
    // runs.
    auto roots = std::move(m_rootTasks);
    for (void* address : roots) {
        auto h = std::coroutine_handle<detail::Detached::promise_type>::from_address(address);
        h.promise().cancel->forget();
        h.destroy();
    }
    RunLoop* self = this;
    // Clears the main pointer only if it still points at this loop.
    g_main.compare_exchange_strong(self, nullptr);
}

void RunLoop::post(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(fn));
    wakeLocked();
}

void RunLoop::wakeLocked()
{
    m_wake.notify_all();
    // Under the lock, so that `setIdleWait(nullptr)` never returns while a
    // wake is still on its way into the wait it installed.
    if (m_inIdleWait && m_idleWait)
        m_idleWait->wake();
}

void RunLoop::post(std::shared_ptr<WorkItem> item)
{
    post([item = std::move(item)] { item->perform(); });
}

void RunLoop::postAfter(Duration delay, std::function<void()> fn) { schedule(delay, {}, false, std::move(fn)); }

void RunLoop::postAfter(Duration delay, std::shared_ptr<WorkItem> item)
{
    schedule(delay, {}, false, [item = std::move(item)] { item->perform(); });
}

std::shared_ptr<RunLoop::TimerState>
RunLoop::schedule(Duration delay, Duration interval, bool repeats, std::function<void()> fn)
{
    auto state = std::make_shared<TimerState>();
    state->fn = std::move(fn);
    // A zero interval would keep a repeating timer due forever in virtual time.
    state->interval = std::max(interval, Duration(std::chrono::milliseconds(1)));
    state->repeats = repeats;
    // A negative delay is treated as zero.
    const Duration deadline = m_clock.uptime() + std::max(delay, Duration::zero());
    // The first fire keeps its delay; the ticks after it fall on the shared grid.
    scheduleEntry(deadline, state);
    return state;
}

void RunLoop::scheduleEntry(Duration deadline, std::shared_ptr<TimerState> timer)
{
    std::lock_guard lock(m_mutex);
    m_timers.push(Entry {deadline, m_seq++, std::move(timer)});
    wakeLocked();
}

// Returns false only when there was nothing to run: no posted closure, and no valid timer due by
// both the clock and `dueBy`.
bool RunLoop::runOne(Duration dueBy)
{
    std::function<void()> fn;
    std::shared_ptr<TimerState> timer;
    Duration deadline {};
    {
        std::lock_guard lock(m_mutex);
        if (!m_posted.empty()) {
            fn = std::move(m_posted.front());
            m_posted.pop_front();
        } else {
            while (!m_timers.empty() && !m_timers.top().timer->valid.load())
                m_timers.pop();
            if (m_timers.empty() || m_timers.top().deadline > std::min(m_clock.uptime(), dueBy))
                return false;
            timer = m_timers.top().timer;
            deadline = m_timers.top().deadline;
            m_timers.pop();
        }
    }
    if (fn) {
        fn();
        return true;
    }
    // The timer was invalidated between the pop and here. This still counts as work, so a caller's
    // loop keeps going.
    if (!timer->valid.load())
        return true;
    // The next fire is counted from the previous deadline, so lateness does not build up, but it
    // is never earlier than now. Example: deadline 100, interval 16 and now 130 give 130, which
    // moves to 144 on a 16 grid. Rescheduling before the callback lets an `invalidate` inside the
    // callback cancel the next fire.
    if (timer->repeats)
        scheduleEntry(tickFor(std::max(deadline + timer->interval, m_clock.uptime()), *timer), timer);
    else
        timer->valid.store(false);
    // Copy: the callback may invalidate the timer and drop its own closure.
    auto callback = timer->fn;
    if (callback)
        callback();
    return true;
}

size_t RunLoop::runUntilIdle()
{
    CurrentScope scope(this);
    // Only what is due now: a repeating timer whose work takes longer than its
    // interval is due again at once, and would otherwise never let this return.
    const Duration dueBy = m_clock.uptime();
    size_t count = 0;
    while (runOne(dueBy))
        ++count;
    return count;
}

// Moves the manual clock to each deadline up to the target in turn, so every timer runs with the
// uptime equal to its own deadline. Timers that callbacks schedule inside the window run as well.
// Example: at 0, advancing by 50 with timers at 10 and 30 runs them at 10 and 30, then leaves the
// clock at 50.
void RunLoop::advance(Duration d)
{
    auto* manual = dynamic_cast<ManualClock*>(&m_clock);
    assert(manual && "advance needs a manual clock");
    if (!manual)
        return;
    const Duration target = manual->uptime() + d;
    runUntilIdle();
    for (;;) {
        auto next = nextDeadline();
        if (!next || *next > target)
            break;
        manual->setUptime(*next);
        runUntilIdle();
    }
    manual->setUptime(target);
    runUntilIdle();
}

std::optional<Duration> RunLoop::nextDeadline() const
{
    std::lock_guard lock(m_mutex);
    // A priority queue cannot be walked, so a copy is popped instead. This method is const, so the
    // real heap is left alone.
    auto copy = m_timers;
    while (!copy.empty() && !copy.top().timer->valid.load())
        copy.pop();
    if (copy.empty())
        return std::nullopt;
    return copy.top().deadline;
}

bool RunLoop::hasPendingWork() const
{
    std::lock_guard lock(m_mutex);
    // Invalidated timers still waiting in the heap count as pending here.
    return !m_posted.empty() || !m_timers.empty();
}

void RunLoop::run()
{
    runUntil([] { return false; });
}

void RunLoop::runUntil(const std::function<bool()>& done) { runLoop(done, false); }

void RunLoop::runUntilStopped()
{
    runLoop([] { return false; }, true);
}

// With a manual clock and nothing due, the loop returns, unless `waitInVirtualTime` is true; then
// it sleeps until a post, `stop` or `wake`.
void RunLoop::runLoop(const std::function<bool()>& done, bool waitInVirtualTime)
{
    CurrentScope scope(this);
    // A stop is honoured between items, not only once idle: animation frames
    // slower than their interval keep a timer always due.
    auto stopRequested = [this] {
        std::lock_guard lock(m_mutex);
        if (m_stopRequests == 0)
            return false;
        --m_stopRequests;
        return true;
    };
    for (;;) {
        while (runOne()) {
            if (done() || stopRequested())
                return;
        }
        if (done())
            return;
        std::unique_lock lock(m_mutex);
        if (m_stopRequests > 0) {
            --m_stopRequests;
            return;
        }
        // A closure posted while the last batch ran: go around again without sleeping.
        if (!m_posted.empty())
            continue;
        while (!m_timers.empty() && !m_timers.top().timer->valid.load())
            m_timers.pop();
        if (m_clock.isManual()) {
            // Nothing will ever become due by itself in virtual time.
            if (m_timers.empty() || m_timers.top().deadline > m_clock.uptime()) {
                if (!waitInVirtualTime)
                    return;
                m_wake.wait(lock);
            }
            continue;
        }
        // No timeout means there is no timer, so the wait has no end. A zero timeout skips the
        // condition-variable wait and loops again at once.
        std::optional<Duration> timeout;
        if (!m_timers.empty())
            timeout = std::max(m_timers.top().deadline - m_clock.uptime(), Duration::zero());
        if (m_idleWait) {
            IdleWait* wait = m_idleWait;
            // Set under the lock so that `wakeLocked` knows to forward its wake. The lock is
            // released for the wait itself so that `post` can take it.
            m_inIdleWait = true;
            lock.unlock();
            wait->wait(timeout);
            lock.lock();
            m_inIdleWait = false;
        } else if (!timeout) {
            m_wake.wait(lock);
        } else if (*timeout > Duration::zero()) {
            m_wake.wait_for(lock, *timeout);
        }
    }
}

void RunLoop::stop()
{
    std::lock_guard lock(m_mutex);
    // Requests are counted: each one ends one pass of `runLoop`, after at most one more item. A
    // stop made before the loop runs is honoured when it next runs.
    ++m_stopRequests;
    wakeLocked();
}

void RunLoop::wake()
{
    std::lock_guard lock(m_mutex);
    wakeLocked();
}

void RunLoop::setIdleWait(IdleWait* wait)
{
    std::lock_guard lock(m_mutex);
    m_idleWait = wait;
}

RunLoop* RunLoop::current() { return t_current; }

RunLoop& RunLoop::main()
{
    RunLoop* loop = g_main.load();
    assert(loop && "no main run loop");
    return *loop;
}

RunLoop* RunLoop::mainIfAny() { return g_main.load(); }

void RunLoop::setMain(RunLoop* loop)
{
    g_main.store(loop);
    // The calling thread becomes the one `isMainThread` compares against.
    g_mainThread.store(std::this_thread::get_id());
}

bool RunLoop::isMainThread() { return std::this_thread::get_id() == g_mainThread.load(); }

void RunLoop::registerRootTask(std::coroutine_handle<> h) { m_rootTasks.insert(h.address()); }

void RunLoop::unregisterRootTask(std::coroutine_handle<> h) { m_rootTasks.erase(h.address()); }

Timer Timer::schedule(RunLoop& loop, Duration interval, bool repeats, std::function<void()> fn, Duration)
{
    Timer timer;
    timer.m_state = loop.schedule(interval, interval, repeats, std::move(fn));
    return timer;
}

Timer Timer::scheduleRepeating(RunLoop& loop, Duration firstDelay, Duration interval, std::function<void()> fn)
{
    Timer timer;
    timer.m_state = loop.schedule(firstDelay, interval, true, std::move(fn));
    return timer;
}

void Timer::invalidate()
{
    if (m_state) {
        m_state->valid.store(false);
        // Drops the closure and everything it captured now. The heap entry is discarded later,
        // when it reaches the top of the heap.
        m_state->fn = nullptr;
        m_state.reset();
    }
}

} // namespace irvo::base
