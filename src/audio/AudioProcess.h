#pragma once

#include "platform/AudioHardware.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvo {

// One Core Audio process object: a process with an audio connection.
struct AudioProcess {
    platform::AudioObjectID objectID = 0;
    int32_t pid = 0;
    std::optional<std::string> bundleID; // as Core Audio reports it
    bool isRunningOutput = false; // playing now
    bool isRunningInput = false; // recording now

    bool operator==(const AudioProcess&) const = default;

    // Every process object in the system's order, without this app's own
    // process and without objects whose pid is unreadable or not positive.
    static std::vector<AudioProcess> all(platform::AudioHardware& hardware, platform::Workspace& workspace);
};

} // namespace irvo

template <> struct std::hash<irvo::AudioProcess> {
    size_t operator()(const irvo::AudioProcess& process) const noexcept;
};
