#pragma once

#include <functional>
#include <string>

namespace irvo::platform {

// The running application itself: its bundle and the system's request to quit.
class Application {
public:
    virtual ~Application() = default;
    virtual std::string bundlePath() const = 0;
    // The ordinary quit path: the app's shutdown steps run, then the process ends.
    virtual void terminate() = 0;
};

} // namespace irvo::platform
