/*
 * Drives artwork lookup end to end: a posted track notification makes the player ask the simulated
 * vendor service for an embed or search answer, fetch the image, show it and store it in its cache
 * under a key tied to the track. Tests read the recorded requests to check paths, encoded queries
 * and Host headers. Tests at the end check the image decoder's size limits and the cache's
 * eviction order.
 */
#include "MediaFixture.h"
#include "media/ArtworkCache.h"
#include "sim/SimMediaPlayers.h"
#include "support/ImageFiles.h"
#include "support/Pump.h"
#include "ui/ImageDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

using namespace irvo;

namespace {

using Info = MediaPlayer::UserInfo;
using Reply = sim::SimVendorService::Reply;

// Each test starts with the artwork service running and both apps silenced, so the start-up poll
// finds nothing playing and only posted notifications make tracks.
class ArtworkTest : public test::MediaFixture {
protected:
    ArtworkTest()
    {
        startArtwork();
        silence(spotify);
        silence(music);
    }
    sim::SimVendorService& service() { return *mac->artworkService(); }
    // Posts a playing-state notification in the Spotify format; with an empty artist there is
    // nothing to search for when the embed lookup is refused.
    void spotifyTrack(const std::string& id, const std::string& artist = "Band")
    {
        mac->distributedNotifications().post(
            "com.spotify.client.PlaybackStateChanged",
            Info {{"Player State", "Playing"}, {"Track ID", id}, {"Name", "Song"}, {"Artist", artist}});
    }
    void musicTrack(int64_t id, const std::string& title, const std::string& artist)
    {
        mac->distributedNotifications().post(
            "com.apple.Music.playerInfo",
            Info {{"Player State", "Playing"}, {"PersistentID", id}, {"Name", title}, {"Artist", artist}});
    }
    bool waitFor(const std::function<bool()>& done) { return test::pumpUntil(loop(), done); }
    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (const auto& r : service().requests())
            out.push_back(r.path);
        return out;
    }
};

TEST_F(ArtworkTest, EmbedLookupForStreamingTracks)
{
    auto player = make(MediaPlayer::Source::spotify());
    spotifyTrack("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    ASSERT_TRUE(waitFor([&] { return bool(player->artwork.get()); }));
    auto embed = service().requests("/oembed");
    ASSERT_EQ(embed.size(), 1u);
    // The inner address is one encoded query value.
    EXPECT_EQ(embed[0].rawQuery, "url=https%3A%2F%2Fweb.test%2Ftrack%2F4uLU6hMCjMI75M1A2tKUQC");
    EXPECT_EQ(embed[0].headers["Host"], "web.test");
    EXPECT_TRUE(player->artworkCache().contains("spotify:track:4uLU6hMCjMI75M1A2tKUQC"));
    EXPECT_EQ(player->artwork.get().pixelWidth(), 300);

    // Back to a cached track: the image at once, without a request.
    spotifyTrack("spotify:track:other", "");
    // Switching to an uncached track drops the old image right away, before any answer arrives.
    EXPECT_FALSE(player->artwork.get());
    service().clearRequests();
    spotifyTrack("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    EXPECT_TRUE(player->artwork.get());
    loop().runUntilIdle();
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(ArtworkTest, SearchLookupByArtistAndTitle)
{
    auto player = make(MediaPlayer::Source::music());
    // Only the first result's address is used; the empty second object does not change the
    // outcome.
    service().script(
        "/search",
        Reply {200, R"({"results":[{"artworkUrl100":"https://store.test/cover/100x100/a100x100bb.png"},{}]})"});
    musicTrack(1234, "Aria & Co", "Soprano");
    ASSERT_TRUE(waitFor([&] { return bool(player->artwork.get()); }));
    auto search = service().requests("/search");
    ASSERT_EQ(search.size(), 1u);
    // The term is the artist then the title joined by a space, percent-encoded so that '&' becomes
    // %26 and blanks become %20.
    EXPECT_EQ(search[0].rawQuery, "term=Soprano%20Aria%20%26%20Co&entity=song&limit=1");
    // Every "100x100" becomes "300x300".
    EXPECT_EQ(paths().back(), "/cover/300x300/a300x300bb.png");
    // Search answers are cached under search:artist|title, here search:Soprano|Aria & Co, not
    // under the persistent id.
    EXPECT_TRUE(player->artworkCache().contains("search:Soprano|Aria & Co"));

    // No result, or no artist, gives no artwork.
    service().script("/search", Reply {200, R"({"results":[]})"});
    musicTrack(5, "Nothing", "Nobody");
    musicTrack(6, "Untitled", "");
    // The count includes the earlier Soprano search, so two in all means only Nobody was searched
    // for and the artist-less track sent nothing.
    ASSERT_TRUE(waitFor([&] { return service().requests("/search").size() == 2; }));
    loop().runUntilIdle();
    EXPECT_FALSE(player->artwork.get());
    EXPECT_EQ(service().requests("/search").back().query.find("term")->second, "Nobody Nothing");
}

TEST_F(ArtworkTest, ThePollsPlaceholderIsSearchedForByItsWindowTitle)
{
    // Music shows its name and searches nothing; Spotify's window names the song.
    mac->audio().setRunningOutput(*mac->workspace().pid(music), true);
    auto musicPlayer = make(MediaPlayer::Source::music());
    EXPECT_EQ(musicPlayer->track.get()->title, "Music");
    const auto pid = *mac->workspace().pid(spotify);
    // The window title splits into artist Band and title Song, which give both the search term and
    // the key search:Band|Song.
    mac->windowServer().addAppWindow(pid, "Band - Song", platform::Rect(0, 0, 400, 300));
    mac->audio().setRunningOutput(pid, true);
    auto player = make(MediaPlayer::Source::spotify());
    ASSERT_TRUE(waitFor([&] { return bool(player->artwork.get()); }));
    ASSERT_EQ(service().requests("/search").size(), 1u);
    EXPECT_EQ(service().requests("/search")[0].query.find("term")->second, "Band Song");
    EXPECT_TRUE(player->artworkCache().contains("search:Band|Song"));
}

TEST_F(ArtworkTest, AnAnswerForAnOldTrackOnlyFillsTheCache)
{
    auto player = make(MediaPlayer::Source::music());
    musicTrack(1, "First", "Band");
    musicTrack(2, "Second", ""); // no artist: no lookup of its own
    // The wait is on the cache entry, not the image: the answer for First arrives after Second is
    // current, so it is stored but not shown.
    ASSERT_TRUE(waitFor([&] { return player->artworkCache().contains("search:Band|First"); }));
    EXPECT_FALSE(player->artwork.get());
    EXPECT_EQ(player->track.get()->title, "Second");
}

TEST_F(ArtworkTest, HostileIdsAndAnswersAreRefused)
{
    auto player = make(MediaPlayer::Source::spotify());
    for (const char* id :
         {"spotify:track:abc?x=1#f", "spotify:track:..%2F..", "spotify:a/b:c", "spotify:track:abc&u=1",
          "spotify:track:12345678901234567890123456789012345678901234567890123456789012345"}) {
        SCOPED_TRACE(id);
        spotifyTrack(id, "");
    }
    loop().runUntilIdle();
    EXPECT_TRUE(service().requests().empty()) << "no embed request, and no artist to search for";

    // With an artist the track is searched for instead, its values encoded.
    spotifyTrack("spotify:track:abc?x=1", "A/B");
    // The '?' and '/' in the id and the artist do not stop the search; the values travel encoded
    // in its query.
    ASSERT_TRUE(waitFor([&] { return service().requests().size() >= 1; }));
    EXPECT_EQ(service().requests().front().path, "/search");

    // A body past 5 MB is dropped.
    service().script("/oembed", Reply {200, R"({"thumbnail_url":"https://web.test/big.png"})"});
    // A 6 MB image body, above the 5 MB limit.
    service().script("/big.png", Reply {200, std::string(6 * 1024 * 1024, 'x'), "image/png"});
    spotifyTrack("spotify:track:big");
    ASSERT_TRUE(waitFor([&] { return service().requests("/big.png").size() == 1; }));
    // Running the loop with short sleeps, about 100 ms in all, lets any late result of the big
    // download land before checking that it was dropped.
    for (int i = 0; i < 50; ++i) {
        loop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(player->artwork.get());
    EXPECT_FALSE(player->artworkCache().contains("spotify:track:big"));
}

// ---- Pieces ---------------------------------------------------------------------------

// A red picture.
std::string jpegOf(int w, int h)
{
    // Every pixel is (200, 0, 0, 255), so a decoded pixel reads about 0.78 in red.
    return test::jpegOf(w, h, [](int, int) { return std::array {200, 0, 0, 255}; });
}

TEST(ImageDecoderTest, DecodesPNGAndJPEGWithinTheLimit)
{
    auto png = ui::ImageDecoder::decode(sim::SimMediaPlayers::coverPNG(0x3366CC, 40));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 40);
    auto jpeg = ui::ImageDecoder::decode(jpegOf(30, 20));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelWidth(), 30);
    EXPECT_EQ(jpeg->pixelHeight(), 20);
    EXPECT_GT(jpeg->pixel(5, 5).r, 0.6);

    // A second argument caps the size: 40 wide against 32, and 30 by 20 against 16, are both
    // refused.
    EXPECT_FALSE(ui::ImageDecoder::decode(sim::SimMediaPlayers::coverPNG(0x3366CC, 40), 32)) << "wider than allowed";
    EXPECT_FALSE(ui::ImageDecoder::decode(jpegOf(30, 20), 16));
    // A header that claims a huge picture is refused before decoding.
    auto huge = sim::SimMediaPlayers::coverPNG(0, 2);
    // Bytes 16 and 20 lie in the PNG header's width and height; 0x7f in each top byte declares a
    // size in the billions.
    huge[16] = huge[20] = '\x7f';
    EXPECT_FALSE(ui::ImageDecoder::decode(huge));
    // Empty input, a GIF signature, and PNG or JPEG data cut short all fail to decode.
    for (const std::string& junk :
         {std::string(), std::string("GIF89a"), jpegOf(8, 8).substr(0, 40),
          sim::SimMediaPlayers::coverPNG(0, 8).substr(0, 50)}) {
        EXPECT_FALSE(ui::ImageDecoder::decode(junk));
    }
}

TEST(ArtworkCacheTest, KeepsTheMostRecentlyUsed)
{
    // With capacity two, finding a marks it as used, so inserting c evicts b, the least recently
    // used.
    ArtworkCache cache(2);
    cache.insert("a", ui::Bitmap::create(1, 1));
    cache.insert("b", ui::Bitmap::create(1, 1));
    EXPECT_TRUE(cache.find("a"));
    cache.insert("c", ui::Bitmap::create(1, 1));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_EQ(cache.size(), 2u);
}

} // namespace
