#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// "sim scroll …" and "sim movies …": scrolling and the gesture movies.
//   sim scroll swipe DX DY [X Y]    two fingers move DX, DY points on the built-in trackpad, then lift
//   sim scroll natural on|off       the system's natural scrolling, with its notification
//   sim scroll save PATH            what the apps' windows received, as JSON
//   sim movies demo                 the trackpad and mouse gesture movies, in both variants
bool isScrollCommand(const std::vector<std::string>& args);
base::Result<void> checkScrollCommand(const std::vector<std::string>& args);
base::Result<void> runScrollCommand(const std::vector<std::string>& args, Mac& mac);

} // namespace irvo::sim
