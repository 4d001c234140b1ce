#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimAudioHardware;
class SimWorkspace;

// The script commands that change the simulated audio world and its apps
// (the words after "sim" on a script line):
//   plug UID [default]            plug a known device in again (a new object ID)
//   unplug UID
//   default output|input|system UID   the user picks a default in the system controls
//   volume UID output|input VALUE     another app sets a volume (0...1)
//   mute UID output|input on|off
//   play APP [HZ [LEVEL]]         APP (a bundle ID or a pid) plays a sine; a known
//                                 app that is not running is launched first
//   stop APP                      stops playing
//   record APP / stop-recording APP
//   launch BUNDLE_ID / quit APP / activate APP
// UIDs and bundle IDs with spaces are quoted in the script.
bool isAudioCommand(const std::string& verb);
// Checks the words alone, before anything runs: an unknown verb or a bad
// argument is an error that says what was expected.
base::Result<void> checkAudioCommand(const std::vector<std::string>& words);
// Runs a checked command; a device or app that does not exist is an error.
base::Result<void>
runAudioCommand(const std::vector<std::string>& words, SimAudioHardware& audio, SimWorkspace& workspace);

} // namespace irvo::sim
