#pragma once

namespace irvo::base {
class Defaults;
}

namespace irvo::sim {

struct Scenario;
class SimScreens;
class SimPrivacy;

// What a scenario says of the Mac beyond its audio world, applied before the
// app starts: "notch": false gives the built-in screen no notch (a 24-point
// menu bar); "permissions": "granted" grants the app's four permissions
// (accessibility, screen recording, microphone, system audio); "settings"
// stores each of its members in the app's settings unless the home already
// holds that key (so a later start keeps what the app changed).
void applyScenarioSetup(const Scenario& scenario, SimScreens& screens, SimPrivacy& privacy, base::Defaults& defaults);

} // namespace irvo::sim
