#pragma once

#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace irvo::ui {

class Window;

// An event monitor (NSEvent's global and local monitors), removed when
// destroyed. A global monitor sees the mouse events that go to other apps (and
// their keys, with the Accessibility permission) and cannot change them; a
// local one sees the events for the app's own windows first and returns the
// event to pass on, changed or not, or none to keep it. Handlers run on the
// main loop. Masks are built with `platform::eventMaskBit`.
class EventMonitor {
public:
    static std::unique_ptr<EventMonitor>
    global(platform::Platform& platform, uint64_t eventMask, std::function<void(const platform::Event&)> handler);
    static std::unique_ptr<EventMonitor> local(
        platform::Platform& platform, uint64_t eventMask,
        std::function<std::optional<platform::Event>(const platform::Event&)> handler);
    ~EventMonitor();
    EventMonitor(const EventMonitor&) = delete;
    EventMonitor& operator=(const EventMonitor&) = delete;

    // The app's window a mouse event is for (NSEvent.window); none for another
    // app's window or the desktop.
    static Window* window(platform::Platform& platform, const platform::Event& event);

private:
    EventMonitor(platform::Platform& platform, uint64_t token);
    platform::Platform& m_platform;
    uint64_t m_token;
};

// Media time (CACurrentMediaTime): seconds of uptime, as animations count them.
double mediaTime(platform::Platform& platform);

// A display link: calls back once per frame (60 per second) on the main loop
// with the media time, until invalidated or destroyed. It runs on virtual time
// in tests like any timer.
class DisplayLink {
public:
    DisplayLink(
        platform::Platform& platform, std::function<void(double timestamp)> callback, double framesPerSecond = 60);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void invalidate();
    bool isValid() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace irvo::ui
