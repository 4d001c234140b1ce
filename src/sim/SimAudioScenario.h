#pragma once

#include "base/Json.h"

namespace irvo::sim {

class SimAudioHardware;
class SimWorkspace;
struct Scenario;

// The default audio world: built-in speakers (the default output), wired
// headphones, an HDMI display without hardware volume and the built-in
// microphone; Music and Spotify playing, Safari playing a video through its
// web-content helper, Finder idle and frontmost. AirPods Pro and a USB
// interface are known but unplugged, ready for `replug`.
void buildDefaultAudioWorld(SimAudioHardware& audio, SimWorkspace& workspace);

// The scenario's "audio" section when it has one, else the default world.
// The section reads
//   {"devices": [{"uid": "…", "name": "…", "transport": "usb ",
//                 "output": {"channels": 2, "volume": 0.5, "volumeSettable": true,
//                            "mute": false, "muteSettable": true, "balance": 0.5},
//                 "input": {…}, "sampleRate": 48000, "sampleRates": [[44100, 96000]],
//                 "plugged": true, "default": false}],
//    "apps": [{"bundleID": "com.apple.Music", "name": "…", "path": "/Applications/….app",
//              "playing": {"frequency": 440, "level": 0.3}, "recording": false,
//              "helpers": [{"bundleID": "…", "playing": true}]}]}
// Entries of the wrong shape are skipped, as a hand-written scenario may
// hold anything; every field is optional.
void buildAudioWorld(const Scenario& scenario, SimAudioHardware& audio, SimWorkspace& workspace);
void loadAudioWorld(const base::Json& section, SimAudioHardware& audio, SimWorkspace& workspace);

} // namespace irvo::sim
