/*
 * Tests the clipboard history settings page over a simulated Mac. The fixture builds a
 * ClipboardHistory on the Mac's platform and hosts ClipboardSettingsView with that history and the
 * shortcut center as environment objects. Each test copies text through the simulated pasteboard,
 * works the page's toggles, picker and clear button by their anchor or id, then settles before
 * checking the history, the center or the page's count. A change reaches the page only after a
 * settle, so every action is followed by one before anything is read back.
 */
#include "input/ShortcutFixture.h"

#include "base/Defaults.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardSettingsView.h"

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    class ClipboardSettingsViewTest : public ShortcutFixture {
    protected:
        // The history is built on the same platform the page later receives in its environment, so
        // both see one pasteboard.
        ClipboardSettingsViewTest()
        {
            start();
            history = std::make_unique<ClipboardHistory>(mac->platform());
        }
        // Drops the history in the destructor body, ahead of every member and the base fixture's
        // teardown.
        ~ClipboardSettingsViewTest() override { history.reset(); }

        // Hosts the page at 620 by 560 on the Mac's loop with the given scheme; the first update
        // lays it out, so a caller can query it at once.
        std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
        {
            auto h = std::make_unique<ui::Host>(
                ui::View(ClipboardSettingsView()).environmentObject(*history).environmentObject(*center),
                ui::HostOptions {
                    .loop = &loop(),
                    .colorScheme = scheme,
                    .size = {620, 560},
                    .environment = ui::Environment().withObject(mac->platform())});
            h->update();
            return h;
        }
        // Pending Mac work runs first and the host updates after it; in the other order the page
        // would show the state from before the work.
        void settle(ui::Host& h)
        {
            mac->runUntilIdle();
            h.update();
        }
        // The tests count on each copy becoming one record: copy(3) leaves three items. The clock
        // moves 0.4 after each copy.
        void copy(int n)
        {
            for (int i = 0; i < n; ++i) {
                mac->pasteboard().copyText("kayıt " + std::to_string(i));
                advance(0.4);
            }
        }
        // The number is the last text under the node with id "count", so other texts in that node
        // don't disturb it.
        static std::string count(ui::Host& h) { return h.find(Query::id(std::string("count"))).texts().back(); }
        static ui::NodeRef control(ui::Host& h, const char* anchor) { return h.find(Query::anchor(anchor)); }

        AppContext::Installation installation {mac->platform()};
        std::unique_ptr<ClipboardHistory> history;
    };

    // With capture off, the shortcut and limit rows are disabled while clear stays enabled;
    // turning capture back on makes the shortcut toggle work again.
    TEST_F(ClipboardSettingsViewTest, CaptureOffDimsTheShortcutAndLimitButNotClear)
    {
        copy(2);
        auto h = page();
        for (const char* anchor : {"Pano geçmişini kaydet", "⌘⇧V ile göster", "Saklanacak öğe sayısı"})
            EXPECT_TRUE(control(*h, anchor)) << anchor;
        EXPECT_TRUE(h->find(Query::text("Parola yöneticilerinin gizli işaretlediği içerikler kaydedilmez.")));
        EXPECT_EQ(
            control(*h, "Saklanacak öğe sayısı").find(Query::role(ui::Role::picker)).choices(),
            (std::vector<std::string> {"25", "50", "100", "200"}));

        control(*h, "Pano geçmişini kaydet").find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        EXPECT_FALSE(history->isEnabled());
        EXPECT_TRUE(control(*h, "⌘⇧V ile göster").isDisabled());
        EXPECT_TRUE(control(*h, "Saklanacak öğe sayısı").isDisabled());
        EXPECT_FALSE(h->find(Query::id(std::string("clear"))).isDisabled());

        control(*h, "Pano geçmişini kaydet").find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        auto shortcut = control(*h, "⌘⇧V ile göster");
        EXPECT_FALSE(shortcut.isDisabled());
        // The shortcut's state is read first, so the check holds whichever way it started.
        const bool was = center->isEnabled(Shortcut::clipboardHistory);
        shortcut.find(Query::role(ui::Role::toggle)).toggle();
        settle(*h);
        EXPECT_EQ(center->isEnabled(Shortcut::clipboardHistory), !was);
    }

    TEST_F(ClipboardSettingsViewTest, TheLimitTrimsAndTheCountFollows)
    {
        // The limit is raised first so all 60 copies are kept and the count starts at 60; picking
        // 25 then trims the history and the count.
        history->setLimit(100);
        copy(60);
        auto h = page();
        EXPECT_EQ(count(*h), "60");
        control(*h, "Saklanacak öğe sayısı").find(Query::role(ui::Role::picker)).pick(ui::Tag(int64_t(25)));
        settle(*h);
        EXPECT_EQ(history->limit(), 25);
        EXPECT_EQ(count(*h), "25");

        // 30 is not one of the picker's choices, yet the picker must show it as its selection
        // rather than fall back to a listed value.
        history->setLimit(30); // the remote settings can store any value
        settle(*h);
        EXPECT_EQ(
            control(*h, "Saklanacak öğe sayısı").find(Query::role(ui::Role::picker)).selection(), ui::Tag(int64_t(30)));
    }

    // Clear is disabled on an empty history. Each alert answer is queued before the tap that
    // raises the alert: the first answer keeps all three records, the second empties the history.
    TEST_F(ClipboardSettingsViewTest, ClearingAsksFirst)
    {
        auto h = page();
        EXPECT_EQ(count(*h), "0");
        EXPECT_TRUE(h->find(Query::id(std::string("clear"))).isDisabled());

        copy(3);
        settle(*h);
        ASSERT_FALSE(h->find(Query::id(std::string("clear"))).isDisabled());
        mac->application().enqueueAlertAnswer({.buttonTitle = "Vazgeç"});
        h->find(Query::id(std::string("clear"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        EXPECT_EQ(history->items().size(), 3u);

        mac->application().enqueueAlertAnswer({.buttonTitle = "Sil"});
        h->find(Query::id(std::string("clear"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        EXPECT_TRUE(history->items().empty());
        EXPECT_EQ(count(*h), "0");
    }

    TEST_F(ClipboardSettingsViewTest, AnAlertLeftOpenGoesWithItsPage)
    {
        // Counts every window the simulated window server lists, so an open alert counts as one.
        const auto windows = [&] { return mac->windowServer().windowList(platform::WindowListOption::all).size(); };
        copy(2);
        const size_t before = windows();
        auto h = page();
        // No answer is queued, so the alert stays open.
        h->find(Query::id(std::string("clear"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        ASSERT_EQ(windows(), before + 1); // the alert, unanswered
        // Destroying the host and running until idle must close the alert without clearing: both
        // records remain.
        h.reset();
        mac->runUntilIdle();
        EXPECT_EQ(windows(), before);
        EXPECT_EQ(history->items().size(), 2u);
    }

    // Writes the page in both schemes to the test's temporary folder; only the write is checked.
    TEST_F(ClipboardSettingsViewTest, RendersInLightAndDark)
    {
        copy(4);
        const auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-clipboard-views";
        std::filesystem::create_directories(dir);
        for (bool dark : {false, true}) {
            auto h = page(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            EXPECT_TRUE(h->writePNG(dir / (dark ? "clipboard-page-dark.png" : "clipboard-page-light.png")));
        }
    }

} // namespace
} // namespace irvo::test
