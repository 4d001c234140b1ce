#pragma once

#include "platform/UnifiedLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace irvo::sim {

// The simulated unified log: keeps every record for tests to read. Any thread.
class SimUnifiedLog final : public platform::UnifiedLog {
public:
    struct Record {
        std::string subsystem;
        std::string category;
        platform::LogType type;
        std::string message;

        bool operator==(const Record&) const = default;
    };

    void
    log(std::string_view subsystem, std::string_view category, platform::LogType type,
        std::string_view message) override;

    // Every record so far, or those of one subsystem, in order.
    std::vector<Record> records() const;
    std::vector<Record> records(std::string_view subsystem) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

} // namespace irvo::sim
