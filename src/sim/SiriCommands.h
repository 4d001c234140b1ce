#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimSiriOverlay;

// Script commands for Siri's overlay (the words after "sim" on a script line):
//   siri show [TEXT…]    shows the overlay with these lines (none: the question field alone)
//   siri say TEXT…       changes the lines it shows
//   siri hide            takes it away
//   siri restart         the notification-centre UI process starts again under a new pid
bool isSiriCommand(const std::vector<std::string>& words);
base::Result<void> checkSiriCommand(const std::vector<std::string>& words);
base::Result<void> runSiriCommand(const std::vector<std::string>& words, SimSiriOverlay& overlay);

} // namespace irvo::sim
