/*
 * Tests how NotchIsland derives its live activities, mode, secondary bubble and size from stored
 * state: a call, countdowns, a transfer, media players, hover, pins, banners and Siri. The main
 * table sets state on a fresh island for each row and checks all four derived values. Separate
 * tests cover banners, player ranking, the wide-notch clamp, toggling the expanded activity and
 * observation of mode(). The fixture constructor registers the spotify and music fake players in
 * that order, and registration order breaks ties when players are ranked. Sizes are given relative
 * to the fixture's W × H notch.
 */
#include "IslandFixture.h"

#include "island/IslandFit.h"

#include <functional>

using namespace irvo;
using Live = NotchIsland::Live;
using Mode = NotchIsland::Mode;
using Banner = NotchIsland::Banner;

namespace {

constexpr const char* spotify = "com.spotify.client";
constexpr const char* music = "com.apple.Music";

struct ActivityModelTest : test::IslandFixture {
    ActivityModelTest()
    {
        spotifyPlayer = addPlayer(spotify);
        musicPlayer = addPlayer(music);
    }
    // Gives a player a track, playing or paused, with its last change changedAt seconds after a
    // default Date. Among otherwise equal players, the later changedAt ranks first.
    void play(test::FakePlayer& p, bool playing = true, double changedAt = 0)
    {
        p.track = true;
        p.playing = playing;
        p.changed = base::Date {} + base::seconds(changedAt);
    }
    // A 60-second countdown ending a minute after the fake clock's now. The rows pass fromClock
    // true for the one stored in clockCountdown and false for ownCountdown.
    NotchIsland::Countdown aCountdown(bool fromClock = false)
    {
        return {mac->clock().now() + base::seconds(60), 60, false, fromClock};
    }
    std::shared_ptr<test::FakePlayer> spotifyPlayer, musicPlayer;
};

// Every row: the state, then what the island derives from it. W × H is the
// 185 × 32 notch.
TEST_F(ActivityModelTest, DerivedStateFollowsTheStoredState)
{
    // A compact call's or timer's wings hold an hour-long duration in full.
    const double call = 2 * island::fit::compactWing(), timer = call;
    using F = std::function<void(ActivityModelTest&, NotchIsland&)>;
    // One row: a name for SCOPED_TRACE, a setup run on a fresh island, and the activities, mode,
    // secondary and size the island must then derive.
    struct Row {
        const char* name;
        F setup;
        std::vector<Live> activities;
        Mode mode;
        std::optional<Live> secondary;
        platform::Size size;
    };
    const auto hover = [](NotchIsland& i) { i.setHovering(true); };
    // Pins n application paths named App0 up to App(n-1).
    const auto pin = [](NotchIsland& i, int n) {
        std::vector<std::filesystem::path> apps;
        for (int k = 0; k < n; ++k)
            apps.emplace_back("/Applications/App" + std::to_string(k) + ".app");
        i.add(apps);
    };
    // Idle is 8 narrower than the notch. A call or timer adds two compact wings, and hover adds 4
    // a side. Each shelf side holds the larger half of the pins, at least one, at 34 points each
    // plus 12: none, one or two pins give W + 2 × (34 + 12) = W + 92, and five give 3 × 34 + 12 =
    // 114 a side.
    const std::vector<Row> rows {
        {"nothing, pointer away", [](auto&, auto&) {}, {}, Mode::idle(), {}, {W - 8, H}},
        {"nothing, hovered: the shelf, as wide with no pins as with one or two",
         [&](auto&, auto& i) { hover(i); },
         {},
         Mode::apps(),
         {},
         {W + 92, H}},
        {"shelf of three pins: two a side",
         [&](auto&, auto& i) { pin(i, 3), hover(i); },
         {},
         Mode::apps(),
         {},
         {W + 2 * (68 + 12), H}},
        {"shelf of five pins: three a side",
         [&](auto&, auto& i) { pin(i, 5), hover(i); },
         {},
         Mode::apps(),
         {},
         {W + 2 * (102 + 12), H}},
        {"a call",
         [](auto& t, auto& i) { i.call = t.aCall(); },
         {Live::call()},
         Mode::compact(Live::call()),
         {},
         {W + call, H}},
        {"a call, hovered: the wings grow by 4",
         [&](auto& t, auto& i) { i.call = t.aCall(), hover(i); },
         {Live::call()},
         Mode::compact(Live::call()),
         {},
         {W + call + 8, H}},
        {"the Clock's countdown",
         [](auto& t, auto& i) { i.clockCountdown = t.aCountdown(true); },
         {Live::timer()},
         Mode::compact(Live::timer()),
         {},
         {W + timer, H}},
        {"a transfer",
         [](auto&, auto& i) { i.transfer = test::IslandFixture::aTransfer(); },
         {Live::transfer()},
         Mode::compact(Live::transfer()),
         {},
         {W + 72, H}},
        {"music behind other windows",
         [](auto& t, auto&) { t.play(*t.spotifyPlayer); },
         {Live::media(spotify)},
         Mode::compact(Live::media(spotify)),
         {},
         {W + 72, H}},
        {"music of an app in front is not repeated",
         [](auto& t, auto& i) { t.play(*t.spotifyPlayer), i.inFront = {spotify}; },
         {},
         Mode::idle(),
         {},
         {W - 8, H}},
        {"music of an app in front, opened by the user: stays, expanded within 420…440",
         [](auto& t, auto& i) { t.play(*t.spotifyPlayer), i.inFront = {spotify}, i.expanded = Live::media(spotify); },
         {Live::media(spotify)},
         Mode::expanded(Live::media(spotify)),
         {},
         {420, H + 150}},
        {"music with showsMusic off",
         [](auto& t, auto& i) { t.play(*t.spotifyPlayer), i.showsMusic = false; },
         {},
         Mode::idle(),
         {},
         {W - 8, H}},
        {"a call and music: call first, music as the bubble",
         [](auto& t, auto& i) { i.call = t.aCall(), t.play(*t.musicPlayer); },
         {Live::call(), Live::media(music)},
         Mode::compact(Live::call()),
         Live::media(music),
         {W + call, H}},
        {"the bubble tapped: music in front",
         [](auto& t, auto& i) { i.call = t.aCall(), t.play(*t.musicPlayer), i.primary = Live::media(music); },
         {Live::media(music), Live::call()},
         Mode::compact(Live::media(music)),
         Live::call(),
         {W + 72, H}},
        {"a primary that is not listed changes nothing",
         [](auto& t, auto& i) { i.call = t.aCall(), i.primary = Live::transfer(); },
         {Live::call()},
         Mode::compact(Live::call()),
         {},
         {W + call, H}},
        {"call, countdown, transfer in that order",
         [](auto& t, auto& i) { i.transfer = aTransfer(), i.ownCountdown = t.aCountdown(), i.call = t.aCall(); },
         {Live::call(), Live::timer(), Live::transfer()},
         Mode::compact(Live::call()),
         Live::timer(),
         {W + call, H}},
        {"expanded call",
         [](auto& t, auto& i) { i.call = t.aCall(), i.expanded = Live::call(); },
         {Live::call()},
         Mode::expanded(Live::call()),
         {},
         {W + 216, H + 38}},
        {"expanded countdown",
         [](auto& t, auto& i) { i.ownCountdown = t.aCountdown(), i.expanded = Live::timer(); },
         {Live::timer()},
         Mode::expanded(Live::timer()),
         {},
         {W + 216, H + 38}},
        {"expanded transfer",
         [](auto&, auto& i) { i.transfer = aTransfer(), i.expanded = Live::transfer(); },
         {Live::transfer()},
         Mode::expanded(Live::transfer()),
         {},
         {W + 208, H + 30}},
        {"an expanded activity that ended falls back to compact",
         [](auto& t, auto& i) { i.call = t.aCall(), i.expanded = Live::transfer(); },
         {Live::call()},
         Mode::compact(Live::call()),
         {},
         {W + call, H}},
        {"Siri hides everything, banners too",
         [](auto& t, auto& i) { i.call = t.aCall(), i.show(Banner::Copied {"x"}, 1.8), i.siriActive = true; },
         {Live::call()},
         Mode::siri(),
         {},
         {W - 8, H}},
        {"the Siri preview too", [](auto&, auto& i) { i.siriPreview = true; }, {}, Mode::siri(), {}, {W - 8, H}},
    };
    // Each row must start clean. dropIsland() discards the previous row's island, the two defaults
    // keys are removed so pins and the music setting stored by earlier rows do not carry over, and
    // both players lose their track.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dropIsland();
        mac->defaults().remove(NotchIsland::pinnedKey);
        mac->defaults().remove(NotchIsland::showsMusicKey);
        for (auto* p : {spotifyPlayer.get(), musicPlayer.get()})
            p->reset();
        // Setup runs before any derived value is read, so each expectation sees the row's complete
        // state.
        row.setup(*this, island());
        EXPECT_EQ(island().activities(), row.activities);
        EXPECT_EQ(island().mode(), row.mode);
        EXPECT_EQ(island().secondary(), row.secondary);
        EXPECT_EQ(island().size(), row.size);
    }
}

TEST_F(ActivityModelTest, BannersHideActivitiesAndTakeTheirOwnSize)
{
    // A call stays underneath the whole time; the end of the test shows it coming back when the
    // banner goes.
    island().call = aCall();
    struct Row {
        const char* name;
        Banner::Kind kind;
        bool hovering;
        platform::Size size;
    };
    // Sizes by kind: headphones add 132, or 220 wide and 40 taller when hovered; copied is W + 172
    // hovered or not; the alarm is the only unhovered banner that adds height, 38.
    const std::vector<Row> rows {
        {"headphones", Banner::Airpods {"AirPods", "airpods", {{"Sol", 80}}}, false, {W + 132, H}},
        {"headphones, hovered", Banner::Airpods {"AirPods", "airpods", {}}, true, {W + 220, H + 40}},
        {"charging", Banner::Charging {80}, false, {W + 200, H}},
        {"copied", Banner::Copied {"merhaba"}, false, {W + 172, H}},
        {"copied, hovered: no wing allowance", Banner::Copied {"merhaba"}, true, {W + 172, H}},
        {"keep-awake", Banner::KeepAwake {true, "1 saat"}, false, {W + 200, H}},
        {"received", Banner::Received {"a.zip", "file:///Users/me/Downloads/a.zip", false}, false, {W + 220, H}},
        {"alarm", Banner::Alarm {"Zamanlayıcı", true}, false, {W + 192, H + 38}},
    };
    placePointer(notchTop());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        island().setHovering(row.hovering);
        // No duration is given. The mode must name the banner now held, and the size must match
        // this row's kind and hover state.
        island().show(row.kind, std::nullopt);
        ASSERT_TRUE(island().banner());
        EXPECT_EQ(island().mode(), Mode::showing(*island().banner()));
        // While a banner shows there is no secondary bubble, even with the call present.
        EXPECT_EQ(island().secondary(), std::nullopt);
        EXPECT_EQ(island().size(), row.size);
    }
    island().dismissBanner();
    EXPECT_EQ(island().mode(), Mode::compact(Live::call())) << "the call was there all along";
}

TEST_F(ActivityModelTest, PlayersRankBehindFrontPlayingAndLatestChange)
{
    // A third player registered after the fixture's two, so it comes last when all else is equal.
    auto chrome = addPlayer("com.google.Chrome");
    struct Row {
        const char* name;
        std::function<void(ActivityModelTest&, test::FakePlayer& chrome)> setup;
        std::vector<std::string> order;
    };
    // Ranking: apps not in front before apps in front, then playing before paused, then the later
    // changedAt, then registration order; a player without a track is left out. In the first row,
    // paused spotify changed at 9 loses to music playing since 1.
    const std::vector<Row> rows {
        {"the playing one first",
         [](auto& t, auto&) { t.play(*t.spotifyPlayer, false, 9), t.play(*t.musicPlayer, true, 1); },
         {music, spotify}},
        {"both playing: the latest change first",
         [](auto& t, auto&) { t.play(*t.spotifyPlayer, true, 1), t.play(*t.musicPlayer, true, 2); },
         {music, spotify}},
        {"equal in all: the order of the players",
         [](auto& t, auto& c) {
             t.play(c, true, 1), t.play(*t.musicPlayer, true, 1), t.play(*t.spotifyPlayer, true, 1);
         },
         {spotify, music, "com.google.Chrome"}},
        {"an app in front goes last, even playing",
         [](auto& t, auto& c) {
             // Spotify plays and changed last, yet ranks behind paused chrome because spotify is
             // in front. Music was reset and has no track, so it is absent.
             t.play(*t.spotifyPlayer, true, 5), t.play(c, false, 0), t.island().inFront = {spotify};
         },
         {"com.google.Chrome", spotify}},
        {"without a track a player is not listed", [](auto& t, auto&) { t.play(*t.musicPlayer, false, 0); }, {music}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dropIsland();
        for (auto* p : {spotifyPlayer.get(), musicPlayer.get(), chrome.get()})
            p->reset();
        // Chrome is passed in because the row lambdas capture nothing and cannot see this local.
        row.setup(*this, *chrome);
        std::vector<Live> expected;
        for (const auto& id : row.order)
            expected.push_back(Live::media(id));
        EXPECT_EQ(island().activities(), expected);
    }
}

TEST_F(ActivityModelTest, ExpandedMediaIsClampedTo440OnAWideNotch)
{
    // A built-in display with a 230-point notch.
    auto screen = sim::SimScreens::builtinNotched();
    // Screen width minus the 230-point notch, halved, gives each top area beside it. The right one
    // starts where the notch ends, at side + 230, and is 32 high at the top edge.
    const double side = (screen.frame.width - 230) / 2;
    screen.auxiliaryTopLeftArea->width = side;
    screen.auxiliaryTopRightArea = platform::Rect(side + 230, screen.frame.maxY() - 32, side, 32);
    mac->screens().setScreens({screen});
    play(*spotifyPlayer);
    island().expanded = Live::media(spotify);
    // The notch size comes from the gap between the two auxiliary areas set above.
    EXPECT_EQ(island().notch(), (platform::Size {230, 32}));
    // Expanded media spans 420…440 on the standard notch; beside this wider notch it is held at
    // 440, 150 taller than the notch.
    EXPECT_EQ(island().size(), (platform::Size {440, 32 + 150}));
}

TEST_F(ActivityModelTest, ToggleExpandedOpensClosesAndRefreshesThePlayer)
{
    play(*musicPlayer);
    // Opening a media activity reads its player once, so refreshes goes from 0 to 1.
    island().toggleExpanded(Live::media(music));
    EXPECT_EQ(island().expanded.get(), Live::media(music));
    EXPECT_EQ(musicPlayer->refreshes, 1);
    EXPECT_EQ(island().mode(), Mode::expanded(Live::media(music)));
    island().toggleExpanded(Live::media(music));
    EXPECT_EQ(island().expanded.get(), std::nullopt);
    EXPECT_EQ(musicPlayer->refreshes, 1) << "closing reads nothing";
    // The call is opened first; toggling media then replaces the open activity rather than closing
    // it.
    island().toggleExpanded(Live::call());
    island().toggleExpanded(Live::media(music));
    EXPECT_EQ(island().expanded.get(), Live::media(music)) << "another activity replaces the open one";
    // player(id) finds a registered fake by bundle id and gives nullptr for an id with no player.
    EXPECT_EQ(island().player(music), musicPlayer.get());
    EXPECT_EQ(island().player("com.example.none"), nullptr);
}

TEST_F(ActivityModelTest, AViewReadingTheModeHearsEveryInput)
{
    int changes = 0;
    base::ObservationToken token;
    // The tracked block reads mode() to learn its inputs; the change handler counts and then
    // re-arms, so tracking keeps following after the first change. Each input below feeds mode()
    // from a different source, and each must add exactly one change.
    std::function<void()> arm = [&] {
        token = base::withObservationTracking(
            loop(), [&] { (void)island().mode(); }, [&] { ++changes, arm(); });
    };
    arm();
    island().call = aCall();
    // Lets the change notification be delivered on the loop before counting.
    mac->runUntilIdle();
    EXPECT_EQ(changes, 1);
    island().show(Banner::Copied {"x"}, 1.8);
    mac->runUntilIdle();
    EXPECT_EQ(changes, 2);
    island().siriPreview = true;
    mac->runUntilIdle();
    EXPECT_EQ(changes, 3);
}

} // namespace
