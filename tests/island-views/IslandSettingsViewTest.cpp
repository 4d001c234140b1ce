/*
 * Drives the island settings page through a host whose environment holds the fixture's island. It
 * checks which controls are disabled, the permission-gated downloads switch, and the pinned-apps
 * list. Each page() call builds a fresh host in m_host, so node references from an earlier build
 * go stale. settle() drains the simulated Mac's work before updating, so answers from privacy
 * prompts and open panels reach the page. Controls are found by their anchor text and then by
 * role, and the static helpers for app names and drag destinations are checked directly.
 */
#include "island-views/IslandSettingsView.h"
#include "app/AppContext.h"
#include "base/Defaults.h"
#include "island/IslandFixture.h"
#include "sim/SimOpenPanels.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    using ui::Query;
    using Kind = sim::SimPrivacy::Kind;

    class IslandSettingsViewTest : public IslandFixture {
    protected:
        // Replaces m_host, so any NodeRef taken from an earlier build no longer points into the
        // live tree.
        ui::Host& page()
        {
            m_host = std::make_unique<ui::Host>(
                ui::View(IslandSettingsView()).environmentObject(island()),
                ui::HostOptions {.loop = &loop(), .size = {620, 900}});
            m_host->update();
            return *m_host;
        }
        void settle()
        {
            mac->runUntilIdle();
            m_host->update();
        }
        ui::NodeRef control(const char* anchor) { return m_host->find(Query::anchor(anchor)); }
        bool switchDisabled(const char* anchor)
        {
            return control(anchor).find(Query::role(ui::Role::toggle)).isDisabled();
        }
        static std::filesystem::path app(int i) { return "/Applications/App" + std::to_string(i) + ".app"; }

        // Declared before m_host, so it is constructed before the host and destroyed after it.
        AppContext::Installation installation {mac->platform()};
        std::unique_ptr<ui::Host> m_host;
    };

    constexpr const char* notice
        = "Bu Mac'in ekranında çentik yok. Dynamic Island yalnızca çentikli ekranlarda görünür.";
    constexpr const char* mainSwitches[] = {"Dynamic Island", "Çalan müziği göster", "Siri"};
    constexpr const char* permissionSwitches[] = {"İndirmeler ve AirDrop", "Spotify'da ileri ve geri sarma"};

    TEST_F(IslandSettingsViewTest, DisablingFollowsTheNotchAndTheIsland)
    {
        page();
        EXPECT_FALSE(m_host->find(Query::text(notice)));
        for (auto* key : mainSwitches)
            EXPECT_FALSE(switchDisabled(key)) << key;
        for (auto* key : permissionSwitches)
            EXPECT_FALSE(switchDisabled(key)) << key;

        // The island off: only the three main switches stay usable.
        control("Dynamic Island").find(Query::role(ui::Role::toggle)).toggle();
        settle();
        EXPECT_FALSE(island().isEnabled());
        // The stored value is read back with a default of true, so only a stored false passes.
        EXPECT_EQ(mac->defaults().boolValue(NotchIsland::enabledKey, true), false);
        for (auto* key : mainSwitches)
            EXPECT_FALSE(switchDisabled(key)) << key;
        for (auto* key : permissionSwitches)
            EXPECT_TRUE(switchDisabled(key)) << key;
        EXPECT_TRUE(m_host->find(Query::id(std::string("add"))).isDisabled());

        // No notched screen: the notice under the header, every control disabled.
        island().isEnabled = true;
        mac->screens().setScreens({sim::SimScreens::external(2, platform::Rect(0, 0, 1920, 1080))});
        mac->runUntilIdle();
        page();
        auto shown = m_host->find(Query::text(notice));
        ASSERT_TRUE(shown);
        for (auto* key : mainSwitches)
            EXPECT_TRUE(switchDisabled(key)) << key;
        for (auto* key : permissionSwitches)
            EXPECT_TRUE(switchDisabled(key)) << key;
        EXPECT_TRUE(control("Dynamic Island").find(Query::role(ui::Role::toggle)).isOn()); // stored values still shown
    }

    TEST_F(IslandSettingsViewTest, DownloadsSwitchTurnsOnOnlyOnceGranted)
    {
        page();
        auto downloads = [&] { return control("İndirmeler ve AirDrop").find(Query::role(ui::Role::toggle)); };
        downloads().toggle();
        settle();
        EXPECT_FALSE(downloads().isOn()); // springs back while asking
        // After the simulated prompt grants access, the test settles twice before it expects the
        // switch on and the island's downloads flag set.
        EXPECT_TRUE(mac->privacy().answer(Kind::downloadsFolder, true));
        settle();
        settle();
        EXPECT_TRUE(downloads().isOn());
        EXPECT_TRUE(island().downloads());
        // Turning it off asks nothing: after one settle both the switch and the island read off.
        downloads().toggle();
        settle();
        EXPECT_FALSE(downloads().isOn());
        EXPECT_FALSE(island().downloads());
    }

    TEST_F(IslandSettingsViewTest, PinnedAppsAreAddedRemovedAndReordered)
    {
        page();
        EXPECT_TRUE(m_host->find(Query::text("Henüz uygulama yok.")));
        EXPECT_TRUE(m_host->find(
            Query::text("Çentiğin üzerine gelince iki yanında görünür. En çok 8 uygulama; sürükleyerek sıralayın.")));

        // Cancelling changes nothing; a choice of nine pins eight.
        m_host->find(Query::id(std::string("add"))).find(Query::role(ui::Role::button)).tap();
        settle();
        EXPECT_TRUE(island().pinned().empty());
        std::vector<std::filesystem::path> nine;
        for (int i = 0; i < 9; ++i)
            nine.push_back(app(i));
        // The second panel returns nine apps, but the list stops at eight, so the add button turns
        // disabled.
        mac->openPanels().answer(nine);
        m_host->find(Query::id(std::string("add"))).find(Query::role(ui::Role::button)).tap();
        settle();
        // Both taps showed a panel. The last one's options ask for applications, allow several to
        // be picked, start in /Applications and label the button Ekle.
        ASSERT_EQ(mac->openPanels().shown().size(), 2u);
        const auto& options = mac->openPanels().shown().back();
        EXPECT_EQ(options.allowedContentTypes, std::vector<std::string> {"com.apple.application"});
        EXPECT_TRUE(options.allowsMultipleSelection);
        EXPECT_EQ(options.directory, "/Applications");
        EXPECT_EQ(options.prompt, "Ekle");
        EXPECT_EQ(island().pinned().size(), 8u);
        EXPECT_TRUE(m_host->find(Query::id(std::string("add"))).isDisabled());
        EXPECT_FALSE(m_host->find(Query::text("Henüz uygulama yok.")));

        // Minus removes its row's app.
        auto row = m_host->find(Query::id(app(0).string()));
        // The row's button is the minus. The list shifts up, and with seven left the add button is
        // enabled again.
        row.find(Query::role(ui::Role::button)).tap();
        settle();
        EXPECT_EQ(island().pinned().front(), app(1));
        EXPECT_FALSE(m_host->find(Query::id(std::string("add"))).isDisabled());

        // Dragging the first row two rows down puts it after the third, and stores it.
        row = m_host->find(Query::id(app(1).string()));
        const double h = row.frame().height;
        // Dragged from its middle down by two row heights, app1 moves from index 0 to 2, and the
        // stored array has it at index 2 as well.
        row.drag({20, h / 2}, {20, h / 2 + 2 * h});
        settle();
        EXPECT_EQ(
            island().pinned(),
            (std::vector<std::filesystem::path> {app(2), app(3), app(1), app(4), app(5), app(6), app(7)}));
        EXPECT_EQ(mac->defaults().array(NotchIsland::pinnedKey)->at(2).as<std::string>()->c_str(), app(1).string());
    }

    TEST_F(IslandSettingsViewTest, AppNamesLoseEveryDotApp)
    {
        // Each .app is removed, including one inside the name.
        EXPECT_EQ(IslandSettingsView::appName("/Applications/Safari.app"), "Safari");
        EXPECT_EQ(IslandSettingsView::appName("/Applications/My.app Tools.app"), "My Tools");
        // Downward moves land one past from + offset (0 + 2 → 3) and upward ones at from + offset
        // (3 − 2 → 1); results are held within 0..count (1 + 9 → 5, 1 − 9 → 0).
        EXPECT_EQ(IslandSettingsView::destination(0, 2, 5), 3u);
        EXPECT_EQ(IslandSettingsView::destination(3, -2, 5), 1u);
        EXPECT_EQ(IslandSettingsView::destination(1, 9, 5), 5u);
        EXPECT_EQ(IslandSettingsView::destination(1, -9, 5), 0u);
    }
}
} // namespace irvo::test
