#pragma once

#include "platform/HIDEventSystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
class Preferences;
struct Platform;
}

namespace irvo {

// Mice without pointer acceleration: while disabled, every external mouse has
// its acceleration curve switched off and its reported resolution scaled by
// the pointer speed, through HID parameters. Each mouse gets back the values
// it had before the first write when acceleration is allowed again and at
// quit. Trackpads and built-in devices are never touched. Main thread.
class PointerAcceleration {
public:
    // 400 dots per inch, 16.16 fixed point.
    static constexpr int64_t standardResolution = 26214400;
    // No acceleration: -1.0 in 16.16 fixed point.
    static constexpr int64_t noAcceleration = -65536;
    // The system's acceleration when its own setting cannot be read (0.6875).
    static constexpr int64_t defaultAcceleration = 45056;

    explicit PointerAcceleration(platform::Platform& platform);

    void apply(bool disable, double speed);
    // Writes the values again to every mouse now connected (while disabled).
    void refresh();
    // Gives every mouse its values back (while touched).
    void restore();

    bool disabled() const { return m_disabled; }
    double speed() const { return m_speed; }
    // The mice carry values written here.
    bool touched() const { return m_touched; }
    // The resolution written for a speed.
    static int64_t resolution(double speed);

private:
    struct Saved {
        std::string accelerationKey;
        std::optional<int64_t> acceleration;
        std::optional<int64_t> resolution;
    };
    std::vector<platform::HIDService> mice();
    std::string accelerationKey(platform::HIDService service);
    std::optional<int64_t> integerProperty(platform::HIDService service, const std::string& key);
    int64_t systemAcceleration() const;

    platform::Preferences& m_preferences;
    std::unique_ptr<platform::HIDEventSystemClient> m_client;
    bool m_disabled = false;
    double m_speed = 1.0;
    bool m_touched = false;
    // What each mouse had before its first write, by service id.
    std::map<uint64_t, Saved> m_saved;
};

} // namespace irvo
