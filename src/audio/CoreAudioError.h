#pragma once

#include "base/Error.h"
#include "platform/AudioHardware.h"

#include <string>

namespace irvo {

// A failed Core Audio step: the status and what was being done. Shown as
// "Couldn't create aggregate device (OSStatus -50)".
struct CoreAudioError {
    platform::OSStatus status = 0;
    std::string context;

    std::string description() const;
    // The same failure as a value for code that reports `base::Error`s.
    base::Error error() const { return {"coreaudio", description()}; }

    bool operator==(const CoreAudioError&) const = default;
};

} // namespace irvo
