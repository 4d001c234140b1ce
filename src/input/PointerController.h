#pragma once

#include "base/Observation.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "input/PointerAcceleration.h"
#include "input/PointerPreferences.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace irvo::base {
class Defaults;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

class MultitouchMonitor;
class ScrollTapThread;
class StoredJson;
struct ScrollTapState;

// The model behind everything the app does to mice and trackpads: the user's
// scroll and pointer choices, the system settings they are measured against,
// the scroll tap's thread (run only while some choice needs it and the app
// is trusted), the mouse-button actions the tap reports, the takeover of the
// system's swipe-between-pages where the user chose the other direction,
// three-finger tap and pointer acceleration. What it changes in the system
// it gives back in `shutdown`. Main loop only.
class PointerController {
public:
    static constexpr const char* scrollPreferencesKey = "scrollPreferences";
    static constexpr const char* pointerPreferencesKey = "pointerPreferences";
    static constexpr const char* savedSwipeNavigationKey = "savedSwipeNavigation";
    static constexpr const char* naturalScrollingKey = "com.apple.swipescrolldirection";
    static constexpr const char* naturalScrollingChanged = "SwipeScrollDirectionDidChangeNotification";
    static constexpr double trustPollInterval = 1.5; // seconds
    static constexpr double statusInterval = 1.0;
    static constexpr int devicesEveryTicks = 5; // status ticks between device scans
    // The system's swipe-between-pages key of each kind of device.
    static const char* swipeKey(PointingDevice device);

    explicit PointerController(platform::Platform& platform);
    ~PointerController();
    PointerController(const PointerController&) = delete;
    PointerController& operator=(const PointerController&) = delete;

    base::Property<bool> systemNatural;
    base::Property<ScrollMap> preferences;
    base::Property<PointerPreferences> pointer;
    base::Property<bool> isTrusted;
    base::Property<bool> isActive; // the scroll tap's thread exists
    base::Property<bool> tapFailed;
    base::Property<std::optional<PointingDevice>> lastDetected;

    // Reads the system's natural scrolling and the trust again, then applies.
    void refreshSystem();
    // Stops the tap, gives back acceleration and the swipe keys (at quit).
    void shutdown();

    bool verticalNatural(PointingDevice device) const;
    bool horizontalNatural(PointingDevice device) const;
    void setVerticalNatural(bool natural, PointingDevice device);
    void setHorizontalNatural(bool natural, PointingDevice device);
    // Both directions of the device follow the system again.
    void resetToSystem(PointingDevice device);
    // Changes a copy of `pointer`; a copy equal to it saves and applies nothing.
    void updatePointer(const std::function<void(PointerPreferences&)>& change);
    // Assigning the whole record, as the remote settings do: the same rule.
    void setPointer(const PointerPreferences& record);
    // `system` removes the button's entry.
    void setAction(ButtonAction action, MouseButton button);
    // Asks for trust with the system's prompt, then checks again every 1.5 s
    // until it is granted.
    void requestAccessibility();

    // For tests: the state shared with the tap, and the running thread.
    ScrollTapState& tapState() { return *m_state; }
    ScrollTapThread* tapThread() { return m_thread.get(); }
    PointerAcceleration& acceleration() { return m_acceleration; }
    bool hasStatusTimer() const { return m_statusTimer.isValid(); }
    bool hasTrustTimer() const { return m_trustTimer.isValid(); }

private:
    void apply();
    void update(PointingDevice device, const std::function<void(ScrollPreferences&)>& change);
    bool readSystemNatural();
    std::map<std::string, bool> savedSwipeNavigation() const;
    void statusTick();
    void stopThread();

    platform::Platform& m_platform;
    base::Defaults& m_global;
    std::unique_ptr<StoredJson> m_storedScroll;
    std::unique_ptr<StoredJson> m_storedPointer;
    MultitouchMonitor* m_multitouch;
    std::shared_ptr<ScrollTapState> m_state;
    std::unique_ptr<ScrollTapThread> m_thread;
    base::Timer m_trustTimer;
    base::Timer m_statusTimer;
    int m_statusTicks = 0;
    PointerAcceleration m_acceleration;
    base::Subscription m_naturalObserver;
};

} // namespace irvo
