/*
 * Checks how island banners come and go on the virtual clock: timed removal, replacement by a
 * newer banner, hover holds with a grace period, untimed banners, taps, a disabled island, and an
 * island destroyed before its timer fires. Tests drive time with `at`, which takes seconds since
 * the fixture was built, so the times in each test read as offsets from its first `show`. `hover`
 * moves the simulated pointer together with the hover flag, so the island's periodic hover look
 * and the flag never disagree.
 */
#include "IslandFixture.h"

#include <cmath>
#include <limits>

using namespace irvo;
using Banner = NotchIsland::Banner;

namespace {

// Banner timings on the virtual clock. Hovering is set by hand here, with the
// pointer on the island so that the hover timer agrees.
struct BannerTest : test::IslandFixture {
    // Calling island() here creates the island before any test step runs, and the pointer then
    // starts on the notch.
    BannerTest()
    {
        island();
        placePointer(notchTop());
    }
    void hover(bool on)
    {
        // The point (756, 300) is where the tests park the pointer off the island, so the hover
        // look sees it leave when the flag goes off.
        placePointer(on ? notchTop() : platform::Point {756, 300});
        island().setHovering(on);
    }
    // Advances to `t` seconds after the test's start.
    void at(double t) { mac->advance(base::Duration(std::llround(t * 1e9)) - (mac->clock().uptime() - m_start)); }
    bool showing() { return island().banner().has_value(); }
    // Returns an empty string when no banner is shown, so comparing IDs needs no separate check.
    std::string shownID() { return island().banner() ? island().banner()->id : ""; }

private:
    // Initialized before the constructor body runs, and every `at` time is measured from this
    // moment.
    base::Duration m_start = mac->clock().uptime();
};

// Not hovered, the banner is still there 10 ms before 1.8 s and gone exactly at 1.8 s, so removal
// uses the full duration with nothing added.
TEST_F(BannerTest, ATimedBannerLeavesExactlyOnTimeWhenNotHovered)
{
    island().show(Banner::Copied {"merhaba"}, 1.8);
    at(1.79);
    EXPECT_TRUE(showing());
    at(1.8);
    EXPECT_FALSE(showing()) << "no grace without a hover";
}

TEST_F(BannerTest, ATimeBelowZeroOrNotANumberEndsTheBannerAtOnceAndAnEndlessOneNever)
{
    // A negative or NaN duration empties the banner once queued work has run. An infinite one
    // schedules no removal, so an hour later it is still there.
    for (double seconds : {-1.0, std::nan("")}) {
        island().show(Banner::Copied {"x"}, seconds);
        mac->runUntilIdle();
        EXPECT_FALSE(showing()) << seconds;
    }
    island().show(Banner::Copied {"x"}, std::numeric_limits<double>::infinity());
    at(3600);
    EXPECT_TRUE(showing());
}

// Showing the same content at 1.0 s makes a new banner due at 1.0 + 1.8 = 2.8 s. The first
// banner's removal at 1.8 s must not remove the second one.
TEST_F(BannerTest, ANewerBannerReplacesTheOlderAndStaysItsFullTime)
{
    island().show(Banner::Copied {"bir"}, 1.8);
    const auto first = shownID();
    at(1.0);
    island().show(Banner::Copied {"bir"}, 1.8);
    EXPECT_NE(shownID(), first) << "the same content is a new banner";
    const auto second = shownID();
    at(2.79);
    EXPECT_EQ(shownID(), second) << "the first banner's removal never fires";
    at(2.8);
    EXPECT_FALSE(showing());
}

TEST_F(BannerTest, AHoverHoldsTheBannerUntilAGraceAfterThePointerLeaves)
{
    // The hover starts at 0.5 s, before the 1.8 s expiry, so the expiry finds the banner hovered
    // and keeps it.
    island().show(Banner::Charging {80}, 1.8);
    at(0.5);
    hover(true);
    at(3.0);
    EXPECT_TRUE(showing()) << "time is up, but the pointer is on it";
    hover(false); // seen by the 0.3 s look at 3.0 + ≤ 0.3, then 1.2 s of grace
    // Looks at 1.8, 2.1, …, 3.0 (still hovering), 3.3: gone at 4.5.
    at(4.49);
    EXPECT_TRUE(showing());
    at(4.5);
    EXPECT_FALSE(showing());
}

TEST_F(BannerTest, APointerBackDuringTheGraceHoldsItAgainButNotForever)
{
    island().show(Banner::Copied {"x"}, 1.8);
    at(0.5);
    hover(true);
    at(2.0);
    hover(false); // seen at 2.1; grace until 3.3
    at(2.5);
    hover(true); // back during the grace
    // The pointer came back at 2.5 s, so the grace that ended at 3.3 s finds it hovered and keeps
    // the banner.
    at(3.31);
    EXPECT_TRUE(showing()) << "hovered when the grace ended";
    at(4.0);
    hover(false); // looks at 3.6, 3.9, 4.2: seen; a new grace until 5.4
    at(5.39);
    EXPECT_TRUE(showing());
    at(5.41);
    EXPECT_FALSE(showing()) << "removed once it is no longer hovered";
}

TEST_F(BannerTest, AnUntimedBannerStaysAndStopsThePendingRemoval)
{
    // The untimed alarm replaces the copied banner, and the 1.8 s removal meant for the copied
    // banner must not take the alarm away two minutes later.
    island().show(Banner::Copied {"x"}, 1.8);
    island().show(Banner::Alarm {"Zamanlayıcı", true}, std::nullopt);
    at(120);
    ASSERT_TRUE(showing());
    EXPECT_TRUE(std::holds_alternative<Banner::Alarm>(island().banner()->kind));
    island().dismissBanner();
    EXPECT_FALSE(showing());
    island().dismissBanner(); // harmless without a banner
}

TEST_F(BannerTest, ATapDismissesOpensAReceivedFileOrLeavesAnAlarm)
{
    // An alarm survives a tap. The keep-awake and received-file banners go, and the received one
    // also has the workspace open its URL.
    island().tapBanner(); // nothing to tap
    EXPECT_FALSE(showing());

    island().show(Banner::Alarm {"Alarm · 07:00", false}, 8);
    island().tapBanner();
    EXPECT_TRUE(showing()) << "an alarm ends with its own button";

    island().show(Banner::KeepAwake {true, "1 saat"}, 2.2);
    island().tapBanner();
    EXPECT_FALSE(showing());

    const std::string url = "file:///Users/me/Downloads/rapor.pdf";
    island().show(Banner::Received {"rapor.pdf", url, true}, 5);
    island().tapBanner();
    EXPECT_FALSE(showing());
    EXPECT_EQ(mac->workspace().openedURLs(), std::vector<std::string> {url});
}

TEST_F(BannerTest, WithoutAPanelNothingIsShownAndNothingChanges)
{
    // With isEnabled false, `show` leaves the earlier untimed banner in place and starts no timer.
    // Ten seconds later, well past the 1.8 s it asked for, the banner is unchanged.
    island().show(Banner::Copied {"önce"}, std::nullopt);
    const auto before = island().banner();
    island().isEnabled = false;
    island().show(Banner::Copied {"sonra"}, 1.8);
    EXPECT_EQ(island().banner(), before);
    at(10);
    EXPECT_EQ(island().banner(), before) << "no removal was started";
}

TEST_F(BannerTest, AnIslandGoneBeforeItsBannerTimeIsNotTouched)
{
    // Reaching the end without a crash after the 1.8 s removal time has passed is the pass
    // condition; SUCCEED only records it.
    island().show(Banner::Copied {"x"}, 1.8);
    dropIsland();
    at(5); // the removal task must not reach the destroyed model
    SUCCEED();
}

} // namespace
