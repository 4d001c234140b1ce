#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimMediaPlayers;

// The Spotify and Music apps' playback, for scripts:
//   sim play APP "TITLE" "ARTIST" [SECONDS]            starts a track (APP: the bundle ID, "Spotify" or "Music")
//   sim playback APP pause|resume|stop|next|previous   what the app's own buttons do
// `sim play APP [HZ [LEVEL]]` (a number or nothing after the app) stays the
// plain sound of an audio command.
bool isMediaCommand(const std::vector<std::string>& args);
base::Result<void> checkMediaCommand(const std::vector<std::string>& args);
base::Result<void> runMediaCommand(const std::vector<std::string>& args, SimMediaPlayers& players);

} // namespace irvo::sim
