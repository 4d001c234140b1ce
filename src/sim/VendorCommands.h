#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// "sim vendor …": the vendor service stand-in's script commands.
//   sim vendor publish VERSION BUILD [critical]   a release in the update feed
//   sim vendor unlock                             the desk releases the update lock
bool isVendorCommand(const std::vector<std::string>& args);
base::Result<void> checkVendorCommand(const std::vector<std::string>& args);
base::Result<void> runVendorCommand(const std::vector<std::string>& args, Mac& mac);

} // namespace irvo::sim
