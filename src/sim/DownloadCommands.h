#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimDownloads;
class SimPrivacy;

// "sim download …" and "sim airdrop …": files arriving in Downloads.
//   sim download start NAME BYTES [safari|chrome|firefox]   a browser begins (Safari when not named)
//   sim download progress NAME PERCENT                      the share received so far
//   sim download finish NAME                                 renamed to NAME, quarantined
//   sim download cancel NAME                                 the partial entry goes
//   sim airdrop start NAME BYTES                             NAME arrives, quarantined by AirDrop
//   sim airdrop grow NAME BYTES                              more of it arrives
//   sim download access on|off                               the Downloads folder's privacy decision
bool isDownloadCommand(const std::vector<std::string>& args);
base::Result<void> checkDownloadCommand(const std::vector<std::string>& args);
base::Result<void>
runDownloadCommand(const std::vector<std::string>& args, SimDownloads& downloads, SimPrivacy& privacy);

} // namespace irvo::sim
