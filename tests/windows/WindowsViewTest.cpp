/*
 * Tests the windows settings page against real DockPreviews, WindowSnapper, CloseButtonQuitter and
 * Permissions objects on a simulated Mac. page() refreshes Permissions, injects the shortcut
 * center and these objects as environment objects, and renders once so queries see content. The
 * tests cover which notice buttons show and which sections are greyed for each permission mix, the
 * restart button, toggles flipping their backing models, page-open refreshing, PNG output in both
 * colour schemes, and the shortcut-to-snap-zone table.
 */
#include "../input/ShortcutFixture.h"

#include "app/Permissions.h"
#include "appkit/Application.h"
#include "base/Defaults.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/DockPreviews.h"
#include "windows/WindowCatalog.h"
#include "windows/WindowSnapper.h"
#include "windows/WindowSwitcher.h"
#include "windows/pages/WindowsView.h"

#include <filesystem>
#include <ranges>

namespace irvo::test {
namespace {

    using ui::Query;

    const char* const noticeTitle = "Pencere özellikleri için izin gerekiyor";

    class WindowsViewTest : public ShortcutFixture {
    protected:
        WindowsViewTest()
        {
            mac->privacy().setTrusted(true);
            mac->privacy().setScreenCapture(true);
            // Both permissions are on before start() runs, so the fixture starts fully granted and
            // each test revokes only what it needs.
            start();
        }
        ~WindowsViewTest() override
        {
            // These are released in this order in the body, so all three go before the catalog and
            // application members and the base fixture are torn down.
            snapper.reset();
            quitter.reset();
            dock.reset();
        }
        std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
        {
            // This picks up whatever setPermissions last put into the simulated privacy state
            // before the page is built.
            permissions->refresh();
            auto h = std::make_unique<ui::Host>(
                windowsPage()
                    .environmentObject(*center)
                    .environmentObject(*dock)
                    .environmentObject(*permissions)
                    .environmentObject(*snapper)
                    .environmentObject(*quitter),
                ui::HostOptions {
                    .loop = &loop(),
                    .colorScheme = scheme,
                    .size = {640, 900},
                    .environment = ui::Environment().withObject(mac->platform())});
            // Without this first render, find would have no content to search.
            h->update();
            return h;
        }
        void setPermissions(bool screen, bool accessibility)
        {
            mac->privacy().setScreenCapture(screen);
            mac->privacy().setTrusted(accessibility);
        }
        static std::filesystem::path outputDir()
        {
            auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-windows-views";
            std::filesystem::create_directories(dir);
            return dir;
        }
        // A section is looked up by its id, for example "alttab" or "placement".
        bool disabled(ui::Host& h, const char* section) { return h.find(Query::id(std::string(section))).isDisabled(); }

        ui::Application application {mac->platform()};
        WindowCatalog catalog {mac->platform(), application};
        // All three take the catalog by reference, so they are declared after it and reset in the
        // destructor before it goes away.
        std::unique_ptr<DockPreviews> dock = std::make_unique<DockPreviews>(mac->platform(), catalog);
        std::unique_ptr<WindowSnapper> snapper = std::make_unique<WindowSnapper>(mac->platform(), catalog);
        std::unique_ptr<CloseButtonQuitter> quitter = std::make_unique<CloseButtonQuitter>(mac->platform(), catalog);
        std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());
    };

    TEST_F(WindowsViewTest, NoticeAndDisabledSectionsFollowThePermissions)
    {
        struct Case {
            const char* name;
            bool screen, accessibility;
            std::vector<std::string> buttons; // in order
            bool windowsDisabled, placementDisabled;
        };
        // Missing Screen Recording greys only the alttab and dock sections. Missing Accessibility
        // also greys placement and closing. When both are missing, the two buttons appear in that
        // order.
        const Case cases[] {
            {"both granted", true, true, {}, false, false},
            {"no Screen Recording", false, true, {"Ekran Kaydı İzni Ver…"}, true, false},
            {"no Accessibility", true, false, {"Erişilebilirlik İzni Ver…"}, true, true},
            {"neither", false, false, {"Ekran Kaydı İzni Ver…", "Erişilebilirlik İzni Ver…"}, true, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            setPermissions(c.screen, c.accessibility);
            auto h = page();
            // The notice is expected exactly when the case lists at least one button.
            const bool notice = !c.buttons.empty();
            EXPECT_EQ(bool(h->find(Query::text(noticeTitle))), notice);
            if (notice) {
                auto buttons = h->find(Query::id(std::string("notice"))).findAll(Query::role(ui::Role::button));
                // ASSERT ends this case on a count mismatch, before buttons[i] could go past the
                // end.
                ASSERT_EQ(buttons.size(), c.buttons.size());
                for (size_t i = 0; i < buttons.size(); ++i)
                    EXPECT_TRUE(buttons[i].find(Query::text(c.buttons[i])));
            }
            EXPECT_EQ(disabled(*h, "alttab"), c.windowsDisabled);
            EXPECT_EQ(disabled(*h, "dock"), c.windowsDisabled);
            EXPECT_EQ(disabled(*h, "placement"), c.placementDisabled);
            EXPECT_EQ(disabled(*h, "closing"), c.placementDisabled);
        }
    }

    TEST_F(WindowsViewTest, RestartButtonAndNoteOnlyWithTheNotice)
    {
        // With the request flag stored and Screen Recording off, the notice gains a second button,
        // and the restart one must come last.
        mac->defaults().set(Permissions::screenRecordingRequestedKey, true);
        setPermissions(false, true);
        auto h = page();
        auto buttons = h->find(Query::id(std::string("notice"))).findAll(Query::role(ui::Role::button));
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_TRUE(buttons.back().find(Query::text("Irvo'yu Yeniden Başlat"))) << "at the right end";
        EXPECT_TRUE(h->find(Query::id(std::string("restartNote"))));

        // Once both are granted the notice goes, and the restart button and its note go with it.
        setPermissions(true, true);
        h = page();
        EXPECT_FALSE(h->find(Query::id(std::string("restart"))));
        EXPECT_FALSE(h->find(Query::id(std::string("restartNote"))));
    }

    TEST_F(WindowsViewTest, TogglesWriteTheirModelsAndTheSearchFindsThem)
    {
        auto h = page();
        struct Row {
            const char* title;
            std::function<bool()> model;
        };
        const Row rows[] {
            {"Pencereler arasında geçiş (Alt-Tab)", [&] { return center->isEnabled(Shortcut::switchWindows); }},
            {"Pencere önizlemelerini göster",
             [&] { return mac->defaults().boolValue(WindowSwitcher::thumbnailsKey, true); }},
            {"Dock'ta pencere önizlemesi", [&] { return dock->isEnabled(); }},
            {"Kenara sürükleyerek yerleştir", [&] { return snapper->isEnabled.peek(); }},
            {"Başlığa çift tıklayınca ekranı kapla", [&] { return snapper->doubleClickMaximize.peek(); }},
            {"Son pencere kapanınca uygulamayı kapat", [&] { return quitter->isEnabled.peek(); }},
        };
        // Backwards: the thumbnails switch is greyed once Alt-Tab is off.
        for (const auto& row : std::ranges::reverse_view(rows)) {
            SCOPED_TRACE(row.title);
            auto anchor = h->find(Query::anchor(row.title));
            ASSERT_TRUE(anchor);
            // The value is read first so the check works from either starting state: it must be
            // the inverse after one toggle.
            const bool before = row.model();
            anchor.find(Query::role(ui::Role::toggle)).toggle();
            // Pending work on the simulated Mac runs before the host re-renders and the model is
            // read again.
            mac->runUntilIdle();
            h->update();
            EXPECT_EQ(row.model(), !before);
        }
    }

    TEST_F(WindowsViewTest, SwitcherOffGreysThumbnailsWithoutChangingThem)
    {
        center->setEnabled(false, Shortcut::switchWindows);
        auto h = page();
        EXPECT_TRUE(h->find(Query::id(std::string("thumbnails"))).isDisabled());
        // Greying the switch must not write the thumbnails key, so the user's choice survives
        // turning Alt-Tab back on.
        EXPECT_FALSE(mac->defaults().has(WindowSwitcher::thumbnailsKey));
    }

    TEST_F(WindowsViewTest, OpeningThePageRefreshesThePermissions)
    {
        // Permissions caches the granted state here. Screen Recording is then revoked without a
        // refresh, so only the page itself can notice the change.
        setPermissions(true, true);
        permissions->refresh();
        setPermissions(false, true);
        // The host is built by hand rather than through page(), because page() would refresh the
        // permissions itself and hide whether the view does.
        auto h = std::make_unique<ui::Host>(
            windowsPage()
                .environmentObject(*center)
                .environmentObject(*dock)
                .environmentObject(*permissions)
                .environmentObject(*snapper)
                .environmentObject(*quitter),
            ui::HostOptions {
                .loop = &loop(), .size = {640, 900}, .environment = ui::Environment().withObject(mac->platform())});
        h->update();
        mac->runUntilIdle();
        // A second render is needed to show state that changed while the loop ran.
        h->update();
        EXPECT_TRUE(h->find(Query::text(noticeTitle)));
    }

    TEST_F(WindowsViewTest, PicturesInLightAndDark)
    {
        // Screen Recording is off so the notice appears in both pictures.
        setPermissions(false, true);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            auto h = page(scheme);
            const bool dark = scheme == ui::ColorScheme::dark;
            // Each scheme writes its own file under the temp directory, and writePNG must report
            // success.
            EXPECT_TRUE(h->writePNG(outputDir() / (dark ? "windows-page-dark.png" : "windows-page-light.png")));
        }
    }

    TEST(SnapShortcutsTest, EachSnapShortcutHasItsZone)
    {
        using Zone = SnapGeometry::Zone;
        // keepAwake is not a snap shortcut, yet snapZone is expected to give center for it as
        // well.
        const std::pair<Shortcut, Zone> table[] {
            {Shortcut::snapLeft, Zone::left},
            {Shortcut::snapRight, Zone::right},
            {Shortcut::snapMaximize, Zone::maximize},
            {Shortcut::snapCenter, Zone::center},
            {Shortcut::snapTopHalf, Zone::topHalf},
            {Shortcut::snapBottomHalf, Zone::bottomHalf},
            {Shortcut::snapLeftThird, Zone::leftThird},
            {Shortcut::snapCenterThird, Zone::centerThird},
            {Shortcut::snapRightThird, Zone::rightThird},
            {Shortcut::snapLeftTwoThirds, Zone::leftTwoThirds},
            {Shortcut::snapRightTwoThirds, Zone::rightTwoThirds},
            {Shortcut::keepAwake, Zone::center},
        };
        for (const auto& [shortcut, zone] : table)
            EXPECT_EQ(snapZone(shortcut), zone) << shortcut.rawValue();
    }

} // namespace
} // namespace irvo::test
