/*
 * The event-tap callback runs on the tap's own thread and uses `ScrollTapState`, whose relaxed
 * flags the controller writes. When the system disables the tap, the callback re-enables it.
 * Events marked as the app's own pass untouched. Buttons 2 to 4 map to their configured actions.
 * For each scroll event, the callback decides whether it came from a trackpad or a mouse, tracks
 * horizontal navigation swipes and inverts axes according to that device's flags. With smooth
 * scrolling on, a discrete wheel event is turned into pending pixels for the SmoothScrolling glide
 * and swallowed.
 */
#include "input/ScrollTapState.h"

#include "base/Clock.h"
#include "input/MultitouchMonitor.h"
#include "input/SmoothScrolling.h"

#include <cmath>

namespace irvo {

using platform::Event;
using platform::EventType;
namespace EventField = platform::EventField;

// Axis1 fields carry vertical motion and Axis2 fields horizontal. The last two entries are further
// double fields, given by raw number, that `invert` also negates.
const ScrollAxis ScrollAxis::vertical {
    EventField::scrollWheelEventDeltaAxis1, EventField::scrollWheelEventPointDeltaAxis1,
    EventField::scrollWheelEventFixedPtDeltaAxis1, 176, 178};
const ScrollAxis ScrollAxis::horizontal {
    EventField::scrollWheelEventDeltaAxis2, EventField::scrollWheelEventPointDeltaAxis2,
    EventField::scrollWheelEventFixedPtDeltaAxis2, 175, 177};

ScrollTapState::ScrollTapState(platform::EventSystem& events, base::Clock& clock, MultitouchMonitor* multitouch)
    : events(events)
    , clock(clock)
    , multitouch(multitouch)
{
}

ScrollTapState::~ScrollTapState() = default;

namespace scroll_tap_detail {

    // Relaxed order is enough because each shared flag is read on its own.
    constexpr auto relaxed = std::memory_order_relaxed;

    // Scroll phases, as field 99 carries them.
    constexpr int64_t phaseNone = 0, phaseBegan = 1, phaseChanged = 2, phaseMayBegin = 128;

    // Moves the event into the result, so the caller's event is left moved-from.
    std::optional<Event> pass(Event& event) { return std::optional<Event>(std::move(event)); }

    // Present fields only: an absent one reads 0 either way, and writing it
    // would allocate on the tap's hot path.
    void negateInteger(Event& event, int field)
    {
        if (auto it = event.integerFields.find(field); it != event.integerFields.end())
            it->second = -it->second;
    }
    void negateDouble(Event& event, int field)
    {
        if (auto it = event.doubleFields.find(field); it != event.doubleFields.end())
            it->second = -it->second;
    }

    bool trackpadFingersNow(const ScrollTapState& state)
    {
        // Without a multitouch monitor, every gesture counts as a mouse's. Otherwise a gesture is
        // a trackpad's only when fingers are down and the latest frame is under 0.25 s old.
        // Example: frame at 10.0 s, now 10.3 s, so 0.3 is not below 0.25 and the gesture counts as
        // a mouse's.
        if (!state.multitouch)
            return false;
        const double now = base::toSeconds(state.clock.uptime());
        return state.multitouch->trackpadFingers.load(relaxed) > 0
            && now - state.multitouch->trackpadTime.load(relaxed) < ScrollTapState::trackpadFrameAge;
    }

    void trackNavigationSwipe(ScrollTapState& state, const Event& event, int64_t phase)
    {
        // A new gesture clears the travel and the fired flag. Any other non-Changed phase clears
        // only the travel, so a gesture fires at most once.
        if (phase == phaseBegan || phase == phaseMayBegin) {
            state.swipeX = state.swipeY = 0;
            state.swipeFired = false;
            return;
        }
        if (phase != phaseChanged) {
            state.swipeX = state.swipeY = 0;
            return;
        }
        state.swipeX += double(event.integerField(EventField::scrollWheelEventPointDeltaAxis2));
        state.swipeY += double(event.integerField(EventField::scrollWheelEventPointDeltaAxis1));
        // Example: x 90, y 30. 90 exceeds 80 and exceeds 2.5 × 30 = 75, so the swipe fires
        // forward. The deltas are read before inversion, so the direction follows raw motion.
        if (state.swipeFired || std::abs(state.swipeX) <= ScrollTapState::swipeDistance
            || std::abs(state.swipeX) <= ScrollTapState::swipeDominance * std::abs(state.swipeY))
            return;
        state.swipeFired = true;
        const auto direction = state.swipeX > 0 ? NavigationDirection::forward : NavigationDirection::back;
        if (state.onNavigate)
            state.onNavigate(direction);
    }

    std::optional<Event> button(ScrollTapState& state, EventType type, Event& event)
    {
        ButtonAction action;
        switch (event.integerField(EventField::mouseEventButtonNumber)) {
        case 2:
            action = state.middleAction.load(relaxed);
            break;
        case 3:
            action = state.backAction.load(relaxed);
            break;
        case 4:
            action = state.forwardAction.load(relaxed);
            break;
        default:
            return pass(event);
        }
        // Both the down and the up of a mapped button are swallowed, but the action runs only on
        // the down. Apps never see half a click.
        if (action == ButtonAction::system)
            return pass(event);
        if (type == EventType::otherMouseDown && state.onButton)
            state.onButton(action);
        return std::nullopt;
    }

} // namespace scroll_tap_detail

void invert(const ScrollAxis& axis, Event& event)
{
    using namespace scroll_tap_detail;
    negateInteger(event, axis.lineField);
    negateInteger(event, axis.pointField);
    negateDouble(event, axis.fixedField);
    negateDouble(event, axis.extraField1);
    negateDouble(event, axis.extraField2);
}

std::optional<Event> scrollTapCallback(ScrollTapState* state, EventType type, Event& event)
{
    using namespace scroll_tap_detail;
    // A null state passes every event unchanged.
    if (!state)
        return pass(event);
    // The system disables a tap that is too slow or blocked by user input. The tap re-enables
    // itself so scrolling changes keep working.
    if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
        if (state->tap)
            state->tap->setEnabled(true);
        return pass(event);
    }
    // Events carrying the app's marker were posted by the app, for example during the glide. They
    // pass unchanged so they are not inverted or smoothed a second time.
    if (event.integerField(EventField::eventSourceUserData) == ScrollTapState::marker)
        return pass(event);
    if (type == EventType::otherMouseDown || type == EventType::otherMouseUp)
        return button(*state, type, event);
    if (type != EventType::scrollWheel)
        return pass(event);

    const bool continuous = event.integerField(EventField::scrollWheelEventIsContinuous) != 0;
    const int64_t phase = event.integerField(EventField::scrollWheelEventScrollPhase);
    const int64_t momentum = event.integerField(EventField::scrollWheelEventMomentumPhase);
    bool trackpad = false;
    // A discrete wheel event is always a mouse's. During a gesture's later phases or its momentum,
    // the choice made when the gesture started is kept. Only a gesture's start consults the
    // fingers.
    if (!continuous)
        trackpad = false;
    else if (momentum != 0 || (phase != phaseNone && phase != phaseBegan && phase != phaseMayBegin))
        trackpad = state->gestureIsTrackpad;
    else
        trackpad = state->gestureIsTrackpad = trackpadFingersNow(*state);
    state->lastSource.store(trackpad ? ScrollTapState::trackpad : ScrollTapState::mouse, relaxed);

    // Swipe tracking sees only continuous, non-momentum events, and only when navigation is
    // enabled for that device.
    if (continuous && momentum == 0 && (trackpad ? state->navigateTrackpad : state->navigateMouse).load(relaxed))
        trackNavigationSwipe(*state, event, phase);

    if ((trackpad ? state->invertTrackpadVertical : state->invertMouseVertical).load(relaxed))
        invert(ScrollAxis::vertical, event);
    if ((trackpad ? state->invertTrackpadHorizontal : state->invertMouseHorizontal).load(relaxed))
        invert(ScrollAxis::horizontal, event);

    // Continuous events already move smoothly, so only discrete wheel events are smoothed.
    if (continuous || !state->smoothScrolling.load(relaxed))
        return pass(event);
    const double step = state->scrollStep.load(relaxed);
    // Example: a fixed delta of 1.0 with step 48 adds 48 pixels to `pendingY`. The glide then
    // spends the pending pixels and the original event is swallowed.
    state->pendingY += event.doubleField(EventField::scrollWheelEventFixedPtDeltaAxis1) * step;
    state->pendingX += event.doubleField(EventField::scrollWheelEventFixedPtDeltaAxis2) * step;
    SmoothScrolling::start(*state);
    return std::nullopt;
}

} // namespace irvo
