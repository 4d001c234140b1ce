#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimWorkspace;
class SimWindowServer;

// The script command that opens a window of a simulated app (the words after
// "sim" on a script line):
//   window BUNDLE_ID "TITLE" X Y WIDTH HEIGHT   at a global top-left frame; an app
//                                               that is not running is launched
bool isWindowCommand(const std::string& verb);
base::Result<void> checkWindowCommand(const std::vector<std::string>& words);
base::Result<void>
runWindowCommand(const std::vector<std::string>& words, SimWorkspace& workspace, SimWindowServer& windows);

} // namespace irvo::sim
