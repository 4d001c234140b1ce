#pragma once

#include "island/IslandPlayer.h"
#include "media/MediaPlayer.h"

#include <memory>

namespace irvo {

// A now-playing player as the island reads it. The reads go through the
// player's observed members, so the island's views follow them.
class MediaIslandPlayer final : public IslandPlayer {
public:
    explicit MediaIslandPlayer(std::shared_ptr<MediaPlayer> player)
        : m_player(std::move(player))
    {
    }
    const std::string& bundleID() const override { return m_player->source().bundleID; }
    bool hasTrack() const override { return m_player->track.get().has_value(); }
    bool isPlaying() const override { return m_player->isPlaying.get(); }
    base::Date lastChange() const override { return m_player->lastChange.get(); }
    void refreshProgress() override { m_player->refreshProgress(); }
    bool isBrowser() const override { return m_player->source().isBrowser; }
    void updateFromBrowser(bool playing) override { m_player->updateFromBrowser(playing); }

    const std::shared_ptr<MediaPlayer>& media() const { return m_player; }

private:
    std::shared_ptr<MediaPlayer> m_player;
};

} // namespace irvo
