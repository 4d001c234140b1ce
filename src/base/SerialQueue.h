#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace irvo::base {

enum class QualityOfService { userInteractive, userInitiated, defaultQoS, utility, background };

// A serial queue with a worker thread of its own. Work runs in order, one item
// at a time. Destroying the queue finishes what was queued, then joins.
// `sync` must not be called from the queue's own thread.
class SerialQueue {
public:
    SerialQueue(std::string label, QualityOfService qos = QualityOfService::defaultQoS);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    QualityOfService qos() const { return m_qos; }

    void async(std::function<void()> fn);
    void sync(const std::function<void()>& fn);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The label of the queue running on this thread, or empty.
    static std::string currentLabel();

private:
    void worker();

    std::string m_label;
    QualityOfService m_qos;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace irvo::base
