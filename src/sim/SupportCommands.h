#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// "sim support …": the support desk behind the vendor service stand-in.
//   sim support accept CODE        the desk hands out CODE; a join with it opens a session
//   sim support command JSON       the next sync reply carries this command object
//   sim support end REASON         the next sync reply ends the session with REASON
//   sim support requests PATH      what the app sent to the session endpoint so far,
//                                  as a JSON array of the request bodies
bool isSupportCommand(const std::vector<std::string>& args);
base::Result<void> checkSupportCommand(const std::vector<std::string>& args);
base::Result<void> runSupportCommand(const std::vector<std::string>& args, Mac& mac);

} // namespace irvo::sim
