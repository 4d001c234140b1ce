/*
 * Tests the dashboard the panel shows in mixer mode. It covers the header's summary and buttons,
 * the quit card and its keys, which cards appear and in what order, and the headphone battery card
 * and when it is read. Tests fill the fixture's slots with plain text or with flags held in
 * base::Property values, then open the panel. They then change those values and run the Mac until
 * idle so the panel rebuilds. Nodes are found by id or text, and their order is compared through
 * their frames.
 */
#include "MenuFixture.h"

#include "app/AppLanguage.h"
#include "app/Localization.h"
#include "audio/AudioApp.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "menu/BatteryModule.h"
#include "menu/PanelState.h"
#include "sim/Mac.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;
using Device = HeadphoneBattery::Device;

namespace {

struct DashboardTest : test::MenuFixture {
    // Uses the same sequence as the cards fixture: build the controller lazily, wait, open in
    // mixer mode, then let 0.3 s pass before any lookup.
    void openPanel()
    {
        if (!controller)
            makeController();
        advance(0.5); // past the reopening guard
        controller->open(PanelMode::mixer);
        advance(0.3);
    }
    ui::NodeRef byId(const std::string& id) { return find(Query::id(id)); }
    // The ids of the header's buttons, left to right.
    std::vector<std::string> headerButtons()
    {
        std::vector<std::string> ids;
        for (const char* id : {"quit", "clipboard", "settings"})
            if (auto b = byId(id))
                ids.push_back(id);
        // Only buttons present in the tree are kept. They are sorted by their x position so the
        // result reads left to right, whatever order the ids were listed in.
        std::ranges::sort(ids, {}, [&](const std::string& id) { return byId(id).frame().x; });
        return ids;
    }
    // The help text sits on the button inside the node with that id, not on the node itself.
    std::string helpOf(const std::string& id) { return byId(id).find(Query::role(ui::Role::button)).help(); }
    bool quitCardShown() { return bool(byId("quitCard")); }
};

TEST_F(DashboardTest, TheSummarySaysHowManyAppsPlaySound)
{
    auto app = [](const char* name, bool playing) {
        AudioApp a;
        a.name = name;
        a.isPlaying = playing;
        return a;
    };
    struct Case {
        const char* language;
        std::vector<AudioApp> apps;
        std::string expected;
    };
    // Only playing apps are counted: Finder is not playing, so two of three play. A list with none
    // playing, or with no apps at all, gives the silent label.
    const Case cases[] = {
        {"tr", {app("Music", true), app("Safari", true), app("Finder", false)}, "2 uygulama ses çalıyor"},
        {"en", {app("Music", true), app("Safari", true), app("Finder", false)}, "2 apps playing sound"},
        {"tr", {app("Finder", false)}, "Sessiz"},
        {"tr", {}, "Sessiz"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expected);
        mac->defaults().set(AppLanguage::settingsKey, std::string(k.language));
        EXPECT_EQ(panelSummary(k.apps), k.expected);
    }

    // The header shows it for the mixer's apps.
    mac->defaults().set(AppLanguage::settingsKey, std::string("tr"));
    openPanel();
    EXPECT_EQ(byId("summary").text(), panelSummary(mixer->apps.peek()));
    EXPECT_NE(byId("summary").text(), "Sessiz") << "the simulated Mac plays sound at start";
}

TEST_F(DashboardTest, TheClipboardButtonShowsOnlyWhileClipboardHistoryIsOnAndSwitchesTheContent)
{
    base::Property<bool> historyOn {false};
    // The slot reads the property, so setting historyOn later makes the header rebuild with the
    // clipboard button.
    slots.clipboardEnabled = [&] { return historyOn.get(); };
    slots.clipboardList = [] { return ui::Text("Pano listesi"); };
    openPanel();
    EXPECT_EQ(headerButtons(), (std::vector<std::string> {"quit", "settings"}));
    EXPECT_EQ(helpOf("quit"), "Irvo'dan Çık");
    EXPECT_EQ(helpOf("settings"), "Irvo Ayarları");

    historyOn.set(true);
    mac->runUntilIdle();
    EXPECT_EQ(headerButtons(), (std::vector<std::string> {"quit", "clipboard", "settings"}));
    EXPECT_EQ(helpOf("clipboard"), "Pano Geçmişi (⌘⇧V)");

    int willOpen = 0;
    // Counts panel-will-open notifications. Switching mode from the header while the panel is open
    // must post none.
    auto sub = base::NotificationCenter::defaultCenter().addObserver(
        irvoPanelWillOpen, [&](const base::Notification&) { ++willOpen; });
    byId("clipboard").tap();
    advance(0.5);
    EXPECT_EQ(controller->state().mode.peek(), PanelMode::clipboard);
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(willOpen, 0) << "switching from the header posts nothing";
    EXPECT_TRUE(find(Query::text("Pano listesi")));
    // Clipboard mode replaces the dashboard, so the summary is gone.
    EXPECT_FALSE(byId("summary"));
}

TEST_F(DashboardTest, ThePowerButtonShowsTheQuitCardWhereReturnQuitsAndEscapeCancels)
{
    openPanel();
    EXPECT_FALSE(quitCardShown());
    byId("quit").tap();
    advance(0.5);
    ASSERT_TRUE(quitCardShown());
    EXPECT_TRUE(find(Query::text("Irvo'dan çıkılsın mı?")));
    EXPECT_TRUE(find(Query::text("Uygulama sesleri ve ekolayzer varsayılana döner.")));
    // Active: a white glyph on red.
    const auto active = byId("quit").find(Query::role(ui::Role::image)).foregroundColor();
    EXPECT_EQ(active, ui::Color::white().resolved(ui::ColorScheme::light));

    // Pressed again, it hides the card.
    byId("quit").tap();
    advance(0.5);
    EXPECT_FALSE(quitCardShown());
    EXPECT_NE(byId("quit").find(Query::role(ui::Role::image)).foregroundColor(), active);

    // Escape takes the card away and leaves the panel open.
    byId("quit").tap();
    advance(0.5);
    // Escape dismisses only the card. The panel stays open and no termination is requested.
    escape();
    advance(0.5);
    EXPECT_FALSE(quitCardShown());
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(mac->application().terminateRequests(), 0);

    // Return quits.
    byId("quit").tap();
    advance(0.5);
    // Return while the card shows asks the application to terminate, exactly once.
    returnKey();
    EXPECT_EQ(mac->application().terminateRequests(), 1);
}

TEST_F(DashboardTest, EveryOpeningShowsTheDashboardWithoutTheQuitCard)
{
    openPanel();
    byId("quit").tap();
    advance(0.5);
    ASSERT_TRUE(quitCardShown());
    // Closing with the card up must not carry the card into the next opening.
    controller->close();
    openPanel();
    EXPECT_FALSE(quitCardShown());
}

TEST_F(DashboardTest, CardsShowInTheirOrderAndTheBatteryAndDisplaysOnlyWithSomethingToShow)
{
    slots.output = [] { return ui::Text("Çıkış"); };
    slots.quickToggles = [] { return ui::Text("Kısayollar"); };
    slots.displays = [] { return ui::Text("Ekranlar"); };
    slots.equalizer = [] { return ui::Text("Ekolayzer"); };
    slots.apps = [] { return ui::Text("Uygulamalar"); };
    base::Property<bool> displays {false};
    slots.hasDisplays = [&] { return displays.get(); };
    openPanel();
    // Collects the titles that are present and sorts them by their frame's y, giving the
    // top-to-bottom order.
    auto order = [&] {
        std::vector<std::pair<double, std::string>> found;
        for (const char* t : {"Çıkış", "Kısayollar", "Pil", "Ekranlar", "Ekolayzer", "Uygulamalar"})
            if (auto n = find(Query::text(t)))
                found.emplace_back(n.frame().y, t);
        std::ranges::sort(found);
        std::vector<std::string> names;
        for (auto& [y, t] : found)
            names.push_back(t);
        return names;
    };
    // The battery has no devices yet and hasDisplays is false, so neither of those cards shows.
    EXPECT_EQ(order(), (std::vector<std::string> {"Çıkış", "Kısayollar", "Ekolayzer", "Uygulamalar"}));

    // One device at 90% is enough for the battery card, and the displays flag brings in its card.
    // Both sit after the quick toggles and before the equaliser.
    battery->devices.set({{"Kulaklık", true, {{"", 90}}}});
    displays.set(true);
    mac->runUntilIdle();
    EXPECT_EQ(
        order(), (std::vector<std::string> {"Çıkış", "Kısayollar", "Pil", "Ekranlar", "Ekolayzer", "Uygulamalar"}));
}

TEST_F(DashboardTest, OpeningRefreshesTheHeadphoneBatteryAndANewDefaultOutputForcesIt)
{
    // Each battery read launches a process. This helper waits for the battery's background work
    // and the event loop, then counts the launches so far.
    auto launches = [&] {
        battery->waitForBackgroundWork();
        mac->runUntilIdle();
        return mac->processes().launched().size();
    };
    openPanel();
    EXPECT_EQ(launches(), 1u);
    EXPECT_TRUE(byId("battery")) << "the simulated Mac's headphones report their battery";
    controller->close();
    openPanel();
    EXPECT_EQ(launches(), 1u) << "within 20 s of the last read";

    // Switching to any other output device forces a new read even inside that window, raising the
    // count to two.
    const auto current = devices->defaultOutputID.peek();
    for (const auto& d : devices->outputDevices.peek())
        if (d.id != current) {
            devices->setDefault(d, AudioScope::output);
            break;
        }
    mac->runUntilIdle();
    ASSERT_NE(devices->defaultOutputID.peek(), current);
    EXPECT_EQ(launches(), 2u);
}

TEST_F(DashboardTest, TheBatteryCardListsEachPartWithItsSymbolColourAndPercent)
{
    struct Case {
        int percent;
        const char* symbol;
        bool red;
    };
    // The glyph steps up at 13, 38, 63 and 88 percent, and it is red up to 20 and not from 21. 120
    // still uses the full glyph.
    const Case cases[] = {
        {0, "battery.0percent", true},    {12, "battery.0percent", true},    {13, "battery.25percent", true},
        {20, "battery.25percent", true},  {21, "battery.25percent", false},  {37, "battery.25percent", false},
        {38, "battery.50percent", false}, {62, "battery.50percent", false},  {63, "battery.75percent", false},
        {87, "battery.75percent", false}, {88, "battery.100percent", false}, {120, "battery.100percent", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.percent);
        EXPECT_EQ(batteryGlyph(k.percent), (BatteryGlyph {k.symbol, k.red}));
    }

    makeController();
    // Sets one device with two labelled parts and one device with a single unlabelled battery.
    battery->devices.set({
        {"Kablosuz Kulaklık", true, {{"Sol", 12}, {"Sağ", 21}}},
        {"Hoparlör", false, {{"", 64}}},
    });
    openPanel();
    auto card = byId("battery");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card.find(Query::text("Pil")));
    auto headphones = card.find(Query::id(std::string("Kablosuz Kulaklık")));
    ASSERT_TRUE(headphones);
    // Each part lists its label, then its percentage with a trailing percent sign.
    EXPECT_EQ(headphones.texts(), (std::vector<std::string> {"Kablosuz Kulaklık", "Sol", "12%", "Sağ", "21%"}));
    auto colourOf = [](ui::NodeRef group) { return group.find(Query::id(std::string("battery"))).foregroundColor(); };
    const auto red = ui::Color::red().resolved(ui::ColorScheme::light);
    // The left part at 12% is red, and the right part at 21% is above the red limit.
    EXPECT_EQ(colourOf(headphones.find(Query::id(std::string("Sol")))), red);
    EXPECT_NE(colourOf(headphones.find(Query::id(std::string("Sağ")))), red);
    // A battery of the whole device has no label.
    auto speaker = card.find(Query::id(std::string("Hoparlör")));
    EXPECT_EQ(speaker.texts(), (std::vector<std::string> {"Hoparlör", "64%"}));
}

} // namespace
