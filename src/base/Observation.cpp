/*
 * Tracks which Observables a piece of code reads. A tracker installs itself as the thread's
 * current one and restores the previous tracker when destroyed, so trackers nest like a stack.
 * Reads register with whichever tracker is current. A token subscribes to every recorded
 * Observable, and withObservationTracking posts the callback to a run loop.
 */
#include "base/Observation.h"

#include "base/RunLoop.h"

#include <algorithm>

namespace irvo::base {

namespace {
    thread_local ObservationTracker* t_tracker = nullptr;
}

void Observable::recordRead() const
{
    if (auto* tracker = t_tracker) {
        // The linear search removes duplicates, so the token subscribes to each Observable only
        // once.
        if (std::find(tracker->m_reads.begin(), tracker->m_reads.end(), this) == tracker->m_reads.end())
            tracker->m_reads.push_back(this);
    }
}

ObservationTracker::ObservationTracker()
    : m_previous(t_tracker)
{
    t_tracker = this;
}

ObservationTracker::~ObservationTracker() { t_tracker = m_previous; }

bool ObservationTracker::didRead(const Observable& o) const
{
    return std::find(m_reads.begin(), m_reads.end(), &o) != m_reads.end();
}

ObservationTracker* ObservationTracker::current() { return t_tracker; }

ObservationToken::ObservationToken(const std::vector<const Observable*>& reads, std::function<void()> onChange)
    : m_fired(std::make_shared<bool>(false))
{
    auto shared = std::make_shared<std::function<void()>>(std::move(onChange));
    for (const Observable* o : reads) {
        m_subs.push_back(o->didChange().connect([fired = m_fired, shared] {
            // The shared flag lets only the first change across all subscriptions run the
            // callback; any later change returns early.
            if (std::exchange(*fired, true))
                return;
            (*shared)();
        }));
    }
}

ObservationToken
withObservationTracking(RunLoop& loop, const std::function<void()>& body, std::function<void()> onChange)
{
    ObservationTracker tracker;
    body();
    // The loop is captured by reference, so it must outlive the token.
    return ObservationToken(tracker.reads(), [&loop, onChange = std::move(onChange)] { loop.post(onChange); });
}

} // namespace irvo::base
