/*
 * Tests how a browser player makes tracks from a simulated browser window: consecutive polls with
 * sound are counted before a track appears, the window title is split into title and site, a video
 * id from the page address fetches a thumbnail, and the page's slider gives progress. It also
 * covers forgetting after silence, the deadline for slow or hung browsers, and the static helpers.
 */
#include "MediaFixture.h"
#include "media/MediaSlider.h"
#include "sim/SimWebPages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

using Page = sim::SimWebPages::Page;
using Slider = sim::SimWebPages::Slider;
constexpr const char* safari = "com.apple.Safari";

class BrowserMediaTest : public test::MediaFixture {
protected:
    BrowserMediaTest() { MediaSlider::forget(); }
    sim::SimWebPages& pages() { return mac->webPages(); }
    int32_t safariPID() { return *mac->workspace().pid(safari); }
    double uptime() { return base::toSeconds(mac->clock().uptime()); }
};

TEST_F(BrowserMediaTest, TwoPlayingPollsMakeATrackFromTheVideoWindowWithItsThumbnail)
{
    startArtwork();
    auto player = make(MediaPlayer::Source::browsers()[0]);
    ASSERT_TRUE(pages().openPage(
        safari, "(3) Lofi beats - Chill mix - YouTube",
        Page {"https://www.youtube.com/watch?v=abc_DEF-12&t=5", {}, 2}));

    // Two playing polls in a row are needed: true, false, true counts only one, and only the next
    // true makes the track.
    player->updateFromBrowser(true);
    player->updateFromBrowser(false); // silence in between starts the count again
    player->updateFromBrowser(true);
    EXPECT_FALSE(player->track.get());
    player->updateFromBrowser(true);
    ASSERT_TRUE(player->track.get());
    // The id is web: plus the whole window title; the title drops the leading (3) and splits at
    // the last separator, leaving YouTube as the artist.
    EXPECT_EQ(
        *player->track.get(),
        (MediaPlayer::Track {"web:(3) Lofi beats - Chill mix - YouTube", "Lofi beats - Chill mix", "YouTube", 0}));
    EXPECT_TRUE(player->isPlaying.get());

    ASSERT_TRUE(test::pumpUntil(loop(), [&] { return bool(player->artwork.get()); }));
    auto thumbs = mac->artworkService()->requests("/vi/abc_DEF-12/mqdefault.jpg");
    ASSERT_EQ(thumbs.size(), 1u);
    // The v= value of the page address names the thumbnail path on the thumbnails host, cached as
    // yt:abc_DEF-12.
    EXPECT_EQ(thumbs[0].headers["Host"], "thumbs.test");
    EXPECT_TRUE(player->artworkCache().contains("yt:abc_DEF-12"));

    // The same window again: no new track, no new fetch.
    mac->artworkService()->clearRequests();
    player->updateFromBrowser(true);
    loop().runUntilIdle();
    EXPECT_TRUE(mac->artworkService()->requests().empty());
}

TEST_F(BrowserMediaTest, SilenceForgetsTheTrackAfterTenMinutes)
{
    auto player = make(MediaPlayer::Source::browsers()[0]);
    player->updateFromBrowser(true);
    player->updateFromBrowser(true);
    ASSERT_TRUE(player->track.get());
    player->updateFromBrowser(false);
    EXPECT_FALSE(player->isPlaying.get());
    // 599 s of silence keeps the track; 2 s more, 601 s in all, passes ten minutes and clears it
    // along with the playing-poll count.
    mac->advance(base::seconds(599));
    player->updateFromBrowser(false);
    EXPECT_TRUE(player->track.get());
    mac->advance(base::seconds(2));
    player->updateFromBrowser(false);
    EXPECT_FALSE(player->track.get());
    EXPECT_EQ(player->playingPolls(), 0);
}

TEST_F(BrowserMediaTest, WithoutAccessibilityTheBrowserNameStandsIn)
{
    mac->privacy().setTrusted(false);
    auto player = make(MediaPlayer::Source::browsers()[0]);
    player->updateFromBrowser(true);
    player->updateFromBrowser(true);
    ASSERT_TRUE(player->track.get());
    // Without Accessibility no title can be read, so the browser's name fills both title and
    // artist and the id is just web:.
    EXPECT_EQ(*player->track.get(), (MediaPlayer::Track {"web:", "Safari", "Safari", 0}));
}

TEST_F(BrowserMediaTest, ASlowOrHungBrowserCostsAPollNoMoreThanTheDeadline)
{
    startArtwork();
    auto player = make(MediaPlayer::Source::browsers()[0]);
    ASSERT_TRUE(pages().openPage(safari, "Clip - YouTube", Page {"https://youtu.be/abcdef", {}, 300}));
    pages().setLatency(safariPID(), 0.01);
    player->updateFromBrowser(true);
    double before = uptime();
    player->updateFromBrowser(true);
    EXPECT_LT(uptime() - before, 0.1); // 300 groups at 10 ms each would take 3 s
    // The deadline cuts the read short: the track still comes from the title, but the address is
    // never reached, so no thumbnail is fetched.
    ASSERT_TRUE(player->track.get());
    EXPECT_EQ(player->track.get()->id, "web:Clip - YouTube");
    loop().runUntilIdle();
    EXPECT_TRUE(mac->artworkService()->requests().empty()); // the address was not reached

    pages().setLatency(safariPID(), 0);
    mac->accessibility().setHung(safariPID(), true);
    before = uptime();
    player->updateFromBrowser(true);
    // A hung browser costs at most browserDeadline; the 1e-9 allows for floating-point rounding.
    EXPECT_LE(uptime() - before, MediaPlayer::browserDeadline + 1e-9);
}

TEST_F(BrowserMediaTest, TitlesSplitAtTheLastSeparator)
{
    // Each case is the window text, the expected title and the part after the last " - " if any; a
    // leading count followed by a blank is dropped, but (x) with no blank stays.
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases {
        {"(12) Song - Artist - YouTube", "Song - Artist", "YouTube"},
        {"Just a title", "Just a title", std::nullopt},
        {"(x)No blank - Site", "(x)No blank", "Site"},
        {"(3) ", "", std::nullopt},
    };
    for (const auto& [text, title, second] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MediaPlayer::split(text), std::pair(title, second));
    }
}

TEST_F(BrowserMediaTest, VideoIDsComeOnlyFromTheSiteAndPlainIDs)
{
    // Only youtube.com with or without www or m, compared without case, and youtu.be count;
    // look-alike hosts and encoded, dotted, empty or 65-character ids give nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", "dQw4w9WgXcQ"},
        {"https://youtube.com/watch?list=x&v=a-b_c", "a-b_c"},
        {"https://M.YouTube.com/watch?v=abc", "abc"},
        {"https://youtu.be/abc123?t=1", "abc123"},
        {"https://youtu.be/", std::nullopt},
        {"https://youtu.be", std::nullopt},
        {"https://notyoutube.com/watch?v=abc", std::nullopt},
        {"https://youtube.com.evil.net/watch?v=abc", std::nullopt},
        {"https://youtu.be.evil.net/abc", std::nullopt},
        {"https://www.youtube.com/watch?v=../../x", std::nullopt},
        {"https://www.youtube.com/watch?v=a%2Fb", std::nullopt},
        {"https://www.youtube.com/watch?v=" + std::string(65, 'a'), std::nullopt},
        {"https://www.youtube.com/watch?v=", std::nullopt},
        {"https://www.youtube.com/watch", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& [url, id] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(MediaPlayer::youTubeID(url), id);
    }
}

TEST_F(BrowserMediaTest, TheVideoSliderIsTheNamedOneOfLargestRange)
{
    // Big has the widest range and Broken progress a value past its maximum, yet neither is
    // picked; Video ilerleme, 0 to 240, beats Seek bar, 0 to 180.
    ASSERT_TRUE(pages().openPage(
        safari, "Page",
        Page {
            "https://example.com",
            {Slider {"Volume", 0, 1, 0.5}, Slider {"Big", 0, 5000, 10}, Slider {"Broken progress", 0, 100, 300},
             Slider {"Seek bar", 0, 180, 30}, Slider {"Video ilerleme", 0, 240, 40}},
            0}));
    auto video = MediaSlider::browserVideo(platform().accessibility, safariPID());
    ASSERT_TRUE(video);
    EXPECT_EQ(*video, std::pair(40.0, 240.0));

    mac->privacy().setTrusted(false);
    // Without Accessibility no slider is read at all.
    EXPECT_FALSE(MediaSlider::browserVideo(platform().accessibility, safariPID()));
}

TEST_F(BrowserMediaTest, ProgressOfABrowserComesFromThePageSlider)
{
    auto player = make(MediaPlayer::Source::browsers()[0]);
    ASSERT_TRUE(pages().playVideo(safari, "Talk - YouTube", "https://www.youtube.com/watch?v=talk", 215));
    player->updateFromBrowser(true);
    player->updateFromBrowser(true);
    // refreshProgress, settle and an idle loop together bring the slider's 215 s length and 12 s
    // position into the track.
    mac->advance(base::seconds(12));
    player->refreshProgress();
    player->settle();
    loop().runUntilIdle();
    ASSERT_TRUE(player->track.get());
    EXPECT_EQ(player->track.get()->duration, 215);
    EXPECT_NEAR(player->position.get(), 12, 1e-6);
    EXPECT_TRUE(player->isPlaying.get());
}

} // namespace
