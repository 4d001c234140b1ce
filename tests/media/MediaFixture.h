#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "media/ArtworkLoader.h"
#include "media/MediaPlayer.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace irvo::test {

// Players on the default simulated Mac, trusted, where Music and Spotify run and
// sound (without a track their apps have announced). Players are made
// without a way to artwork unless a test starts the artwork stand-in.
class MediaFixture : public MacFixture {
protected:
    static constexpr const char* spotify = "com.spotify.client";
    static constexpr const char* music = "com.apple.Music";

    MediaFixture()
        : installation(std::make_unique<AppContext::Installation>(mac->platform()))
    {
        // Window titles and posted keys need the Accessibility permission.
        mac->privacy().setTrusted(true);
    }
    ~MediaFixture() override
    {
        players.clear();
        loader.reset();
        SupportLog::waitForPendingLines();
        installation.reset();
    }

    platform::Platform& platform() { return mac->platform(); }

    // The artwork stand-in serving the three hosts, and a loader that uses it.
    void startArtwork()
    {
        const auto hosts = ArtworkLoader::Hosts {"store.test", "web.test", "thumbs.test"};
        ASSERT_TRUE(mac->startArtworkService({hosts.store, hosts.web, hosts.thumbnails}));
        loader = std::make_shared<ArtworkLoader>(platform(), hosts);
    }
    std::shared_ptr<MediaPlayer> make(MediaPlayer::Source source)
    {
        auto player = MediaPlayer::make(platform(), std::move(source), loader);
        players.push_back(player);
        return player;
    }
    // Stops the app's sound, so the start-up poll finds it silent.
    void silence(const std::string& bundleID) { mac->audio().setRunningOutput(*mac->workspace().pid(bundleID), false); }
    std::string log()
    {
        SupportLog::waitForPendingLines();
        return SupportLog::tail(50);
    }

    std::unique_ptr<AppContext::Installation> installation;
    std::shared_ptr<ArtworkLoader> loader;
    std::vector<std::shared_ptr<MediaPlayer>> players;
};

} // namespace irvo::test
