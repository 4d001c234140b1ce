#pragma once

#include "base/Clock.h"
#include "base/Observation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::base {
class SerialQueue;
class WorkItem;
}

namespace irvo::platform {
struct Platform;
class ProcessRun;
}

namespace irvo {

// The connected Bluetooth audio devices that report a battery level, read
// from the system profiler's JSON output (an outside program, run off the
// main thread). It reads only when asked: at most one read at a time, and an
// unforced one only when the last read is more than 20 s old. A profiler that
// does not finish within 30 s is ended and counts as a failed read. Every
// failure publishes an empty list.
//
// `refresh` and the published state belong to the main loop. The destructor
// ends a running profiler and waits for its thread.
class HeadphoneBattery {
public:
    struct Device {
        struct Level {
            std::string label; // localized part name; empty for the device as a whole
            int percent = 0; // as reported, not clamped
            bool operator==(const Level&) const = default;
        };
        std::string name; // also its identity
        bool isHeadphones = false;
        std::vector<Level> levels; // never empty
        bool operator==(const Device&) const = default;
    };

    static constexpr const char* profilerPath = "/usr/sbin/system_profiler";
    static constexpr double throttle = 20; // seconds between unforced reads
    static constexpr double readTimeout = 30; // seconds

    explicit HeadphoneBattery(platform::Platform& platform);
    ~HeadphoneBattery();
    HeadphoneBattery(const HeadphoneBattery&) = delete;
    HeadphoneBattery& operator=(const HeadphoneBattery&) = delete;

    // Starts a read unless one runs, or (without `force`) the last one
    // finished 20 s ago or less. The result arrives later in `devices`.
    void refresh(bool force);

    base::Property<std::vector<Device>> devices; // changes only when a read yields another list
    bool isReading() const { return m_isReading; }
    const std::optional<base::Date>& lastRead() const { return m_lastRead; }

    // The devices in the profiler's output: those with a battery level and an
    // audio minor type, headphones first, each group by name. Output that is
    // not the expected JSON gives none.
    static std::vector<Device> parse(std::string_view output);

    // Tests: blocks until the background read (if any) has finished; its
    // result is then waiting on the main loop.
    void waitForBackgroundWork();

private:
    struct Read;
    void finish(uint64_t generation, std::vector<Device> result);

    platform::Platform& m_platform;
    bool m_isReading = false;
    std::optional<base::Date> m_lastRead;
    uint64_t m_generation = 0;
    std::shared_ptr<Read> m_read; // the running one
    std::shared_ptr<base::WorkItem> m_timeout;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<base::SerialQueue> m_queue;
};

} // namespace irvo
