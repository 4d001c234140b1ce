#pragma once

#include "platform/HotKeys.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace irvo::base {
class RunLoop;
}
namespace irvo::platform {
struct Event;
}

namespace irvo::sim {

// The simulated hot-key service on the app's event target. The event stream
// asks it after the event taps: a key of a registered combination (exactly
// its modifiers, Caps Lock aside) is taken out, and its key down is reported
// to the installed handlers on the main loop. Combinations that other apps
// hold refuse the app's registration, as the system does.
class SimHotKeys final : public platform::HotKeys {
public:
    explicit SimHotKeys(base::RunLoop& main);
    ~SimHotKeys() override;

    std::unique_ptr<platform::HotKeyHandler> installHotKeyPressedHandler(Handler handler) override;
    std::expected<std::unique_ptr<platform::HotKey>, int32_t>
    registerHotKey(uint32_t keyCode, uint32_t modifiers, platform::HotKeyID id) override;

    // The status of a registration whose combination is taken.
    static constexpr int32_t hotKeyExistsErr = -9878;

    struct Registration {
        uint32_t keyCode = 0;
        uint32_t modifiers = 0;
        platform::HotKeyID id;
        bool operator==(const Registration&) const = default;
    };

    // Drivers.
    // The app's hot keys, in the order registered.
    std::vector<Registration> registered() const;
    size_t handlerCount() const;
    // Another app holds the combination from now on.
    void holdByOtherApp(uint32_t keyCode, uint32_t modifiers);
    // True when the key event belongs to one of the app's hot keys (it is
    // then removed from the stream); a key down is reported.
    bool consume(const platform::Event& event);
    // Reports a hot-key press with any identifier, as the system would.
    void report(platform::HotKeyID id);
    // The hot-key modifiers that event flags hold.
    static uint32_t modifiers(uint64_t flags);

    struct State;

private:
    base::RunLoop& m_main;
    std::shared_ptr<State> m_state;
};

} // namespace irvo::sim
