/*
 * Simulates the window server's input path: events are queued, run through the event taps in
 * order, then recorded and handed to a delivery sink. Hardware input enters through inject at the
 * HID level, after the hot-key filter. The app's post needs the process to be trusted, enters at
 * the location it names and is recorded in the posted list first. enqueue makes whichever thread
 * finds the queue idle the single drainer, runTaps orders the live taps, and call runs each tap on
 * its own run loop, waiting at most a second. Shared records sit under one mutex, which is never
 * held while a tap or the sink runs.
 */
#include "sim/SimEventSystem.h"

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "sim/KeyCharacters.h"
#include "sim/SimPrivacy.h"

#include <algorithm>
#include <future>

namespace irvo::sim {

using namespace irvo::platform;

// Shared between the system's list and the EventTap handle given to the caller. The handle only
// flags `removed` when destroyed, and the next createTap erases flagged entries. `seq` is creation
// order; it orders taps that share a location and placement.
struct SimEventSystem::TapState {
    TapLocation location;
    TapPlacement placement;
    TapOptions options;
    uint64_t mask;
    TapCallback callback;
    uint64_t seq;
    // Atomic because the handle and the draining thread touch these from different threads. A tap
    // with no loop is skipped by runTaps, so it sees nothing until addToRunLoop is called.
    std::atomic<base::RunLoop*> loop {nullptr};
    std::atomic<bool> enabled {true};
    std::atomic<bool> removed {false};
};

namespace {
    class SimTap final : public EventTap {
    public:
        explicit SimTap(std::shared_ptr<SimEventSystem::TapState> state)
            : m_state(std::move(state))
        {
        }
        ~SimTap() override { m_state->removed = true; }
        void addToRunLoop(base::RunLoop& loop) override { m_state->loop = &loop; }
        void setEnabled(bool enabled) override { m_state->enabled = enabled; }
        bool isEnabled() const override { return m_state->enabled; }

    private:
        std::shared_ptr<SimEventSystem::TapState> m_state;
    };

    // Orders tap locations from first to last: hid 0, session 1, anything else 2. An event
    // entering at session (rank 1) skips hid taps but still passes session taps and later ones.
    int rank(TapLocation l) { return l == TapLocation::hid ? 0 : l == TapLocation::session ? 1 : 2; }

    // The mouse types whose location becomes the pointer location, on injection and again after
    // the taps.
    bool isMouse(EventType t)
    {
        switch (t) {
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseDown:
        case EventType::rightMouseUp:
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged:
        case EventType::otherMouseDown:
        case EventType::otherMouseUp:
        case EventType::otherMouseDragged:
            return true;
        default:
            return false;
        }
    }
}

SimEventSystem::SimEventSystem(base::Clock& clock, SimPrivacy& privacy)
    : m_clock(clock)
    , m_privacy(privacy)
{
}

SimEventSystem::~SimEventSystem() = default;

std::unique_ptr<EventTap> SimEventSystem::createTap(
    TapLocation location, TapPlacement placement, TapOptions options, uint64_t eventMask, TapCallback callback)
{
    // Watching other apps' input needs the Accessibility permission.
    if (!m_privacy.isProcessTrusted())
        return nullptr;
    auto state = std::make_shared<TapState>();
    state->location = location;
    state->placement = placement;
    state->options = options;
    state->mask = eventMask;
    state->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    state->seq = m_nextTapSeq++;
    // Prunes taps whose handles were destroyed, so the list holds live taps plus those dropped
    // since the last creation.
    std::erase_if(m_taps, [](auto& t) { return t->removed.load(); });
    m_taps.push_back(state);
    return std::make_unique<SimTap>(state);
}

void SimEventSystem::post(TapLocation location, Event event)
{
    if (!m_privacy.isProcessTrusted())
        return; // the system drops synthetic input silently
    // Key events that arrive without characters get them from the current layouts; events that
    // already carry characters keep theirs.
    const bool key = event.type == EventType::keyDown || event.type == EventType::keyUp;
    if (key && event.characters.empty() && event.charactersIgnoringModifiers.empty() && m_inputSources)
        KeyCharacters::fill(event, *m_inputSources);
    {
        std::lock_guard lock(m_mutex);
        // A key event left at the zero point takes the current pointer location, like every event
        // made from a source.
        if (key && event.location == Point {})
            event.location = m_pointer;
        // Recorded before the taps run, so posted() shows what the app sent even when a tap later
        // drops or changes it.
        m_posted.push_back(event);
    }
    enqueue(location, std::move(event));
}

void SimEventSystem::inject(Event event)
{
    const bool key = event.type == EventType::keyDown || event.type == EventType::keyUp;
    if (key && event.characters.empty() && event.charactersIgnoringModifiers.empty() && m_inputSources)
        KeyCharacters::fill(event, *m_inputSources);
    // A key the system takes for its own hot keys reaches neither the taps nor the pointer.
    if (m_hotKeyFilter && m_hotKeyFilter(event))
        return;
    // The cursor follows the hardware before any tap sees the event, so a tap
    // that asks where the pointer is gets this event's place.
    if (isMouse(event.type)) {
        std::lock_guard lock(m_mutex);
        m_pointer = event.location;
    }
    enqueue(TapLocation::hid, std::move(event));
}

void SimEventSystem::setHotKeyFilter(std::function<bool(const Event&)> filter) { m_hotKeyFilter = std::move(filter); }

void SimEventSystem::setAfterTapsFilter(std::function<bool(const Event&)> filter)
{
    m_afterTapsFilter = std::move(filter);
}

void SimEventSystem::enqueue(TapLocation location, Event event)
{
    // A zero timestamp counts as unset and is stamped with the clock's uptime as the event joins
    // the queue.
    if (event.timestamp == 0)
        event.timestamp = static_cast<uint64_t>(m_clock.uptime().count());
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(location, std::move(event));
        // Only one drainer runs at a time. An event enqueued from inside a tap or the sink, or
        // from another thread, joins the queue and is taken later, so events leave in the order
        // they entered instead of recursing.
        if (m_draining)
            return; // the drainer (this thread, or another) picks it up in order
        m_draining = true;
    }
    drain();
}

void SimEventSystem::drain()
{
    for (;;) {
        std::pair<TapLocation, Event> next;
        {
            std::lock_guard lock(m_mutex);
            // Clearing m_draining under the same lock as the empty check means no enqueue can slip
            // in between and find nobody draining.
            if (m_queue.empty()) {
                m_draining = false;
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        auto result = runTaps(next.first, std::move(next.second));
        // An event a tap swallowed, or one the app's global hot keys take, ends here: no pointer
        // update, no record, no sink.
        if (!result || (m_afterTapsFilter && m_afterTapsFilter(*result)))
            continue;
        std::function<void(const Event&)> sink;
        {
            std::lock_guard lock(m_mutex);
            // Pointer and modifier flags follow what the taps passed on, so a tap that moves or
            // re-flags an event changes what later queries see.
            if (isMouse(result->type))
                m_pointer = result->location;
            if (result->type == EventType::flagsChanged)
                m_flags = result->flags;
            m_delivered.push_back(*result);
            // The sink is copied out and called after unlocking, so it can post, inject or query
            // without deadlocking on m_mutex.
            sink = m_sink;
        }
        if (sink)
            sink(*result);
    }
}

std::optional<Event> SimEventSystem::runTaps(TapLocation from, Event event)
{
    // Taps are copied under the lock and run without it, since a callback can block for up to a
    // second in call or create taps.
    std::vector<std::shared_ptr<TapState>> taps;
    {
        std::lock_guard lock(m_mutex);
        taps = m_taps;
    }
    // Example: at one location, head-inserted A (seq 0) and B (seq 2) and appended C (seq 1) run
    // as B, A, C.
    std::stable_sort(taps.begin(), taps.end(), [](const auto& a, const auto& b) {
        if (rank(a->location) != rank(b->location))
            return rank(a->location) < rank(b->location);
        if (a->placement != b->placement)
            return a->placement == TapPlacement::headInsert;
        // Head-inserted taps: the newest runs first; appended ones in creation order.
        return a->placement == TapPlacement::headInsert ? a->seq > b->seq : a->seq < b->seq;
    });
    for (const auto& tap : taps) {
        // Skips taps that are removed, disabled, not yet on a loop, or placed before the level
        // where the event entered.
        if (tap->removed || !tap->enabled || !tap->loop || rank(tap->location) < rank(from))
            continue;
        if (!(tap->mask & eventMaskBit(event.type)))
            continue;
        auto out = call(tap, event.type, event);
        // A listen-only tap sees the event but its answer is ignored, even an empty one. For other
        // taps an empty answer drops the event, and a returned event replaces it for the taps that
        // follow.
        if (tap->options == TapOptions::listenOnly)
            continue;
        if (!out)
            return std::nullopt;
        event = std::move(*out);
    }
    return event;
}

std::optional<Event> SimEventSystem::call(const std::shared_ptr<TapState>& tap, EventType type, Event event)
{
    base::RunLoop* loop = tap->loop;
    // Calls directly when there is no loop, when already on the tap's loop, or when the tap's loop
    // is the main loop and this is the main thread; waiting here for a loop this thread itself
    // must run would never end.
    if (!loop || base::RunLoop::current() == loop
        || (loop == base::RunLoop::mainIfAny() && base::RunLoop::isMainThread()))
        return tap->callback(type, event);
    // The tap lives on another thread's loop: call it there and wait, as the
    // window server waits for a tap; one that does not answer is disabled.
    auto promise = std::make_shared<std::promise<std::optional<Event>>>();
    auto future = promise->get_future();
    // The event is captured by value and the promise is shared, so the posted job stays valid
    // after this call has stopped waiting and returned.
    loop->post([tap, type, event, promise]() mutable { promise->set_value(tap->callback(type, event)); });
    // After one second the tap is disabled and sent a tapDisabledByTimeout notice on its own loop,
    // and the event goes on unchanged.
    if (future.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        tap->enabled = false;
        loop->post([tap] {
            Event notice;
            notice.type = EventType::tapDisabledByTimeout;
            tap->callback(EventType::tapDisabledByTimeout, notice);
        });
        return event;
    }
    try {
        return future.get();
    } catch (const std::future_error&) {
        return event; // the tap's loop ended before it answered
    }
}

Point SimEventSystem::pointerLocation() const
{
    std::lock_guard lock(m_mutex);
    return m_pointer;
}

uint64_t SimEventSystem::currentModifierFlags() const
{
    std::lock_guard lock(m_mutex);
    return m_flags;
}

void SimEventSystem::setDeliverySink(std::function<void(const Event&)> sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

std::vector<Event> SimEventSystem::delivered() const
{
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

std::vector<Event> SimEventSystem::posted() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

void SimEventSystem::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_delivered.clear();
    m_posted.clear();
}

size_t SimEventSystem::tapCount() const
{
    std::lock_guard lock(m_mutex);
    // Counts only live taps; removed ones can stay in m_taps until the next createTap prunes them.
    return std::count_if(m_taps.begin(), m_taps.end(), [](auto& t) { return !t->removed.load(); });
}

void SimEventSystem::disableTapByTimeout(size_t index)
{
    std::shared_ptr<TapState> tap;
    {
        std::lock_guard lock(m_mutex);
        // `index` counts live taps in m_taps order, which is creation order; an index past the
        // last live tap does nothing.
        size_t i = 0;
        for (auto& t : m_taps) {
            if (t->removed)
                continue;
            if (i++ == index) {
                tap = t;
                break;
            }
        }
    }
    if (!tap)
        return;
    tap->enabled = false;
    Event notice;
    notice.type = EventType::tapDisabledByTimeout;
    base::RunLoop* loop = tap->loop;
    // The same test as in call: the notice goes straight to the callback when already on the tap's
    // loop, and is otherwise posted there without waiting.
    bool here = !loop || base::RunLoop::current() == loop
        || (loop == base::RunLoop::mainIfAny() && base::RunLoop::isMainThread());
    if (!here)
        loop->post([tap, notice]() mutable { tap->callback(EventType::tapDisabledByTimeout, notice); });
    else
        tap->callback(EventType::tapDisabledByTimeout, notice);
}

void SimEventSystem::setPointerLocation(Point p)
{
    std::lock_guard lock(m_mutex);
    m_pointer = p;
}

// Only the pointer is kept, so the sources must outlive their use here or be replaced with
// nullptr.
void SimEventSystem::setInputSources(const InputSources* sources) { m_inputSources = sources; }

} // namespace irvo::sim
