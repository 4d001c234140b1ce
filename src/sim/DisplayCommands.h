#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimScreens;
class SimDisplayServices;

// The script commands that plug and unplug external displays and drive their
// DDC/CI monitors (the words after "sim" on a script line):
//   display plug ID ddc|plain ["NAME"]   an external 1920 × 1080 display to
//                                 the right of the others, with a DDC/CI
//                                 monitor (at its full level of 100) or without
//   display unplug ID
//   display fault ID none|status|result|opcode|maximum0 [COUNT]
//                                 the monitor's replies fail (COUNT times, else for good)
//   display monitor ID PATH       writes the monitor's state as JSON:
//                                 {"current":N,"maximum":N,"transfers":N}
bool isDisplayCommand(const std::string& verb);
// Checks the words alone: an unknown verb or a bad argument is an error.
base::Result<void> checkDisplayCommand(const std::vector<std::string>& words);
// Runs a checked command; a display or monitor that does not exist is an error.
base::Result<void>
runDisplayCommand(const std::vector<std::string>& words, SimScreens& screens, SimDisplayServices& displays);

} // namespace irvo::sim
