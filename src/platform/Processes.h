#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::platform {

// Child processes. `spawnDetached` starts a program with an argument vector
// (never through a command line built from text) and does not wait for it.
class Processes {
public:
    virtual ~Processes() = default;
    virtual base::Result<void> spawnDetached(const std::string& executable, const std::vector<std::string>& arguments)
        = 0;
};

} // namespace irvo::platform
