#pragma once

#include "base/Clock.h"
#include "base/RunLoop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Follows the system Clock app through the preferences file of its timer
// daemon: reports the running timers, and rings when one ends or an enabled
// alarm's minute comes. Polls the file's modification date every 2 s and
// reads the file only when that changed; a missing or damaged file reports
// nothing. Never writes the file. Main thread only.
class ClockWatcher {
public:
    struct Timer {
        std::string id;
        base::Date end;
        double total = 0; // seconds
        bool operator==(const Timer&) const = default;
    };
    struct Alarm {
        std::string id;
        int hour = 0;
        int minute = 0;
        bool operator==(const Alarm&) const = default;
    };

    static constexpr const char* domain = "com.apple.mobiletimerd";
    static constexpr double pollInterval = 2.0;
    static constexpr double pollTolerance = 0.5;
    static constexpr int64_t runningState = 3;

    // Checks once at once, before the callbacks can be set.
    explicit ClockWatcher(platform::Platform& platform);
    ~ClockWatcher();
    ClockWatcher(const ClockWatcher&) = delete;
    ClockWatcher& operator=(const ClockWatcher&) = delete;

    // The running timers, soonest end first, whenever the list changes.
    std::function<void(const std::vector<Timer>&)> onTimers;
    // A ready-made text: a timer ended (false) or an alarm is due (true).
    std::function<void(const std::string& text, bool alarm)> onRing;

    const std::vector<Timer>& timers() const { return m_timers; }
    const std::vector<Alarm>& alarms() const { return m_alarms; }
    // The file read: "Library/Preferences/com.apple.mobiletimerd.plist" in the home.
    const std::filesystem::path& file() const { return m_file; }

    // Running timers and enabled alarms of the file's contents at `now`.
    static std::vector<Timer> readTimers(const std::filesystem::path& file, base::Date now);
    static std::vector<Alarm> readAlarms(const std::filesystem::path& file);

private:
    void check();

    platform::Platform& m_platform;
    std::filesystem::path m_file;
    base::Timer m_poll;
    std::optional<std::filesystem::file_time_type> m_modified;
    std::vector<Timer> m_timers;
    std::vector<Alarm> m_alarms;
    std::set<std::string> m_rangAlarms; // alarm and day, once reported
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
