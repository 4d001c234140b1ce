#pragma once

#include "base/RunLoop.h"
#include "input/NavigationPerformer.h"
#include "input/PointerPreferences.h"
#include "platform/EventSystem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace irvo::base {
class Clock;
}

namespace irvo {

class MultitouchMonitor;

// The event fields that carry one axis of a scroll event. Line and point
// deltas are integers; the fixed-point delta and the two extra deltas doubles.
struct ScrollAxis {
    int lineField;
    int pointField;
    int fixedField;
    int extraField1;
    int extraField2;

    static const ScrollAxis vertical;
    static const ScrollAxis horizontal;
};

// What the scroll tap on its own thread shares with the pointer controller.
// The controller writes the flags, step, time constant and actions; the tap
// thread writes the status and the last source. Each such field is a relaxed
// atomic: none depends on another being updated at the same moment. The
// fields below "tap thread only" are never touched elsewhere while a thread
// runs.
struct ScrollTapState {
    ScrollTapState(platform::EventSystem& events, base::Clock& clock, MultitouchMonitor* multitouch);
    ~ScrollTapState();
    ScrollTapState(const ScrollTapState&) = delete;
    ScrollTapState& operator=(const ScrollTapState&) = delete;

    enum TapStatus : int { notStarted = 0, running = 1, failed = 2 };
    enum Source : int { none = 0, trackpad = 1, mouse = 2 };

    platform::EventSystem& events;
    base::Clock& clock;
    MultitouchMonitor* const multitouch; // fingers on a trackpad; none: every gesture is a mouse's

    std::atomic<bool> invertTrackpadVertical {false};
    std::atomic<bool> invertTrackpadHorizontal {false};
    std::atomic<bool> invertMouseVertical {false};
    std::atomic<bool> invertMouseHorizontal {false};
    std::atomic<bool> navigateTrackpad {false};
    std::atomic<bool> navigateMouse {false};
    std::atomic<bool> systemNatural {true};
    // Installed once, before a thread first starts; called on the tap thread.
    std::function<void(NavigationDirection)> onNavigate;
    std::function<void(ButtonAction)> onButton;
    std::atomic<bool> smoothScrolling {false};
    std::atomic<double> scrollStep {48.0}; // pixels per wheel line
    std::atomic<double> scrollTau {0.15}; // seconds
    std::atomic<ButtonAction> middleAction {ButtonAction::system};
    std::atomic<ButtonAction> backAction {ButtonAction::system};
    std::atomic<ButtonAction> forwardAction {ButtonAction::system};
    std::atomic<int> tapStatus {notStarted};
    std::atomic<int> lastSource {none};

    // Tap thread only.
    platform::EventTap* tap = nullptr;
    base::RunLoop* loop = nullptr; // the loop the glide's timer runs on
    bool gestureIsTrackpad = false;
    double swipeX = 0, swipeY = 0;
    bool swipeFired = false;
    double pendingX = 0, pendingY = 0, carryX = 0, carryY = 0;
    double lastTick = 0; // uptime in seconds
    std::optional<base::Timer> smoothTimer;

    static constexpr int64_t marker = 0x4952564F; // 'IRVO': the app's own events
    // A gesture starts as a trackpad's when a trackpad frame with fingers is
    // younger than this.
    static constexpr double trackpadFrameAge = 0.25;
    // A swipe navigates once its horizontal travel passes this many points
    // and `swipeDominance` times its vertical travel.
    static constexpr double swipeDistance = 80;
    static constexpr double swipeDominance = 2.5;
};

// The scroll tap's callback: passes the event (possibly changed in place) or
// swallows it (none). Allocates nothing on the common paths.
std::optional<platform::Event>
scrollTapCallback(ScrollTapState* state, platform::EventType type, platform::Event& event);

// Negates every present field of the axis.
void invert(const ScrollAxis& axis, platform::Event& event);

} // namespace irvo
