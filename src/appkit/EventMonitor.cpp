/*
 * Wraps window-server event monitors in owning handles, finds the app window under the mouse for
 * an event, and drives per-frame callbacks from a repeating main-loop timer. Each monitor keeps
 * the token the window server returned and hands it back in its destructor, so the monitor lasts
 * as long as its handle, and the platform must outlive it.
 */
#include "appkit/EventMonitor.h"

#include "appkit/AppKit.h"
#include "appkit/Window.h"
#include "base/RunLoop.h"

namespace irvo::ui {

EventMonitor::EventMonitor(platform::Platform& platform, uint64_t token)
    : m_platform(platform)
    , m_token(token)
{
}

EventMonitor::~EventMonitor() { m_platform.windowServer.removeMonitor(m_token); }

std::unique_ptr<EventMonitor>
EventMonitor::global(platform::Platform& platform, uint64_t mask, std::function<void(const platform::Event&)> handler)
{
    return std::unique_ptr<EventMonitor>(
        new EventMonitor(platform, platform.windowServer.addGlobalMonitor(mask, std::move(handler))));
}

std::unique_ptr<EventMonitor> EventMonitor::local(
    platform::Platform& platform, uint64_t mask,
    std::function<std::optional<platform::Event>(const platform::Event&)> handler)
{
    return std::unique_ptr<EventMonitor>(
        new EventMonitor(platform, platform.windowServer.addLocalMonitor(mask, std::move(handler))));
}

// The event carries the number of the window under the pointer, where 0 means none. Otherwise the
// app's windows are searched in order, and a number that belongs to none of them also gives null.
Window* EventMonitor::window(platform::Platform& platform, const platform::Event& event)
{
    const auto number = uint32_t(event.integerField(platform::EventField::mouseEventWindowUnderMousePointer));
    if (!number)
        return nullptr;
    for (Window* w : appkit::state(platform)->windows)
        if (w->windowNumber() == number)
            return w;
    return nullptr;
}

double mediaTime(platform::Platform& platform) { return base::toSeconds(platform.clock.uptime()); }

struct DisplayLink::Impl {
    base::Timer timer;
};

// The timer repeats every 1 / framesPerSecond seconds, with the rate clamped to at least 1: 60
// gives about 16.7 ms, and 0 or less gives one second. Each tick hands the callback the platform's
// uptime in seconds. The platform is held by pointer, so it must outlive the timer.
DisplayLink::DisplayLink(platform::Platform& platform, std::function<void(double)> callback, double framesPerSecond)
    : m_impl(std::make_unique<Impl>())
{
    auto* p = &platform;
    m_impl->timer = base::Timer::schedule(
        platform.mainLoop, base::seconds(1.0 / std::max(1.0, framesPerSecond)), true,
        [p, callback = std::move(callback)] { callback(mediaTime(*p)); });
}

DisplayLink::~DisplayLink() = default;

void DisplayLink::invalidate() { m_impl->timer.invalidate(); }
bool DisplayLink::isValid() const { return m_impl->timer.isValid(); }

} // namespace irvo::ui
