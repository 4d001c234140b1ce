#pragma once

#include "platform/EventSystem.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace irvo::base {
class Clock;
}
namespace irvo::platform {
class InputSources;
}

namespace irvo::sim {

class SimPrivacy;

// The simulated event stream. Hardware input (from the host or a script)
// enters at the HID level; the app's posts enter where it posts them, key
// events with what their key types on the current layout and, as every event
// made from a source, where the pointer is. Events
// are queued and handed through the taps one at a time, in order, on each
// tap's own run loop (a tap on another thread's loop is called there and
// waited for); what is left goes to the delivery sink (the window server).
class SimEventSystem final : public platform::EventSystem {
public:
    SimEventSystem(base::Clock& clock, SimPrivacy& privacy);
    ~SimEventSystem() override;

    std::unique_ptr<platform::EventTap> createTap(
        platform::TapLocation location, platform::TapPlacement placement, platform::TapOptions options,
        uint64_t eventMask, platform::TapCallback callback) override;
    void post(platform::TapLocation location, platform::Event event) override;
    platform::Point pointerLocation() const override;
    uint64_t currentModifierFlags() const override;

    // Drivers.
    void inject(platform::Event event); // hardware input
    void setDeliverySink(std::function<void(const platform::Event&)> sink);
    // Every event that came out of the taps, in order.
    std::vector<platform::Event> delivered() const;
    // Every event the app posted, before the taps.
    std::vector<platform::Event> posted() const;
    void clearRecords();
    size_t tapCount() const;
    // The system gives up on the tap at `index` (creation order among live
    // taps): it is disabled and its callback gets a `tapDisabledByTimeout` event.
    void disableTapByTimeout(size_t index);
    void setPointerLocation(platform::Point p);
    // The layouts a posted key event's characters are typed on.
    void setInputSources(const platform::InputSources* sources);
    // The system's own hot keys, which take hardware keys before any tap.
    void setHotKeyFilter(std::function<bool(const platform::Event&)> filter);
    // The app's global hot keys, which take what the taps pass on.
    void setAfterTapsFilter(std::function<bool(const platform::Event&)> filter);

    struct TapState;

private:
    void enqueue(platform::TapLocation location, platform::Event event);
    void drain();
    std::optional<platform::Event> runTaps(platform::TapLocation from, platform::Event event);
    std::optional<platform::Event>
    call(const std::shared_ptr<TapState>& tap, platform::EventType type, platform::Event event);

    base::Clock& m_clock;
    SimPrivacy& m_privacy;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<TapState>> m_taps;
    uint64_t m_nextTapSeq = 0;
    std::deque<std::pair<platform::TapLocation, platform::Event>> m_queue;
    bool m_draining = false;
    std::function<void(const platform::Event&)> m_sink;
    std::vector<platform::Event> m_delivered;
    std::vector<platform::Event> m_posted;
    const platform::InputSources* m_inputSources = nullptr;
    std::function<bool(const platform::Event&)> m_hotKeyFilter;
    std::function<bool(const platform::Event&)> m_afterTapsFilter;
    platform::Point m_pointer {700, 500};
    uint64_t m_flags = 0;
};

} // namespace irvo::sim
