#pragma once

#include "base/Error.h"

#include <functional>
#include <string>

namespace irvo::platform {

// AppleScript sent to other applications. Main thread. The first script to
// an application the user has not decided about shows the system's
// automation prompt, and the script completes once the user answered.
class AppleEvents {
public:
    virtual ~AppleEvents() = default;
    // Runs `source`; `completion` gets the result as text, or the script's
    // error with the Apple-event status as its code ("-1743": not permitted,
    // "-600": the application is not running). Always on the main loop.
    virtual void runScript(const std::string& source, std::function<void(base::Result<std::string>)> completion) = 0;
};

} // namespace irvo::platform
