#pragma once

#include <string>

namespace irvo::platform {
class OperatingSystem;
}

namespace irvo {

// The Mac the app runs on, as the log, crash reports, feedback and the support
// session name it. No state; any thread.
namespace SystemInfo {
    // Major and minor joined by ".", with ".patch" only when the patch is not 0
    // ("15.4" for 15.4.0, "15.4.1").
    std::string osVersion(const platform::OperatingSystem& system);
    // The model identifier ("Mac15,6"); "?" when it cannot be read.
    std::string model(const platform::OperatingSystem& system);
}

} // namespace irvo
