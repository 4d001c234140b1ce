/*
 * Tests the KeepAwake service and the quick-toggle tiles of the panel's cards, using the simulated
 * power-management assertions and clock. The service tests call start and stop directly and check
 * the held assertions together with the observable isActive, endsAt and minutes values. The UI
 * tests open the panel, tap the icon or body of the awake and mic tiles, call settle so the views
 * update, and read subtitles, symbols, tints and the durations card. setLocalTime pins the
 * simulated clock to a local wall time so the end times shown in subtitles can be predicted.
 */
#include "CardsFixture.h"

#include "audio/DeviceStore.h"
#include "base/NotificationCenter.h"
#include "menu/KeepAwake.h"
#include "menu/PanelState.h"
#include "sim/Mac.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace irvo;
using ui::Query;
using Assertion = sim::SimPowerManagement::Assertion;

namespace {

struct KeepAwakeTest : test::CardsFixture {
    // A snapshot of the assertions the simulated power management holds at the moment of the call.
    std::vector<Assertion> held() { return mac->powerManagement().assertions(); }
    // Today at hh:mm local time, on the simulated clock.
    void setLocalTime(int hour, int minute)
    {
        // Goes through time_t and broken-down local time so that only the hour and minute change
        // and the date stays today; mktime converts back with the local time zone.
        const std::time_t t = std::chrono::system_clock::to_time_t(mac->clock().now());
        std::tm parts {};
        localtime_r(&t, &parts);
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = 0;
        mac->manualClock()->setNow(std::chrono::system_clock::from_time_t(std::mktime(&parts)));
    }
    // Every tile lookup is scoped to the quickToggles card, so ids such as icon or body resolve
    // within the named tile.
    ui::NodeRef tile(const std::string& id) { return in("quickToggles", Query::id(id)); }
    std::string subtitle(const std::string& tileID) { return tile(tileID).find(Query::id("subtitle")).text(); }
    const QuickTile* tileModel(const std::string& id) { return tile(id).component<QuickTile>(); }
    ui::NodeRef durations() { return in("quickToggles", Query::id("durations")); }
    // The title of the row with the check mark, or "" when none has it.
    std::string checkedRow()
    {
        // The check mark sits in a row whose first text is the row title; a missing mark gives an
        // empty NodeRef that tests false, hence "".
        auto mark = durations().find(Query::id("checkmark"));
        return mark ? mark.parent().texts().front() : "";
    }
};

TEST_F(KeepAwakeTest, HoldsOneAssertionAndReleasesItAtTheEndTime)
{
    // A second start 60 s after the first replaces the running period rather than adding a second
    // assertion.
    keepAwake.start(30);
    advance(60);
    const auto secondStart = mac->clock().now();
    keepAwake.start(30);
    ASSERT_EQ(held().size(), 1u) << "a restart releases the old assertion first";
    EXPECT_EQ(held()[0].name, "Irvo: uyku engelleme");
    EXPECT_EQ(held()[0].type, "PreventUserIdleDisplaySleep");
    EXPECT_EQ(held()[0].level, 255u);
    // The end time counts from the second start, so 30 minutes on from secondStart.
    EXPECT_EQ(keepAwake.endsAt.peek(), secondStart + std::chrono::minutes(30));
    EXPECT_EQ(keepAwake.minutes.peek(), 30);

    // 29:59 after the second start is 30:59 after the first, past the first end time, yet the
    // period is still active.
    advance(29 * 60 + 59);
    EXPECT_TRUE(keepAwake.isActive.peek()) << "the first start's end time no longer counts";
    // At exactly 30 minutes all three values clear and the assertion is released.
    advance(1);
    EXPECT_FALSE(keepAwake.isActive.peek());
    EXPECT_EQ(keepAwake.endsAt.peek(), std::nullopt);
    EXPECT_EQ(keepAwake.minutes.peek(), std::nullopt);
    EXPECT_TRUE(held().empty());
}

TEST_F(KeepAwakeTest, AnIndefiniteRestartDropsTheTimerAndAFailedAssertionLeavesItOff)
{
    keepAwake.start(30);
    // Restarting without a duration takes a new assertion with a new id and no end time.
    const auto first = held().at(0).id;
    keepAwake.start(std::nullopt);
    ASSERT_EQ(held().size(), 1u);
    EXPECT_NE(held()[0].id, first);
    EXPECT_EQ(keepAwake.endsAt.peek(), std::nullopt);
    advance(31 * 60);
    EXPECT_TRUE(keepAwake.isActive.peek()) << "no end without a duration";

    // Every later assertion creation fails, so start(60) ends with nothing held and no duration
    // set.
    mac->powerManagement().setCreationFailure(int32_t(0xE00002BC));
    keepAwake.start(60);
    EXPECT_FALSE(keepAwake.isActive.peek());
    EXPECT_EQ(keepAwake.minutes.peek(), std::nullopt);
    EXPECT_TRUE(held().empty()) << "the running period was stopped before the attempt";
}

TEST_F(KeepAwakeTest, StoppingWhenOffNotifiesNobody)
{
    int changes = 0;
    // Each connection is kept in a, b and c so it stays active while stop runs.
    auto a = keepAwake.isActive.didChange().connect([&] { ++changes; });
    auto b = keepAwake.endsAt.didChange().connect([&] { ++changes; });
    auto c = keepAwake.minutes.didChange().connect([&] { ++changes; });
    keepAwake.stop();
    EXPECT_EQ(changes, 0);
}

TEST_F(KeepAwakeTest, TheTileShowsTheStateAndTheEndTime)
{
    // Pins the clock to 14:00 so a 30-minute choice ends at 14:30.
    setLocalTime(14, 0);
    openPanel();
    EXPECT_EQ(subtitle("awake"), "Kapalı");
    EXPECT_EQ(tileModel("awake")->symbol, "cup.and.saucer.fill");
    EXPECT_FALSE(tileModel("awake")->tint);

    // Tapping the icon starts an indefinite period: no minutes, the indefinite subtitle and a
    // tinted heat-waves symbol.
    tile("awake").find(Query::id("icon")).tap();
    settle();
    EXPECT_TRUE(keepAwake.isActive.peek());
    EXPECT_EQ(keepAwake.minutes.peek(), std::nullopt);
    EXPECT_EQ(subtitle("awake"), "Süresiz");
    EXPECT_EQ(tileModel("awake")->symbol, "cup.and.heat.waves.fill");
    EXPECT_TRUE(tileModel("awake")->tint);

    // The card marks the indefinite row; choosing 30 minutes restarts timed and folds it.
    tile("awake").find(Query::id("body")).tap();
    // Tapping the body opens the durations card and flips the accessory to chevron.up.
    settle();
    EXPECT_EQ(checkedRow(), "Süresiz");
    EXPECT_EQ(tileModel("awake")->accessory, "chevron.up");
    // Pins 14:00 again just before the choice, so the end time is exactly 14:30.
    setLocalTime(14, 0);
    durations().find(Query::text("30 dakika")).tap();
    settle();
    // Choosing a duration folds the card, so durations() is empty.
    EXPECT_FALSE(durations());
    EXPECT_EQ(keepAwake.minutes.peek(), 30);
    EXPECT_EQ(subtitle("awake"), "14:30'e kadar");
    // The controller is rebuilt and the panel reopened so the subtitle is formatted again with the
    // 12-hour setting.
    mac->locale().setUses24HourTime(false);
    controller.reset();
    openPanel();
    EXPECT_EQ(subtitle("awake"), "2:30 PM'e kadar");

    tile("awake").find(Query::id("body")).tap();
    settle();
    EXPECT_EQ(checkedRow(), "30 dakika");
    // The allow-sleep row appears only while the period runs, as the icon tap below shows.
    EXPECT_TRUE(durations().find(Query::id("allowSleep")));
    // The icon stops it; the open card stays and loses its "allow sleep" row.
    tile("awake").find(Query::id("icon")).tap();
    settle();
    EXPECT_FALSE(keepAwake.isActive.peek());
    ASSERT_TRUE(durations());
    EXPECT_FALSE(durations().find(Query::id("allowSleep")));
    EXPECT_EQ(checkedRow(), "");
}

TEST_F(KeepAwakeTest, AllowSleepStopsAndEveryOpeningStartsFolded)
{
    openPanel();
    keepAwake.start(60);
    tile("awake").find(Query::id("body")).tap();
    settle();
    durations().find(Query::id("allowSleep")).tap();
    settle();
    EXPECT_FALSE(keepAwake.isActive.peek());
    EXPECT_FALSE(durations());

    // The card is unfolded again, then a panel-will-open notification folds it, so each opening
    // starts folded.
    tile("awake").find(Query::id("body")).tap();
    settle();
    ASSERT_TRUE(durations());
    base::NotificationCenter::defaultCenter().post(irvoPanelWillOpen);
    settle();
    EXPECT_FALSE(durations());
}

TEST_F(KeepAwakeTest, TheMicrophoneTileMutesFromIconOrBody)
{
    openPanel();
    // Both the icon and the body toggle the microphone; the second tap restores the unmuted state,
    // so the next part starts from the same state.
    for (const char* part : {"icon", "body"}) {
        SCOPED_TRACE(part);
        tile("mic").find(Query::id(part)).tap();
        settle();
        EXPECT_TRUE(devices->microphoneMuted.peek());
        EXPECT_EQ(subtitle("mic"), "Kapalı");
        EXPECT_EQ(tileModel("mic")->symbol, "mic.slash.fill");
        // Muted shows a red tint; unmuted shows none.
        EXPECT_EQ(tileModel("mic")->tint, std::optional<ui::Color>(ui::Color::red()));
        tile("mic").find(Query::id(part)).tap();
        settle();
        EXPECT_FALSE(devices->microphoneMuted.peek());
        EXPECT_EQ(subtitle("mic"), "Açık");
        EXPECT_FALSE(tileModel("mic")->tint);
    }
}

} // namespace
