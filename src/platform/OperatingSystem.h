#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace irvo::platform {

// The running system's version, as major, minor and patch numbers.
struct OperatingSystemVersion {
    int64_t majorVersion = 0;
    int64_t minorVersion = 0;
    int64_t patchVersion = 0;
    bool operator==(const OperatingSystemVersion&) const = default;
};

// The operating system itself: its version and its named kernel values (the
// system-control names such as "hw.model"). Safe from any thread; nothing fails.
class OperatingSystem {
public:
    virtual ~OperatingSystem() = default;

    virtual OperatingSystemVersion version() const = 0;
    // The text of a named system-control value, read as the system call gives
    // it (its length first, then a zero-filled buffer taken as a C string);
    // none when the name is unknown or its length is 0.
    virtual std::optional<std::string> systemControlString(const std::string& name) const = 0;
    // The installed memory in bytes. (The system's uptime is the clock's.)
    virtual uint64_t physicalMemory() const = 0;
};

} // namespace irvo::platform
