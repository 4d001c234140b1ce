#pragma once

#include "base/Clock.h"
#include "base/Observation.h"
#include "platform/PowerManagement.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}
namespace irvo::base {
class WorkItem;
}

namespace irvo {

// Keeps the display, and with it the Mac, awake while the user is idle:
// until stopped, or for a number of minutes. Holds one power assertion while
// active and nothing else; stores nothing, so it never outlives the process.
// The dropdown panel and the island share the one instance the app delegate
// makes. Main thread only.
class KeepAwake {
public:
    static constexpr const char* assertionName = "Irvo: uyku engelleme";

    struct Duration {
        std::string title; // localized
        std::optional<int> minutes; // none: until stopped
        bool operator==(const Duration&) const = default;
    };
    // The choices the panel offers, titles in the current language.
    static std::vector<Duration> durations();

    explicit KeepAwake(platform::Platform& platform);
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    base::Property<bool> isActive {false};
    base::Property<std::optional<base::Date>> endsAt;
    base::Property<std::optional<int>> minutes;

    // Replaces any current period; stays off when the assertion cannot be made.
    void start(std::optional<int> minutes);
    // Ends any period; changes nothing when already off.
    void stop();

private:
    platform::PowerManagement& m_power;
    base::RunLoop& m_loop;
    base::Clock& m_clock;
    platform::PowerManagement::AssertionID m_assertion = 0;
    std::shared_ptr<base::WorkItem> m_timer;
};

} // namespace irvo
