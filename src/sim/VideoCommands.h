#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimMediaPlayers;
class SimWebPages;

// Browser videos, for scripts:
//   sim video APP "TITLE" URL [SECONDS]    opens a window playing a video (APP: a browser's bundle ID or
//                                          Safari, Chrome, Arc, Edge, Brave, Firefox, Opera)
//   sim video APP pause|resume             pauses or resumes the browser's videos
//   sim expect position APP MIN MAX        fails unless the player (Spotify or Music) is within MIN…MAX seconds
bool isVideoCommand(const std::vector<std::string>& args);
base::Result<void> checkVideoCommand(const std::vector<std::string>& args);
base::Result<void> runVideoCommand(const std::vector<std::string>& args, SimWebPages& pages, SimMediaPlayers& players);

} // namespace irvo::sim
