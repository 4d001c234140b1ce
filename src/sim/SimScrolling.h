#pragma once

#include "platform/EventSystem.h"
#include "platform/Multitouch.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo::sim {

class SimDistributedNotifications;
class SimEventSystem;
class SimMultitouch;
class SimWindowServer;

// Scrolling on the simulated Mac: wheel steps of a classic mouse, two-finger
// gestures on the built-in trackpad (finger frames first, then continuous
// scroll events with their phases and momentum), the system's natural
// scrolling setting with its notification, and what the simulated apps'
// windows received. Main thread.
class SimScrolling {
public:
    static constexpr const char* naturalKey = "com.apple.swipescrolldirection";
    static constexpr const char* naturalChanged = "SwipeScrollDirectionDidChangeNotification";
    static constexpr const char* trackpadSwipeKey = "AppleEnableSwipeNavigateWithScrolls";
    static constexpr const char* mouseSwipeKey = "AppleEnableMouseSwipeNavigateWithScrolls";
    static constexpr int pointsPerLine = 10; // what the system reports for one wheel line

    SimScrolling(
        SimEventSystem& events, SimMultitouch& multitouch, SimWindowServer& windows, base::Defaults& global,
        SimDistributedNotifications& notifications);

    // One wheel step of `lines` (a classic wheel: not continuous).
    static platform::Event wheelEvent(double lines, double horizontalLines = 0);
    // One continuous event of a trackpad gesture; deltas in points.
    static platform::Event gestureEvent(int64_t phase, int64_t momentum, int64_t dx, int64_t dy);
    // A two-finger gesture moving (dx, dy) points in `steps` changes: began,
    // the changes, ended, then two momentum events.
    static std::vector<platform::Event> gestureEvents(int64_t dx, int64_t dy, int steps);

    // Hardware input at `at` (else where the pointer is).
    void wheel(double lines, double horizontalLines = 0, std::optional<platform::Point> at = std::nullopt);
    // Two fingers rest on the built-in trackpad, move, and lift; false
    // without a built-in trackpad.
    bool trackpadSwipe(int64_t dx, int64_t dy, int steps, std::optional<platform::Point> at = std::nullopt);

    // The system's natural scrolling, as the Trackpad settings change it.
    void setSystemNatural(bool natural);

    // What reached the windows of simulated apps.
    struct Received {
        uint32_t window = 0;
        int64_t dy = 0, dx = 0; // point deltas
        bool continuous = false;
        bool operator==(const Received&) const = default;
    };
    void receive(const platform::Event& event);
    std::vector<Received> received() const;
    // Sum of the vertical point deltas a window received.
    int64_t scrolledY(uint32_t window) const;
    void clear();

private:
    SimEventSystem& m_events;
    SimMultitouch& m_multitouch;
    SimWindowServer& m_windows;
    base::Defaults& m_global;
    SimDistributedNotifications& m_notifications;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

} // namespace irvo::sim
