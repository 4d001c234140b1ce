/*
 * Builds synthetic scroll events, feeds them into the simulated event system, and records which
 * scroll events land in other apps' windows. A wheel step becomes one non-continuous event. A
 * trackpad swipe first delivers a two-finger frame to the multitouch simulator, then injects the
 * phased sequence from gestureEvents, sending an empty frame when momentum begins. receive is the
 * inbound side: it stores point deltas per window under a mutex that received, scrolledY and clear
 * also take.
 */
#include "sim/SimScrolling.h"

#include "base/Defaults.h"
#include "sim/SimEventSystem.h"
#include "sim/SimMultitouch.h"
#include "sim/SimSystemServices.h"
#include "sim/SimWindowServer.h"

#include <cmath>

namespace irvo::sim {

using platform::Event;
using platform::EventType;
namespace Field = platform::EventField;

SimScrolling::SimScrolling(
    SimEventSystem& events, SimMultitouch& multitouch, SimWindowServer& windows, base::Defaults& global,
    SimDistributedNotifications& notifications)
    : m_events(events)
    , m_multitouch(multitouch)
    , m_windows(windows)
    , m_global(global)
    , m_notifications(notifications)
{
}

// Each axis is written three ways: whole lines rounded by lround, the exact fractional lines, and
// points at pointsPerLine per line. For example, 1.5 lines gives 2, 1.5 and 15.
Event SimScrolling::wheelEvent(double lines, double horizontalLines)
{
    Event e;
    e.type = EventType::scrollWheel;
    e.setIntegerField(Field::scrollWheelEventIsContinuous, 0);
    e.setIntegerField(Field::scrollWheelEventDeltaAxis1, std::lround(lines));
    e.setIntegerField(Field::scrollWheelEventDeltaAxis2, std::lround(horizontalLines));
    e.setDoubleField(Field::scrollWheelEventFixedPtDeltaAxis1, lines);
    e.setDoubleField(Field::scrollWheelEventFixedPtDeltaAxis2, horizontalLines);
    e.setIntegerField(Field::scrollWheelEventPointDeltaAxis1, std::lround(lines * pointsPerLine));
    e.setIntegerField(Field::scrollWheelEventPointDeltaAxis2, std::lround(horizontalLines * pointsPerLine));
    return e;
}

// Deltas arrive in points, and the line delta comes from integer division, so a 25-point move
// reports 2 lines and any move under 10 points reports 0. Axis1 carries the vertical delta.
Event SimScrolling::gestureEvent(int64_t phase, int64_t momentum, int64_t dx, int64_t dy)
{
    Event e;
    e.type = EventType::scrollWheel;
    e.setIntegerField(Field::scrollWheelEventIsContinuous, 1);
    e.setIntegerField(Field::scrollWheelEventScrollPhase, phase);
    e.setIntegerField(Field::scrollWheelEventMomentumPhase, momentum);
    e.setIntegerField(Field::scrollWheelEventDeltaAxis1, dy / pointsPerLine);
    e.setIntegerField(Field::scrollWheelEventDeltaAxis2, dx / pointsPerLine);
    e.setIntegerField(Field::scrollWheelEventPointDeltaAxis1, dy);
    e.setIntegerField(Field::scrollWheelEventPointDeltaAxis2, dx);
    e.setDoubleField(Field::scrollWheelEventFixedPtDeltaAxis1, double(dy));
    e.setDoubleField(Field::scrollWheelEventFixedPtDeltaAxis2, double(dx));
    e.setDoubleField(176, double(dy));
    e.setDoubleField(178, double(dy));
    e.setDoubleField(175, double(dx));
    e.setDoubleField(177, double(dx));
    return e;
}

// A steps value below 1 is treated as 1. The sequence is a begin event (phase 1), `steps` change
// events (phase 2), an end event (phase 4), a momentum start (1) and a momentum end (3).
std::vector<Event> SimScrolling::gestureEvents(int64_t dx, int64_t dy, int steps)
{
    steps = std::max(steps, 1);
    std::vector<Event> events {gestureEvent(1, 0, 0, 0)};
    int64_t doneX = 0, doneY = 0;
    for (int i = 1; i <= steps; ++i) {
        // Each change is the difference between cumulative targets, so rounding never drifts. For
        // example, dx 10 over 3 steps gives cumulative 3, 6, 10 and changes 3, 3, 4, which sum
        // exactly to dx.
        const int64_t x = dx * i / steps, y = dy * i / steps;
        events.push_back(gestureEvent(2, 0, x - doneX, y - doneY));
        doneX = x;
        doneY = y;
    }
    events.push_back(gestureEvent(4, 0, 0, 0));
    // The glide after the fingers lift.
    events.push_back(gestureEvent(0, 1, dx / (2 * steps), dy / (2 * steps)));
    events.push_back(gestureEvent(0, 3, 0, 0));
    return events;
}

void SimScrolling::wheel(double lines, double horizontalLines, std::optional<platform::Point> at)
{
    Event e = wheelEvent(lines, horizontalLines);
    e.location = at ? *at : m_events.pointerLocation();
    m_events.inject(std::move(e));
}

bool SimScrolling::trackpadSwipe(int64_t dx, int64_t dy, int steps, std::optional<platform::Point> at)
{
    auto trackpad = m_multitouch.builtInTrackpad();
    if (!trackpad)
        return false;
    const SimMultitouch::Frame two {{0.45f, 0.5f}, {0.55f, 0.5f}};
    m_multitouch.deliver(trackpad, {two});
    for (Event& e : gestureEvents(dx, dy, steps)) {
        const bool momentum = e.integerField(Field::scrollWheelEventMomentumPhase) != 0;
        if (momentum && e.integerField(Field::scrollWheelEventMomentumPhase) == 1)
            m_multitouch.deliver(trackpad, {{}}); // the fingers have lifted
        e.location = at ? *at : m_events.pointerLocation();
        m_events.inject(std::move(e));
    }
    return true;
}

void SimScrolling::setSystemNatural(bool natural)
{
    m_global.set(naturalKey, base::Value(natural));
    m_notifications.post(naturalChanged);
}

void SimScrolling::receive(const Event& event)
{
    if (event.type != EventType::scrollWheel)
        return;
    // Events over no window, or over a window the window server reports as its own, are not
    // recorded.
    auto window = m_windows.windowAt(event.location);
    if (!window || m_windows.isOwn(*window))
        return;
    std::lock_guard lock(m_mutex);
    m_received.push_back(
        {*window, event.integerField(Field::scrollWheelEventPointDeltaAxis1),
         event.integerField(Field::scrollWheelEventPointDeltaAxis2),
         event.integerField(Field::scrollWheelEventIsContinuous) != 0});
}

std::vector<SimScrolling::Received> SimScrolling::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

int64_t SimScrolling::scrolledY(uint32_t window) const
{
    int64_t sum = 0;
    for (const auto& r : received())
        if (r.window == window)
            sum += r.dy;
    return sum;
}

void SimScrolling::clear()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

} // namespace irvo::sim
