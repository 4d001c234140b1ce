#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// "sim power …", "sim bluetooth …" and "sim notify …": the adapter, the
// battery, Bluetooth headphones and notifications from other processes.
//   sim power plug|unplug                   the power adapter
//   sim power charge PERCENT                the battery's charge (0…100)
//   sim power nobattery                     a Mac without a battery from now on
//   sim bluetooth connect "NAME" [L [R [CASE]]]   headphones connect as an audio
//                                           output; the profiler lists their levels
//                                           (one number: the whole device)
//   sim bluetooth disconnect "NAME"
//   sim notify NAME [OBJECT]                a distributed notification, with a
//                                           text object if given
bool isPowerCommand(const std::vector<std::string>& args);
base::Result<void> checkPowerCommand(const std::vector<std::string>& args);
base::Result<void> runPowerCommand(const std::vector<std::string>& args, Mac& mac);

} // namespace irvo::sim
