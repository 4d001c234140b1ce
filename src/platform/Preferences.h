#pragma once

#include <string>

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {

// Other applications' preference domains and the global one, for the current
// user. Main thread.
class Preferences {
public:
    static constexpr const char* globalDomain = "NSGlobalDomain";
    virtual ~Preferences() = default;
    // The domain by name ("com.apple.WindowManager", `globalDomain`).
    virtual base::Defaults& domain(const std::string& name) = 0;
    // Writes the domain out so that its owner reads the change; false on failure.
    virtual bool synchronize(const std::string& name) = 0;
};

} // namespace irvo::platform
