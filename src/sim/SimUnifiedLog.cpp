/*
 * Stores each log call as a Record under one mutex, so any thread may log while tests read copies
 * of all records, or of one subsystem, in call order.
 */
#include "sim/SimUnifiedLog.h"

namespace irvo::sim {

void SimUnifiedLog::log(
    std::string_view subsystem, std::string_view category, platform::LogType type, std::string_view message)
{
    std::lock_guard lock(m_mutex);
    // The views are copied into owned strings because the caller's text need not outlive the call.
    m_records.push_back({std::string(subsystem), std::string(category), type, std::string(message)});
}

std::vector<SimUnifiedLog::Record> SimUnifiedLog::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::vector<SimUnifiedLog::Record> SimUnifiedLog::records(std::string_view subsystem) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Record> out;
    for (const auto& record : m_records)
        if (record.subsystem == subsystem)
            out.push_back(record);
    return out;
}

} // namespace irvo::sim
