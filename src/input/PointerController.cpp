/*
 * Holds the user's scroll and pointer choices, stores them as JSON and turns them into the atomics
 * of the state shared with the scroll tap thread. Every setter and every system change ends in
 * apply. apply derives the inversion and navigation flags, takes over or gives back the system's
 * swipe-between-pages keys, and sets up three-finger tap and pointer acceleration. It also starts
 * or stops the tap thread and its status timer. The timer copies the tap's status and last device
 * into properties and rescans devices every few ticks, while shutdown gives back what was changed
 * in the system.
 */
#include "input/PointerController.h"

#include "app/Localization.h"
#include "app/StoredJson.h"
#include "app/SyntheticEvent.h"
#include "base/Defaults.h"
#include "controls/VolumeHUD.h"
#include "input/MultitouchMonitor.h"
#include "input/ScrollTapState.h"
#include "input/ScrollTapThread.h"
#include "platform/DistributedNotifications.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Privacy.h"

namespace irvo {

namespace pointer_controller_detail {
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr double pixelsPerLine = 48;

    // A system Boolean; missing or of another kind reads as `absent`.
    bool systemBool(const base::Defaults& domain, const std::string& key, bool absent)
    {
        auto value = domain.object(key);
        const bool* b = value ? value->as<bool>() : nullptr;
        // A stored value of another kind, such as a number, reads as absent rather than being
        // converted.
        return b ? *b : absent;
    }
}

const char* PointerController::swipeKey(PointingDevice device)
{
    return device == PointingDevice::trackpad ? "AppleEnableSwipeNavigateWithScrolls"
                                              : "AppleEnableMouseSwipeNavigateWithScrolls";
}

PointerController::PointerController(platform::Platform& platform)
    : m_platform(platform)
    , m_global(platform.preferences.domain(platform::Preferences::globalDomain))
    , m_storedScroll(std::make_unique<StoredJson>(platform.defaults, scrollPreferencesKey, "irvo"))
    , m_storedPointer(std::make_unique<StoredJson>(platform.defaults, pointerPreferencesKey, "irvo"))
    , m_multitouch(MultitouchMonitor::shared())
    , m_acceleration(platform)
{
    // Read here so the apply at the end measures the stored choices against current system values.
    systemNatural.set(readSystemNatural());
    isTrusted.set(platform.privacy.isProcessTrusted());
    m_state = std::make_shared<ScrollTapState>(platform.events, platform.clock, m_multitouch);
    // When load gives nothing, the empty map and default preferences are used.
    preferences.set(m_storedScroll->load(decodeScrollMap).value_or(ScrollMap {}));
    pointer.set(m_storedPointer->load(decodePointerPreferences).value_or(PointerPreferences {}));

    base::RunLoop* main = &platform.mainLoop;
    platform::Platform* mac = &platform;
    // The callbacks capture the run loop and platform rather than this, and post their work to the
    // main loop, because the state they live in is shared with the tap thread.
    m_state->onButton = [main, mac](ButtonAction action) { main->post([mac, action] { perform(*mac, action); }); };
    if (m_multitouch)
        m_multitouch->setOnMiddleClick(
            [mac] { SyntheticEvent::postMouseButton(mac->events, static_cast<int64_t>(MouseButton::middle)); });
    m_state->onNavigate = [main](NavigationDirection direction) {
        // perform may be called from any thread and returns at once; only the heads-up display
        // with a forward or backward chevron is posted to the main loop.
        NavigationPerformer::perform(*main, direction);
        main->post([direction] {
            const bool forward = direction == NavigationDirection::forward;
            VolumeHUD::shared().show(
                std::nullopt, forward ? "chevron.forward.circle.fill" : "chevron.backward.circle.fill",
                forward ? Lc("İleri", "fare") : L("Geri"), std::nullopt, 1.0f, false);
        });
    };
    // The subscription dies with the controller, so the callback never
    // outlives it.
    m_naturalObserver = platform.distributedNotifications.observe(naturalScrollingChanged, [this] { refreshSystem(); });
    // Pushes the loaded choices into the tap state and starts the thread if any of them needs it.
    apply();
}

PointerController::~PointerController() { stopThread(); }

bool PointerController::readSystemNatural()
{
    return pointer_controller_detail::systemBool(m_global, naturalScrollingKey, true);
}

void PointerController::refreshSystem()
{
    systemNatural.set(readSystemNatural());
    isTrusted.set(m_platform.privacy.isProcessTrusted());
    apply();
}

bool PointerController::verticalNatural(PointingDevice device) const
{
    const auto& map = preferences.get();
    auto it = map.find(std::string(rawValue(device)));
    // A device without an entry, or with that direction unset, follows the system's natural
    // scrolling.
    if (it != map.end() && it->second.verticalNatural)
        return *it->second.verticalNatural;
    return systemNatural.get();
}

bool PointerController::horizontalNatural(PointingDevice device) const
{
    const auto& map = preferences.get();
    auto it = map.find(std::string(rawValue(device)));
    if (it != map.end() && it->second.horizontalNatural)
        return *it->second.horizontalNatural;
    return systemNatural.get();
}

void PointerController::setVerticalNatural(bool natural, PointingDevice device)
{
    update(device, [natural](ScrollPreferences& entry) { entry.verticalNatural = natural; });
}

void PointerController::setHorizontalNatural(bool natural, PointingDevice device)
{
    update(device, [natural](ScrollPreferences& entry) { entry.horizontalNatural = natural; });
}

void PointerController::resetToSystem(PointingDevice device)
{
    update(device, [](ScrollPreferences& entry) { entry = {}; });
}

void PointerController::update(PointingDevice device, const std::function<void(ScrollPreferences&)>& change)
{
    ScrollMap map = preferences.peek();
    const std::string key(rawValue(device));
    ScrollPreferences entry = map.contains(key) ? map[key] : ScrollPreferences {};
    change(entry);
    // An entry left with both directions unset is removed, so resetToSystem erases the device's
    // key from the map and from the stored JSON.
    if (!entry.verticalNatural && !entry.horizontalNatural)
        map.erase(key);
    else
        map[key] = entry;
    preferences.set(map);
    m_storedScroll->save(encode(map));
    apply();
}

void PointerController::updatePointer(const std::function<void(PointerPreferences&)>& change)
{
    PointerPreferences copy = pointer.peek();
    change(copy);
    // An equal record causes no save and no apply, so assigning the current record through
    // setPointer costs nothing.
    if (copy == pointer.peek())
        return;
    pointer.set(copy);
    m_storedPointer->save(encode(copy));
    apply();
}

void PointerController::setPointer(const PointerPreferences& record)
{
    updatePointer([&record](PointerPreferences& p) { p = record; });
}

void PointerController::setAction(ButtonAction action, MouseButton button)
{
    // Buttons are keyed by their number as a decimal string, the same key
    // PointerPreferences::action looks up.
    const std::string key = std::to_string(static_cast<int64_t>(button));
    updatePointer([&](PointerPreferences& p) {
        if (action == ButtonAction::system)
            p.buttons.erase(key);
        else
            p.buttons[key] = action;
    });
}

std::map<std::string, bool> PointerController::savedSwipeNavigation() const
{
    std::map<std::string, bool> saved;
    if (auto dictionary = m_platform.defaults.dictionary(savedSwipeNavigationKey))
        for (const auto& [key, value] : *dictionary)
            if (const bool* b = value.as<bool>())
                saved[key] = *b;
    return saved;
}

void PointerController::apply()
{
    using namespace pointer_controller_detail;
    const bool natural = systemNatural.peek();
    const bool trusted = isTrusted.peek();
    const PointerPreferences& record = pointer.peek();
    ScrollTapState& state = *m_state;

    // Inversion is wanted where the device's choice differs from the system. With natural
    // scrolling on and the mouse set to false, invertMouse is true.
    const bool invertTrackpad = verticalNatural(PointingDevice::trackpad) != natural;
    const bool invertMouse = verticalNatural(PointingDevice::mouse) != natural;
    state.invertTrackpadVertical.store(invertTrackpad, relaxed);
    state.invertMouseVertical.store(invertMouse, relaxed);
    // Horizontal inversion always stays off; a differing horizontal choice is handled by the swipe
    // takeover below instead.
    state.invertTrackpadHorizontal.store(false, relaxed);
    state.invertMouseHorizontal.store(false, relaxed);

    // The swipe takeover: the system's own swipe-between-pages is turned off
    // for a device whose direction the app decides, and given back (the
    // value it had) when it no longer does.
    auto saved = savedSwipeNavigation();
    bool navigate[2] = {false, false};
    for (PointingDevice device : allPointingDevices) {
        const std::string key = swipeKey(device);
        const bool takenOver = trusted && horizontalNatural(device) != natural;
        bool& flag = navigate[device == PointingDevice::trackpad ? 0 : 1];
        if (takenOver) {
            // The first takeover records the system's value (on when absent) so it can be given
            // back. Later applies keep that first value even though the key now reads false.
            if (!saved.contains(key))
                saved[key] = systemBool(m_global, key, true);
            // Written and synchronized only while the key is still on, so repeated applies leave
            // the global domain alone.
            if (systemBool(m_global, key, true)) {
                m_global.set(key, base::Value(false));
                m_platform.preferences.synchronize(platform::Preferences::globalDomain);
            }
            // The tap navigates for this device only if the system's swipe was on before the
            // takeover. With the key absent, saved is true and the flag becomes true.
            flag = saved[key];
        } else if (auto it = saved.find(key); it != saved.end()) {
            // No longer taken over, because the choice matches the system again or trust was lost:
            // the recorded value is written back and forgotten.
            m_global.set(key, base::Value(it->second));
            m_platform.preferences.synchronize(platform::Preferences::globalDomain);
            saved.erase(it);
        }
    }
    base::Dictionary stored;
    for (const auto& [key, value] : saved)
        stored[key] = base::Value(value);
    // The recorded values are stored on every apply, even as an empty dictionary, so shutdown and
    // the next launch's first apply can give them back.
    m_platform.defaults.set(savedSwipeNavigationKey, base::Value(std::move(stored)));
    state.navigateTrackpad.store(navigate[0], relaxed);
    state.navigateMouse.store(navigate[1], relaxed);

    state.systemNatural.store(natural, relaxed);
    state.smoothScrolling.store(record.smoothScrolling, relaxed);
    // scrollSpeed 1 gives a 48-pixel step; smoothness 0 gives a tau of 0.05 and smoothness 1 gives
    // 0.25.
    state.scrollStep.store(record.scrollSpeed * pixelsPerLine, relaxed);
    state.scrollTau.store(record.scrollSmoothness * 0.2 + 0.05, relaxed);
    state.middleAction.store(record.action(MouseButton::middle), relaxed);
    state.backAction.store(record.action(MouseButton::back), relaxed);
    state.forwardAction.store(record.action(MouseButton::forward), relaxed);
    bool remapped = false;
    for (MouseButton button : allMouseButtons)
        remapped = remapped || record.action(button) != ButtonAction::system;

    if (m_multitouch) {
        // Three-finger tap clicks only while trusted, but the devices are scanned whenever the
        // option is chosen.
        m_multitouch->middleClickEnabled.store(trusted && record.trackpadMiddleClick, relaxed);
        if (record.trackpadMiddleClick)
            m_multitouch->scan();
    }
    m_acceleration.apply(record.disableAcceleration, record.pointerSpeed);

    // The thread runs only while trusted and some choice needs the tap; while it already runs,
    // nothing is restarted.
    const bool needed
        = (invertTrackpad || invertMouse || navigate[0] || navigate[1] || remapped || record.smoothScrolling)
        && trusted;
    if (needed && !m_thread) {
        if (m_multitouch)
            m_multitouch->scan();
        // Reset before the thread starts, so the first status tick does not read a status left by
        // an earlier thread.
        state.tapStatus.store(ScrollTapState::notStarted);
        m_thread = std::make_unique<ScrollTapThread>(m_state);
        m_thread->start();
        m_statusTicks = 0;
        m_statusTimer
            = base::Timer::schedule(m_platform.mainLoop, base::seconds(statusInterval), true, [this] { statusTick(); });
    } else if (!needed) {
        stopThread();
        m_statusTimer.invalidate();
        // Cleared with the thread, so a failure shown earlier does not outlive it.
        tapFailed.set(false);
    }
    isActive.set(m_thread != nullptr);
}

void PointerController::stopThread()
{
    if (!m_thread)
        return;
    m_thread->stop();
    m_thread.reset(); // waits for the thread to end
}

void PointerController::statusTick()
{
    const int status = m_state->tapStatus.load();
    // Statuses other than failed and running, such as notStarted, leave tapFailed as it was.
    if (status == ScrollTapState::failed)
        tapFailed.set(true);
    else if (status == ScrollTapState::running)
        tapFailed.set(false);
    const int source = m_state->lastSource.load(pointer_controller_detail::relaxed);
    lastDetected.set(
        source == ScrollTapState::trackpad    ? std::optional(PointingDevice::trackpad)
            : source == ScrollTapState::mouse ? std::optional(PointingDevice::mouse)
                                              : std::nullopt);
    // With a 1 s interval and 5 ticks, devices are rescanned and acceleration rewritten about
    // every 5 s, which reaches mice plugged in since. refresh itself does nothing unless
    // acceleration is disabled.
    if (++m_statusTicks % devicesEveryTicks == 0) {
        if (m_multitouch)
            m_multitouch->scan();
        m_acceleration.refresh();
    }
}

void PointerController::requestAccessibility()
{
    // Passing true asks for the system's prompt; the poll below picks up a grant given later.
    isTrusted.set(m_platform.privacy.isProcessTrustedWithOptions(true));
    m_trustTimer = base::Timer::schedule(m_platform.mainLoop, base::seconds(trustPollInterval), true, [this] {
        if (!m_platform.privacy.isProcessTrusted())
            return;
        // The timer stops itself on the first trusted poll, and then everything is applied again
        // with the new trust.
        m_trustTimer.invalidate();
        refreshSystem();
    });
}

void PointerController::shutdown()
{
    stopThread();
    isActive.set(false);
    m_acceleration.restore();
    // Each key still held by the takeover gets its recorded value back. The record is then removed
    // so the next launch does not restore it again.
    for (const auto& [key, value] : savedSwipeNavigation()) {
        m_global.set(key, base::Value(value));
        m_platform.preferences.synchronize(platform::Preferences::globalDomain);
    }
    m_platform.defaults.remove(savedSwipeNavigationKey);
}

} // namespace irvo
