#pragma once

#include "base/SerialQueue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace irvo::base {
class RunLoop;
}

namespace irvo {

struct ScrollTapState;

// The thread "app.irvo.scroll-tap": its own run loop with the scroll event
// tap and the smooth-scrolling timer. A stop may come at any moment, even
// before the thread has published its loop: the request is kept under a lock
// that the thread checks when it publishes, so a thread stopped that early
// ends at once instead of running on with its tap. Destroying the object
// stops the thread and waits for it to end.
class ScrollTapThread {
public:
    static constexpr const char* name = "app.irvo.scroll-tap";
    static constexpr base::QualityOfService qos = base::QualityOfService::userInteractive;

    explicit ScrollTapThread(std::shared_ptr<ScrollTapState> state);
    ~ScrollTapThread();
    ScrollTapThread(const ScrollTapThread&) = delete;
    ScrollTapThread& operator=(const ScrollTapThread&) = delete;

    void start();
    // Any thread; returns at once.
    void stop();

    // The thread's loop once published (and until it ends); for tests that
    // move a manual clock and wake it.
    base::RunLoop* loop();
    // The name of the scroll-tap thread running this code, else empty.
    static std::string currentName();
    // Threads inside their run (all instances), for tests.
    static int liveThreads();

private:
    void main();

    std::shared_ptr<ScrollTapState> m_state;
    std::mutex m_lock; // guards the two below
    bool m_stopRequested = false;
    base::RunLoop* m_loop = nullptr;
    std::thread m_thread;
};

} // namespace irvo
