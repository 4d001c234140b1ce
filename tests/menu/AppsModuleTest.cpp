/*
 * Tests the card that lists audio apps in the mixer panel and how it writes the mixer's per-app
 * settings. It covers each row's volume slider, percentage label, mute button, playing indicator
 * and output menu. Tests open the panel through CardsFixture, change a slider value or the mixer
 * directly, call settle, then look up nodes in the apps card by id. An app at full volume keeps no
 * settings entry, which several tests check through settings.peek().contains.
 */
#include "CardsFixture.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "controls/CapsuleSlider.h"
#include "mixer/Mixer.h"
#include "sim/Mac.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;

namespace {

struct AppsModuleTest : test::CardsFixture {
    // Returns the first listed app with the Music bundle id. If none is listed, the test records a
    // failure and gets a default AudioApp, so later lookups by its empty id find nothing.
    AudioApp music()
    {
        for (const auto& app : mixer->apps.peek())
            if (app.id == "com.apple.Music")
                return app;
        ADD_FAILURE() << "Music is not listed";
        return {};
    }
    // A row is found by the app's id inside the card with id "apps".
    ui::NodeRef row(const std::string& appID) { return card("apps").find(Query::id(appID)); }
    const CapsuleSlider* slider(const std::string& appID)
    {
        // component yields the slider control behind the node, so tests can set its value the way
        // a drag would.
        return row(appID).find(Query::id("slider")).component<CapsuleSlider>();
    }
    // Builds apps that run nowhere. For i = 3 this gives id "app.3", name "App 3" and owner pid
    // 9003.
    static AudioApp fakeApp(int i)
    {
        AudioApp a;
        a.id = "app." + std::to_string(i);
        a.name = "App " + std::to_string(i);
        a.ownerPID = 9000 + i;
        return a;
    }
};

TEST_F(AppsModuleTest, TheSliderSnapsNearFullVolumeAndPassesEveryOtherValueUnchanged)
{
    openPanel();
    const auto app = music();
    struct Case {
        float dragged;
        float stored;
        const char* percent;
    };
    // Drags within 0.03 of 1.0 on either side are stored as exactly 1.0 and shown as "%100". 0.96
    // and 1.25 fall outside that band and are stored as dragged.
    const Case cases[] = {
        {0.98f, 1.0f, "%100"}, {1.02f, 1.0f, "%100"}, {0.97f, 1.0f, "%100"},
        {1.03f, 1.0f, "%100"}, {0.96f, 0.96f, "%96"}, {1.25f, 1.25f, "%125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragged);
        slider(app.id)->value.set(c.dragged);
        settle();
        EXPECT_FLOAT_EQ(mixer->settingsFor(app).volume, c.stored);
        EXPECT_EQ(mixer->settings.peek().contains(app.id), c.stored != 1.0f) << "full volume leaves no entry";
        EXPECT_EQ(row(app.id).find(Query::id("percent")).text(), c.percent);
    }
}

TEST_F(AppsModuleTest, TheRangeAndMarkerFollowTheBoostLimit)
{
    struct Case {
        double maxBoost;
        float upper;
        bool marker;
    };
    // The slider's top follows the boost limit but never drops below 1.0, as the 0.5 case shows.
    // The marker at 1.0 appears only when the range goes past it.
    for (const auto& c : {Case {1.0, 1.0f, false}, Case {2.0, 2.0f, true}, Case {0.5, 1.0f, false}}) {
        SCOPED_TRACE(c.maxBoost);
        mac->defaults().set(Mixer::maxBoostKey, c.maxBoost);
        // The range is read when the panel is built, so the controller is dropped and rebuilt for
        // each limit.
        controller.reset();
        openPanel();
        const auto* s = slider(music().id);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->range, (LevelRange {0, c.upper}));
        EXPECT_EQ(s->marker.value_or(0), c.marker ? 1.0f : 0.0f);
        EXPECT_EQ(s->height, 16);
    }
}

TEST_F(AppsModuleTest, BoostedPercentagesAreColouredAndWeighted)
{
    mac->defaults().set(Mixer::maxBoostKey, 2.0);
    openPanel();
    const auto app = music();
    struct Case {
        float volume;
        ui::Color color;
        ui::FontWeight weight;
    };
    // With a limit of 2.0, volumes above 1.0 up to 1.5 are orange and volumes above 1.5 are red,
    // both semibold. 1.0 and below stay secondary and regular. Digits are tabular in every case.
    const Case cases[] = {
        {1.0f, ui::Color::secondary(), ui::FontWeight::regular}, {1.04f, ui::Color::orange(), ui::FontWeight::semibold},
        {1.5f, ui::Color::orange(), ui::FontWeight::semibold},   {1.51f, ui::Color::red(), ui::FontWeight::semibold},
        {0.4f, ui::Color::secondary(), ui::FontWeight::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        mixer->setVolume(c.volume, app);
        settle();
        auto percent = row(app.id).find(Query::id("percent"));
        EXPECT_EQ(percent.foregroundColor(), resolved(c.color));
        EXPECT_EQ(percent.font().fontWeight, c.weight);
        EXPECT_TRUE(percent.font().tabularDigits);
    }
}

TEST_F(AppsModuleTest, AMutedRowIsGreyedWithoutIndicatorAndADragUnmutesIt)
{
    openPanel();
    const auto app = music();
    ASSERT_TRUE(app.isPlaying);
    EXPECT_TRUE(row(app.id).find(Query::id("playing")));
    EXPECT_EQ(row(app.id).find(Query::id("playing")).symbolEffects().size(), 1u) << "animates while open";

    // Muting hides the playing indicator even though Music still plays. It also dims the icon to
    // half opacity and dims the slider, shows a badge and replaces the percentage with the muted
    // label.
    row(app.id).find(Query::id("mute")).tap();
    settle();
    EXPECT_TRUE(mixer->settingsFor(app).muted);
    auto r = row(app.id);
    EXPECT_EQ(r.find(Query::id("percent")).text(), "Sessiz");
    EXPECT_FALSE(r.find(Query::id("playing"))) << "no indicator while muted, even though it plays";
    EXPECT_TRUE(r.find(Query::id("muteBadge")));
    EXPECT_DOUBLE_EQ(r.find(Query::id("icon")).opacity(), 0.5);
    EXPECT_TRUE(slider(app.id)->isDimmed);
    EXPECT_EQ(r.find(Query::id("mute")).help(), "Sesi Aç");

    // Dragging a muted app's slider clears the mute and stores the new volume.
    slider(app.id)->value.set(0.5f);
    settle();
    EXPECT_FALSE(mixer->settingsFor(app).muted);
    EXPECT_EQ(row(app.id).find(Query::id("percent")).text(), "%50");
    EXPECT_FALSE(row(app.id).find(Query::id("muteBadge")));
}

TEST_F(AppsModuleTest, EmptyStateErrorAndTheListsHeight)
{
    openPanel();
    // The card's trailing text is the number of listed apps.
    EXPECT_EQ(in("apps", Query::id("trailing")).text(), std::to_string(mixer->apps.peek().size()));

    mixer->apps.set({});
    mixer->lastError.set(std::string("Ses yakalanamadı"));
    settle();
    EXPECT_TRUE(in("apps", Query::id("empty")));
    EXPECT_TRUE(in("apps", Query::text("Ses çalan uygulama yok")));
    EXPECT_TRUE(in("apps", Query::text("Ses yakalanamadı"))) << "the error shows with the empty state";
    EXPECT_FALSE(in("apps", Query::id("trailing"))) << "no count for an empty list";

    // A short list keeps its content height; a long one stops at the cap and scrolls.
    for (int count : {4, 9}) {
        SCOPED_TRACE(count);
        std::vector<AudioApp> apps;
        for (int i = 0; i < count; ++i)
            apps.push_back(fakeApp(i));
        mixer->apps.set(apps);
        mac->runUntilIdle(); // before the mixer's next poll lists the real apps again
        const auto list = in("apps", Query::id("list")).frame();
        const auto first = row(apps.front().id).frame();
        const auto last = row(apps.back().id).frame();
        // With 4 rows the list is as tall as its rows, from the top of the first to the bottom of
        // the last, within half a point. With 9 rows it stops at maxListHeight.
        if (count < 5)
            EXPECT_NEAR(list.height, last.maxY() - first.y, 0.5);
        else
            EXPECT_DOUBLE_EQ(list.height, AppsModule::maxListHeight);
    }
}

TEST_F(AppsModuleTest, TheOutputMenuRoutesAndResetsTheApp)
{
    const auto app = music();
    // The output menu is hosted on its own, with the mixer and the device store in its
    // environment.
    ui::Host host(
        ui::View(AppOutputMenu(app)).environmentObject(*mixer).environmentObject(*devices).padding(20),
        {.size = {300, 400}});
    mac->runUntilIdle();
    auto menu = [&] { return host.find(Query::role(ui::Role::menu)); };
    EXPECT_EQ(menu().help(), "Çıkış aygıtı");
    host.click(menu().frame().center());
    ASSERT_TRUE(host.isMenuOpen());
    const auto titles = host.menuTitles();
    // The first entry names the system default with the current default device's name, and the
    // last entry resets the app.
    EXPECT_EQ(titles.front(), "Sistem Varsayılanı (MacBook Pro Speakers)");
    EXPECT_NE(std::ranges::find(titles, "4K Monitor"), titles.end());
    EXPECT_EQ(titles.back(), "Varsayılana Döndür");

    host.chooseMenuItem("External Headphones");
    mac->runUntilIdle();
    // Choosing a device by name stores that device's UID in the app's settings.
    EXPECT_EQ(mixer->settingsFor(app).outputUID, "BuiltInHeadphoneOutputDevice");

    host.click(menu().frame().center());
    // Resetting removes the app's settings entry altogether.
    host.chooseMenuItem("Varsayılana Döndür");
    mac->runUntilIdle();
    EXPECT_FALSE(mixer->settings.peek().contains(app.id));
}

} // namespace
