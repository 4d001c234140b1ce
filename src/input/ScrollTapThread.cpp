/*
 * Runs the scroll event tap on a thread of its own. main builds a run loop on the shared state's
 * clock and creates a head-inserted session tap for scroll-wheel and other-button events. It
 * publishes the tap and the loop into the state, then runs until stop posts a stop into that loop.
 * stop and main meet under m_lock, so a stop that comes before the loop is published makes main
 * skip the run.
 */
#include "input/ScrollTapThread.h"

#include "base/RunLoop.h"
#include "base/ThreadName.h"
#include "input/ScrollTapState.h"
#include "input/SmoothScrolling.h"

namespace irvo {

namespace scroll_tap_thread_detail {
    std::atomic<int> g_live {0};
    thread_local bool t_isTapThread = false;

    constexpr uint64_t tapMask = platform::eventMaskBit(platform::EventType::scrollWheel)
        | platform::eventMaskBit(platform::EventType::otherMouseDown)
        | platform::eventMaskBit(platform::EventType::otherMouseUp);
}

ScrollTapThread::ScrollTapThread(std::shared_ptr<ScrollTapState> state)
    : m_state(std::move(state))
{
}

ScrollTapThread::~ScrollTapThread()
{
    // Joining must come before the members are destroyed, because main uses m_lock and m_loop
    // until it returns.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void ScrollTapThread::start()
{
    if (m_thread.joinable())
        return;
    m_thread = base::namedThread("scroll.tap", [this] { main(); });
}

void ScrollTapThread::stop()
{
    std::lock_guard lock(m_lock);
    m_stopRequested = true;
    // The lock stays held while posting. main clears m_loop under the same lock only after the
    // loop returns, so the loop object is still alive here.
    if (base::RunLoop* loop = m_loop) {
        loop->post([loop] { loop->stop(); });
        loop->wake();
    }
}

base::RunLoop* ScrollTapThread::loop()
{
    std::lock_guard lock(m_lock);
    return m_loop;
}

std::string ScrollTapThread::currentName() { return scroll_tap_thread_detail::t_isTapThread ? name : ""; }

int ScrollTapThread::liveThreads() { return scroll_tap_thread_detail::g_live.load(); }

void ScrollTapThread::main()
{
    using namespace scroll_tap_thread_detail;
    ++g_live;
    t_isTapThread = true;
    ScrollTapState& state = *m_state;
    base::RunLoop loop(state.clock);
    // The tap receives the state as its context without holding it; this
    // thread holds it until it ends.
    auto tap = state.events.createTap(
        platform::TapLocation::session, platform::TapPlacement::headInsert, platform::TapOptions::defaultTap, tapMask,
        [target = &state](platform::EventType type, platform::Event& event) {
            return scrollTapCallback(target, type, event);
        });
    if (!tap) {
        state.tapStatus.store(ScrollTapState::failed);
        --g_live;
        return;
    }
    state.tap = tap.get();
    state.loop = &loop;
    state.tapStatus.store(ScrollTapState::running);
    bool run = false;
    {
        std::lock_guard lock(m_lock);
        // If a stop came first, run stays false, and the tap is torn down without ever being
        // enabled.
        if (!m_stopRequested) {
            m_loop = &loop;
            run = true;
        }
    }
    if (run) {
        tap->addToRunLoop(loop);
        tap->setEnabled(true);
        loop.runUntilStopped();
        std::lock_guard lock(m_lock);
        m_loop = nullptr;
    }
    tap->setEnabled(false);
    tap.reset();
    state.tap = nullptr;
    SmoothScrolling::abandon(state);
    // Events handed to the tap just before it went still get their answer.
    loop.runUntilIdle();
    state.loop = nullptr;
    --g_live;
}

} // namespace irvo
