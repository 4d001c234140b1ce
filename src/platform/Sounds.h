#pragma once

#include <string>

namespace irvo::platform {

// The system's named sounds ("Glass", "Basso"). Main thread.
class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays the sound once; a sound the system lacks plays nothing (false).
    virtual bool play(const std::string& name) = 0;
};

} // namespace irvo::platform
