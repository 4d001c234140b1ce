#pragma once

#include "base/RunLoop.h"

#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace irvo::base {

// Shared by a launched task and everything it awaits. Main-loop only.
class CancelState {
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        auto handlers = std::move(m_handlers);
        for (auto& [id, fn] : handlers)
            fn();
    }
    uint64_t onCancel(std::function<void()> fn)
    {
        m_handlers.emplace_back(++m_nextId, std::move(fn));
        return m_nextId;
    }
    void removeHandler(uint64_t id)
    {
        std::erase_if(m_handlers, [id](auto& h) { return h.first == id; });
    }
    // Drops every handler without running it (the task's frame is going away).
    void forget() { m_handlers.clear(); }

    bool finished = false;

private:
    bool m_cancelled = false;
    uint64_t m_nextId = 0;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_handlers;
};

namespace detail {
    struct PromiseBase {
        RunLoop* loop = nullptr;
        std::shared_ptr<CancelState> cancel;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
            {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept { }
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { error = std::current_exception(); }
    };

    template <class T> struct ValuePromise : PromiseBase {
        std::optional<T> value;
        template <class U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
        T take()
        {
            if (error)
                std::rethrow_exception(error);
            return std::move(*value);
        }
    };
    template <> struct ValuePromise<void> : PromiseBase {
        void return_void() { }
        void take()
        {
            if (error)
                std::rethrow_exception(error);
        }
    };
}

// A coroutine on the main loop, started lazily: either awaited by another task
// (it shares that task's loop and cancellation) or handed to `launch`.
// Sleeps observe cancellation by returning early; whether the steps go on is
// the caller's choice.
template <class T = void> class [[nodiscard]] Task {
public:
    struct promise_type : detail::ValuePromise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h)
        : m_handle(h)
    {
    }
    Task(Task&& o) noexcept
        : m_handle(std::exchange(o.m_handle, {}))
    {
    }
    Task& operator=(Task&& o) noexcept
    {
        if (this != &o) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Task()
    {
        if (m_handle)
            m_handle.destroy();
    }

    bool await_ready() const noexcept { return false; }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent)
    {
        auto& p = m_handle.promise();
        p.loop = parent.promise().loop;
        p.cancel = parent.promise().cancel;
        p.continuation = parent;
        return m_handle;
    }
    T await_resume() { return m_handle.promise().take(); }

    Handle handle() const { return m_handle; }

private:
    Handle m_handle;
};

// Names a launched task: cancel it, ask whether it finished. Dropping the handle
// does not cancel the task.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<CancelState> state)
        : m_state(std::move(state))
    {
    }
    void cancel()
    {
        if (m_state)
            m_state->cancel();
    }
    bool isCancelled() const { return m_state && m_state->isCancelled(); }
    bool isFinished() const { return !m_state || m_state->finished; }
    explicit operator bool() const { return m_state != nullptr; }

private:
    std::shared_ptr<CancelState> m_state;
};

namespace detail {
    struct Detached {
        struct promise_type : PromiseBase {
            Detached get_return_object() { return Detached {std::coroutine_handle<promise_type>::from_promise(*this)}; }
            void return_void()
            {
                cancel->finished = true;
                loop->unregisterRootTask(std::coroutine_handle<promise_type>::from_promise(*this));
            }
            std::suspend_never final_suspend() noexcept { return {}; }
            void unhandled_exception() { std::terminate(); }
        };
        std::coroutine_handle<promise_type> handle;
    };

    inline Detached runDetached(Task<void> task) { co_await std::move(task); }

    // The running task's promise, reachable by any awaiter.
    template <class P> PromiseBase& promiseOf(std::coroutine_handle<P> h) { return h.promise(); }
}

// Starts `task` on `loop` at the loop's next turn.
inline TaskHandle launch(RunLoop& loop, Task<void> task)
{
    auto detached = detail::runDetached(std::move(task));
    auto& p = detached.handle.promise();
    p.loop = &loop;
    p.cancel = std::make_shared<CancelState>();
    TaskHandle handle(p.cancel);
    loop.registerRootTask(detached.handle);
    std::weak_ptr<CancelState> alive = p.cancel;
    loop.post([h = detached.handle, alive] {
        if (!alive.expired())
            h.resume();
    });
    return handle;
}

// Sleeps for `d` on the task's loop. Returns true when the full time passed,
// false when the task was (or is) cancelled: a cancelled sleep ends at once.
struct SleepFor {
    struct State {
        bool resumed = false;
        bool cancelled = false;
        uint64_t handlerId = 0;
        std::shared_ptr<WorkItem> wake;
    };
    Duration duration;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h)
    {
        auto& p = detail::promiseOf(h);
        auto cancelState = p.cancel;
        RunLoop* loop = p.loop;
        auto st = state;
        if (cancelState->isCancelled()) {
            st->cancelled = true;
            loop->post([h] { h.resume(); });
            return;
        }
        std::weak_ptr<State> weak = st;
        st->wake = WorkItem::make([h, weak, cancelState] {
            auto st = weak.lock();
            if (!st || std::exchange(st->resumed, true))
                return;
            cancelState->removeHandler(st->handlerId);
            h.resume();
        });
        st->handlerId = cancelState->onCancel([h, st, loop] {
            st->cancelled = true;
            st->wake->cancel();
            loop->post([h, st] {
                if (!std::exchange(st->resumed, true))
                    h.resume();
            });
        });
        loop->postAfter(duration, st->wake);
    }
    bool await_resume() const noexcept { return !state->cancelled; }
};

inline SleepFor sleepFor(Duration d) { return SleepFor {d}; }

// `co_await isCancelled()`: whether the running task has been cancelled.
struct IsCancelled {
    bool value = false;
    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> h)
    {
        value = detail::promiseOf(h).cancel->isCancelled();
        return false;
    }
    bool await_resume() const noexcept { return value; }
};
inline IsCancelled isCancelled() { return {}; }

// Awaits a callback-based operation: `start` receives a completion that may be
// called from any thread; the task resumes on its loop exactly once, with the
// first value delivered. Later calls are ignored.
template <class T> struct AwaitCallback {
    std::function<void(std::function<void(T)>)> start;
    std::optional<T> result;

    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h)
    {
        RunLoop* loop = detail::promiseOf(h).loop;
        auto done = std::make_shared<std::atomic<bool>>(false);
        start([this, h, loop, done](T value) {
            if (done->exchange(true))
                return;
            loop->post([this, h, value = std::move(value)]() mutable {
                result.emplace(std::move(value));
                h.resume();
            });
        });
    }
    T await_resume() { return std::move(*result); }
};

template <class T> AwaitCallback<T> awaitCallback(std::function<void(std::function<void(T)>)> start)
{
    return AwaitCallback<T> {std::move(start), {}};
}

namespace detail {
    // A coroutine lambda's frame points at the lambda, not at a copy of its
    // captures: the task keeps its own copy of the lambda while it runs.
    inline Task<void> runOwning(std::function<Task<void>()> make) { co_await make(); }
}

// Keeps at most one task keyed by an id, as a view's `task(id:)` does: a new id
// cancels the running task and starts another; the same id leaves it alone.
// Destroying the slot cancels its task. The task owns a copy of `make`, so
// the caller's may go away while the task still runs.
template <class Id> class TaskSlot {
public:
    ~TaskSlot() { cancel(); }
    void restart(RunLoop& loop, const Id& id, const std::function<Task<void>()>& make)
    {
        if (m_id && *m_id == id && m_handle)
            return;
        cancel();
        m_id = id;
        m_handle = launch(loop, detail::runOwning(make));
    }
    void cancel()
    {
        m_handle.cancel();
        m_handle = {};
        m_id.reset();
    }
    const TaskHandle& handle() const { return m_handle; }

private:
    std::optional<Id> m_id;
    TaskHandle m_handle;
};

} // namespace irvo::base
