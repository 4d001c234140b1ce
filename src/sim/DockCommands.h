#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// Script commands for the Dock and a held Command key (the words after "sim"
// on a script line):
//   dock orientation bottom|left|right   where the Dock's icons lie
//   dock hover BUNDLE_ID                 moves the pointer onto the app's Dock icon
//   hold cmd                             presses Command and keeps it down
//   tab                                  presses Tab with the held modifiers
//   release                              lets go of the held modifiers
bool isDockCommand(const std::vector<std::string>& words);
base::Result<void> checkDockCommand(const std::vector<std::string>& words);
base::Result<void> runDockCommand(const std::vector<std::string>& words, Mac& mac);

} // namespace irvo::sim
