/*
 * Runs closures in order on a thread of its own: `async` appends under the mutex and signals, and
 * `worker` pops each closure and runs it with the lock released. `sync` blocks on a promise that
 * its queued closure fulfils.
 */
#include "base/SerialQueue.h"

#include "base/ThreadName.h"

#include <cassert>
#include <future>

namespace irvo::base {

namespace {
    thread_local const std::string* t_label = nullptr;
}

SerialQueue::SerialQueue(std::string label, QualityOfService qos)
    : m_label(std::move(label))
    , m_qos(qos)
    , m_thread(namedThread(m_label, [this] { worker(); }))
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(fn));
    }
    m_cv.notify_one();
}

void SerialQueue::sync(const std::function<void()>& fn)
{
    assert(!isCurrent() && "sync on a serial queue from its own thread deadlocks");
    std::promise<void> done;
    async([&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

std::string SerialQueue::currentLabel() { return t_label ? *t_label : std::string(); }

void SerialQueue::worker()
{
    t_label = &m_label;
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // The queue is empty here only when stopping, so queued work drains before the thread
            // ends.
            if (m_work.empty())
                return;
            fn = std::move(m_work.front());
            m_work.pop_front();
        }
        // Runs unlocked, so fn may call async.
        fn();
    }
}

} // namespace irvo::base
