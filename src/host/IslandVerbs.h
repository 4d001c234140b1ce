#pragma once

namespace irvo::sim {
class ScriptCommands;
}

namespace irvo {
class NotchIsland;
}

namespace irvo::host {

// Script verbs that put things on the island, for tours and end-to-end checks,
// until the sources that raise them run in the simulation:
//   island pin PATH                         pins an app to the shelf
//   island banner airpods "NAME" [L R [CASE]]   connected headphones' battery
//   island banner charging PERCENT
//   island banner copied "TEXT"
//   island banner keepawake on|off "DETAIL"
//   island banner received "NAME" [airdrop]
//   island banner alarm "TEXT" [ringing]    stays until dismissed
//   island dismiss                          ends the banner shown
//   island expect media "TITLE"             fails unless a media activity shows that track
// A timed banner shows for 10 seconds.
void addIslandVerbs(sim::ScriptCommands& verbs, NotchIsland& island);

} // namespace irvo::host
