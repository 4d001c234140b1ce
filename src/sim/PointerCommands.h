#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// "sim trackpad …" and "sim mouse …": pointer devices.
//   sim trackpad tap FINGERS      a quick tap with 1 to 5 fingers on the built-in trackpad
//   sim mouse add NAME…           an external mouse is plugged in
//   sim mouse remove NAME…        that mouse is unplugged
bool isPointerCommand(const std::vector<std::string>& args);
base::Result<void> checkPointerCommand(const std::vector<std::string>& args);
base::Result<void> runPointerCommand(const std::vector<std::string>& args, Mac& mac);

} // namespace irvo::sim
