#pragma once

#include "base/Clock.h"

#include <string>

namespace irvo {

// What the island reads of a now-playing player: `MediaPlayer` answers it
// through `MediaIslandPlayer`, and tests stand in for it. Reads of the
// changing members are tracked, so the island's views follow them. Main
// thread only.
class IslandPlayer {
public:
    virtual ~IslandPlayer() = default;
    // The player app's bundle identifier (its source's).
    virtual const std::string& bundleID() const = 0;
    virtual bool hasTrack() const = 0;
    virtual bool isPlaying() const = 0;
    // When the play state or the track last changed.
    virtual base::Date lastChange() const = 0;
    // Reads the playback position again (the island calls it on expanding).
    virtual void refreshProgress() = 0;
    // A browser's player: polled by the island with whether the browser's
    // audio plays, as browsers announce nothing themselves.
    virtual bool isBrowser() const { return false; }
    virtual void updateFromBrowser(bool playing) { (void)playing; }
};

} // namespace irvo
