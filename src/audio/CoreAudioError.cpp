/*
 * Formats a failed Core Audio step as its context followed by the status.
 */
#include "audio/CoreAudioError.h"

namespace irvo {

std::string CoreAudioError::description() const { return context + " (OSStatus " + std::to_string(status) + ")"; }

} // namespace irvo
