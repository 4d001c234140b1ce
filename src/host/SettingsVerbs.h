#pragma once

namespace irvo::sim {
class ScriptCommands;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo::host {

// Script verbs for the settings backups, until the support session drives them:
//   settings backup "REASON"          makes a backup now
//   settings restore ID|newest        backs up, then quits and relaunches with that backup
//   settings reset                    backs up, then quits and relaunches with no settings
//   diagnostics ask                   shows the diagnostics consent alert and goes on;
//                                     the answer is only logged
// A restore or reset that starts its relaunch ends the app, and the script with it.
void addSettingsVerbs(sim::ScriptCommands& verbs, platform::Platform& platform);

} // namespace irvo::host
