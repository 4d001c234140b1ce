/*
 * Tests the FinderView settings page. It is hosted in a ui::Host with the fixture's FinderCutPaste
 * and a Permissions object as environment objects. page() refreshes permissions before building,
 * so the page reflects the Accessibility trust set just before it, and then updates the host once.
 * The tests check the permission notice and the dimmed switches, and check that each toggle stores
 * false under its own defaults key. They also write PNG pictures of the page and the keyboard card
 * in light and dark.
 */
#include "InputFixture.h"

#include "app/Permissions.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "input/FinderView.h"
#include "input/KeyboardHUD.h"
#include "platform/Appearance.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    class FinderViewTest : public InputFixture {
    protected:
        std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
        {
            permissions->refresh();
            ui::Environment env;
            auto h = std::make_unique<ui::Host>(
                ui::View(FinderView()).environmentObject(finder).environmentObject(*permissions),
                ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = {620, 520}});
            h->update();
            return h;
        }
        static std::filesystem::path outputDir()
        {
            // The pictures go under gtest's temporary directory. create_directories does nothing
            // when the directory already exists.
            auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-input-views";
            std::filesystem::create_directories(dir);
            return dir;
        }
        std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());
    };

    // The order matches the toggles and keys in the switch test, so index i pairs a title, a
    // toggle and a defaults key.
    const char* const titles[] {
        "⌘X ile kes, ⌘V ile taşı", "Delete ile çöpe at", "Enter ile aç, F2 ile yeniden adlandır"};

    TEST_F(FinderViewTest, WithoutAccessibilityTheNoticeShowsAndTheSwitchesAreDimmed)
    {
        mac->privacy().setTrusted(false);
        auto h = page();
        EXPECT_TRUE(h->find(Query::text("Finder kısayolları için Erişilebilirlik izni gerekiyor.")));
        ASSERT_TRUE(h->find(Query::id(std::string("allow"))));
        for (const char* title : titles) {
            SCOPED_TRACE(title);
            auto row = h->find(Query::text(title));
            ASSERT_TRUE(row);
            EXPECT_TRUE(row.isDisabled());
        }
        EXPECT_TRUE(h->find(Query::id(std::string("switches"))).isDisabled());
        // Showing the page stores nothing in defaults.
        EXPECT_FALSE(mac->defaults().has(FinderCutPaste::enabledKey));

        // Granting it (the button asks) removes the notice and enables the switches.
        h->find(Query::id(std::string("allow"))).find(Query::role(ui::Role::button)).tap();
        mac->privacy().setTrusted(true);
        permissions->refresh();
        mac->runUntilIdle();
        h->update();
        EXPECT_FALSE(h->find(Query::text("Finder kısayolları için Erişilebilirlik izni gerekiyor.")));
        EXPECT_FALSE(h->find(Query::id(std::string("switches"))).isDisabled());
    }

    TEST_F(FinderViewTest, EachSwitchIsStoredAtOnceUnderItsKeyAndFoundBySearch)
    {
        auto h = page();
        EXPECT_FALSE(h->find(Query::text("Finder kısayolları için Erişilebilirlik izni gerekiyor.")));
        auto toggles = h->findAll(Query::role(ui::Role::toggle));
        ASSERT_EQ(toggles.size(), 3u);
        const char* keys[] {
            // The order is the enabled switch, delete-to-trash, then enter-opens, which is the
            // order of the toggles on the page.
            FinderCutPaste::enabledKey, FinderCutPaste::deleteToTrashKey, FinderCutPaste::enterOpensKey};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(keys[i]);
            EXPECT_TRUE(toggles[i].isOn());
            toggles[i].toggle();
            // Each toggle writes false under its key at once, and its title is still reachable as
            // an anchor.
            EXPECT_EQ(mac->defaults().object(keys[i]), base::Value(false));
            EXPECT_TRUE(h->find(Query::anchor(titles[i])));
        }
        EXPECT_FALSE(finder.isEnabled.peek() || finder.deleteToTrash.peek() || finder.enterOpens.peek());
    }

    TEST_F(FinderViewTest, PicturesOfThePageAndTheCardInLightAndDark)
    {
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const bool dark = scheme == ui::ColorScheme::dark;
            auto h = page(scheme);
            EXPECT_TRUE(h->writePNG(outputDir() / (dark ? "finder-page-dark.png" : "finder-page-light.png")));
            // The page takes its scheme from HostOptions, but the keyboard card follows the system
            // appearance, so that is switched to match.
            mac->appearance().setSystemAppearance(
                dark ? platform::AppearanceName::darkAqua : platform::AppearanceName::aqua);
            KeyboardHUD::shared().show("capslock.fill", "Caps Lock Açık");
            advance(0.6);
            auto card = KeyboardHUD::shared().panel()->snapshot(2);
            EXPECT_TRUE(card.writePNG(outputDir() / (dark ? "keyboard-card-dark.png" : "keyboard-card-light.png")));
            // Two more seconds let the card leave before the next scheme: it stays 1.3 s after a
            // change and fades for 0.4 s, and 0.6 + 2 s is past both.
            advance(2);
        }
    }

} // namespace
} // namespace irvo::test
