#pragma once

#include <string_view>

namespace irvo::platform {

// The level of a unified-log record.
enum class LogType { debug, info, notice, error, fault };

// The system's unified log: records by subsystem and category, for Console and
// `log stream`, not the app's own file log. The message is already formatted.
// Safe from any thread (the audio thread excepted); never fails.
class UnifiedLog {
public:
    virtual ~UnifiedLog() = default;
    virtual void log(std::string_view subsystem, std::string_view category, LogType type, std::string_view message) = 0;
};

} // namespace irvo::platform
