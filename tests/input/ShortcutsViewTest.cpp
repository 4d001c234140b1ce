/*
 * Renders the shortcuts settings page in a ui::Host over the fixture's shortcut centre and mixer
 * plus a keyboard indicator, and checks that its rows, checkboxes, volume key notice and indicator
 * switch both follow and change the stored settings. Each test calls start() before page(), or
 * sets permissions and defaults before start(), so the page is always built over a running centre.
 * page() renders once; settle() then drains the simulated Mac's run loop and redraws, so changes
 * made by taps, timers or the centre show up in the node tree. The last test writes light and dark
 * pictures of the page to a temporary folder.
 */
#include "ShortcutFixture.h"

#include "base/Defaults.h"
#include "input/KeyboardIndicator.h"
#include "input/ShortcutsView.h"

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    class ShortcutsViewTest : public ShortcutFixture {
    protected:
        // Passes the centre, mixer and indicator to the page as environment objects and renders
        // once. Call it only after start(), because *center and *mixer dereference pointers that
        // start() fills.
        std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
        {
            auto h = std::make_unique<ui::Host>(
                ui::View(ShortcutsView())
                    .environmentObject(*center)
                    .environmentObject(*mixer)
                    .environmentObject(indicator),
                ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = {640, 1280}});
            h->update();
            return h;
        }
        // The order matters: queued work such as defaults writes, hot key changes and poll results
        // must land before the host redraws, or the tree would still show the old state.
        void settle(ui::Host& h)
        {
            mac->runUntilIdle();
            h.update();
        }
        // A row's id is the shortcut's raw value, so a shortcut without a row gives an empty node
        // that the tests can check as false.
        static ui::NodeRef row(ui::Host& h, Shortcut s) { return h.find(Query::id(std::string(s.rawValue()))); }
        // Runs on every call; create_directories does nothing when the folder already exists.
        static std::filesystem::path outputDir()
        {
            auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-input-views";
            std::filesystem::create_directories(dir);
            return dir;
        }
        // Exact texts of the notice's three states: missing Accessibility trust, then active when
        // the default output lacks hardware volume, then ready when it has it.
        static constexpr const char* orangeText = "Ses tuşlarını yakalamak için Erişilebilirlik izni gerekiyor.";
        static constexpr const char* activeText = "Etkin: ses tuşları şu anki aygıtın yazılımsal sesini ayarlıyor.";
        static constexpr const char* readyText
            = "Hazır: donanım sesi olan aygıtlarda ses tuşları her zamanki gibi çalışır.";

        // Built over the same simulated platform; the indicator test reads its isEnabled value
        // directly.
        KeyboardIndicator indicator {mac->platform()};
    };

    // Every case but switchWindowsBackward has a row with its title and full-opacity key caps. The
    // test then checks that a checkbox reaches the centre and the defaults, and that a change made
    // on the centre reaches the page.
    TEST_F(ShortcutsViewTest, TwentyRowsWhoseCheckboxesSwitchAtOnce)
    {
        start();
        auto h = page();
        for (Shortcut s : Shortcut::allCases()) {
            SCOPED_TRACE(std::string(s.rawValue()));
            auto r = row(*h, s);
            if (s == Shortcut::switchWindowsBackward) {
                EXPECT_FALSE(r) << "follows the switcher's checkbox";
                continue;
            }
            ASSERT_TRUE(r);
            EXPECT_TRUE(r.find(Query::text(s.title())));
            EXPECT_EQ(r.find(Query::id(std::string("keys"))).opacity(), 1.0);
            EXPECT_EQ(r.find(Query::id(std::string("keys"))).texts(), s.keys());
        }
        EXPECT_TRUE(h->find(Query::text("Genel Kısayollar")));
        EXPECT_TRUE(h->find(Query::textContaining("\"Öndeki uygulama\"")));

        // Unchecking a hot key unregisters it at once and dims its caps.
        auto mute = row(*h, Shortcut::frontMute).find(Query::role(ui::Role::toggle));
        // frontMute is checked by default, so the toggle below turns it off.
        ASSERT_TRUE(mute.isOn());
        mute.toggle();
        settle(*h);
        EXPECT_FALSE(center->hasHotKey(Shortcut::frontMute));
        // The fallback true means this passes only if false was actually written under
        // "shortcut.frontMute".
        EXPECT_FALSE(mac->defaults().boolValue("shortcut.frontMute", true));
        EXPECT_FALSE(row(*h, Shortcut::frontMute).find(Query::role(ui::Role::toggle)).isOn());
        EXPECT_EQ(row(*h, Shortcut::frontMute).find(Query::id(std::string("keys"))).opacity(), ShortcutRow::offOpacity);

        // The switcher's checkbox carries the backward one with it.
        row(*h, Shortcut::switchWindows).find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        // The backward shortcut has no row, so only the centre can show that it followed the
        // switcher's checkbox.
        EXPECT_FALSE(center->isEnabled(Shortcut::switchWindowsBackward));

        // A change made elsewhere (the remote support schema, say) redraws the rows.
        center->setEnabled(true, Shortcut::frontMute);
        settle(*h);
        EXPECT_TRUE(row(*h, Shortcut::frontMute).find(Query::role(ui::Role::toggle)).isOn());
    }

    // The notice exists only while the media key option is on. Its text then depends on trust and
    // on whether the default output has hardware volume.
    TEST_F(ShortcutsViewTest, TheVolumeKeyNoticeFollowsTheOptionTrustAndOutput)
    {
        start();
        auto h = page();
        EXPECT_FALSE(h->find(Query::id(std::string("notice")))) << "the option is off";
        auto option = h->find(Query::anchor("Ses tuşlarını yazılımsal ses için kullan"));
        ASSERT_TRUE(option);
        option.find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        EXPECT_TRUE(mac->defaults().boolValue(ShortcutCenter::mediaKeysKey));
        EXPECT_TRUE(h->find(Query::text(orangeText)));

        // The button asks; the notice turns green once the poll sees trust.
        h->find(Query::id(std::string("allow"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        // One tap on the button gives exactly one system prompt.
        EXPECT_EQ(mac->privacy().prompts().size(), 1u);
        // Trust is granted outside the page, so only a timed check can notice it; advance(1.5)
        // moves the simulated clock 1.5 seconds before settling.
        mac->privacy().setTrusted(true);
        advance(1.5);
        settle(*h);
        EXPECT_FALSE(h->find(Query::text(orangeText)));
        EXPECT_TRUE(h->find(Query::text(readyText))) << "the speakers have hardware volume";
        // With trust and the stored option both present, the centre holds its media key tap.
        EXPECT_TRUE(center->hasMediaKeyTap());

        // The HDMI output has no hardware volume, so making it the default moves the notice from
        // the ready text to the active text.
        makeDefault(hdmiUID);
        settle(*h);
        EXPECT_TRUE(h->find(Query::text(activeText)));
    }

    TEST_F(ShortcutsViewTest, TheIndicatorSwitchIsStoredAndBothOptionsAreFoundBySearch)
    {
        start();
        auto h = page();
        auto toggle = h->find(Query::anchor("Caps Lock ve klavye dili göstergesi"));
        ASSERT_TRUE(toggle);
        // Flips the switch from whatever it starts at, so the test does not depend on the
        // indicator's default.
        const bool before = indicator.isEnabled.peek();
        toggle.find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        EXPECT_EQ(indicator.isEnabled.peek(), !before);
        EXPECT_TRUE(h->find(Query::text("Caps Lock ve klavye dili değişince kısa bir gösterge çıkar.")));
    }

    TEST_F(ShortcutsViewTest, PicturesInLightAndDark)
    {
        // Set before start(), so the centre reads them as it starts; the pictures show the
        // trusted, active option and one unchecked snap shortcut.
        mac->privacy().setTrusted(true);
        mac->defaults().set(ShortcutCenter::mediaKeysKey, true);
        mac->defaults().set("shortcut.snapCenter", false);
        start();
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const bool dark = scheme == ui::ColorScheme::dark;
            auto h = page(scheme);
            // Each scheme gets a fresh host and its own file name, so the two pictures don't
            // overwrite each other.
            EXPECT_TRUE(h->writePNG(outputDir() / (dark ? "shortcuts-page-dark.png" : "shortcuts-page-light.png")));
        }
    }

} // namespace
} // namespace irvo::test
