/*
 * Exercises the Command-Tab window switcher against the simulated machine of WindowsFixture. Each
 * test makes windows and sends synthetic key and flags-changed events through the switcher's
 * single handle entry point. It then runs the simulated run loop and clock and checks the
 * switcher's model, its panel and which window ends up in front. Order matters. After commandTab
 * the tests usually call runUntilIdle, because the window list loads afterwards, and they advance
 * the clock to get past the panel's show delay and fade. Model fields are read with peek, so a
 * read never changes them.
 */
#include "WindowsFixture.h"

#include "appkit/AppKit.h"
#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "appkit/WindowChrome.h"
#include "platform/ScreenCapture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "windows/SwitcherView.h"
#include "windows/WindowCard.h"
#include "windows/WindowSwitcher.h"

namespace irvo::test {
namespace {

    using platform::Event;
    using platform::EventType;
    namespace Flags = platform::EventFlags;

    // Shared fixture: one switcher per test, built when the fixture is built, plus small helpers
    // that turn key presses into the events the switcher expects.
    class WindowSwitcherTest : public WindowsFixture {
    protected:
        // The screen is replaced and the run loop drained before any test body runs, so every
        // panel size and position below is measured against a 1440 by 900 frame.
        WindowSwitcherTest()
        {
            // One 1440-point screen, its whole width visible.
            mac->screens().setScreens({sim::SimScreens::external(1, {0, 0, 1440, 900})});
            mac->runUntilIdle();
        }

        // Windows front to back: the last made is the frontmost.
        std::vector<uint32_t> makeWindows(const std::vector<std::string>& titles)
        {
            // Every call launches Editor, so all windows made here belong to that app.
            const auto pid = launch("Editor");
            std::vector<uint32_t> made;
            // Creating in reverse and inserting at the front keeps the result in title order. For
            // {"A", "B", "C"}, C is made first and A last, so made is {A, B, C} and A is in front.
            for (auto it = titles.rbegin(); it != titles.rend(); ++it)
                made.insert(made.begin(), window(pid, *it));
            return made;
        }

        // The default flags hold Command, so key(48) alone is a further Tab while Command is held.
        // The result is whether the switcher swallowed the event. Passing down as false sends the
        // key-up instead.
        bool key(uint16_t code, uint64_t flags = Flags::command, std::string characters = {}, bool down = true)
        {
            Event e = Event::keyboard(code, down);
            e.flags = flags;
            e.charactersIgnoringModifiers = std::move(characters);
            return switcher->handle(e.type, e);
        }
        // Key code 48 is Tab; with shift the same key steps backwards.
        bool commandTab(bool shift = false) { return key(48, Flags::command | (shift ? Flags::shift : 0)); }
        // A flags change with no flags means every modifier, Command included, was let go. An
        // activation whose list has loaded commits its selection on this event.
        bool release(uint64_t flags = 0)
        {
            Event e;
            e.type = EventType::flagsChanged;
            e.flags = flags;
            return switcher->handle(e.type, e);
        }
        // Assumes at least one window is on screen.
        uint32_t front() { return onScreenFrontToBack().front(); }
        // Checks the pointer first because no panel exists until the first activation has shown
        // one.
        bool panelShown() { return switcher->panel() && switcher->panel()->isVisible(); }
        platform::Size panelSize() { return {switcher->panel()->frame().width, switcher->panel()->frame().height}; }

        // The lambda below reads this on every event, so a test can turn the shortcut off and on
        // between keys.
        bool shortcutOn = true;
        std::shared_ptr<WindowSwitcher> switcher
            = WindowSwitcher::make(mac->platform(), catalog, [this] { return shortcutOn; });
    };

    TEST_F(WindowSwitcherTest, AQuickCommandTabSwitchesWithoutThePanel)
    {
        // Each case gives the moves made before the load and the index, front to back, of the
        // window that must end up in front.
        struct Case {
            const char* name;
            bool shift;
            int extraTabs;
            size_t windows;
            size_t focused; // index into the windows, front to back
        } cases[] = {
            {"Command-Tab picks the window behind the front one", false, 0, 3, 1},
            {"Command-Shift-Tab picks the last", true, 0, 3, 2},
            {"Tabs before the load add steps", false, 2, 3, 0},
            {"one window is selected as it is", false, 0, 1, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Clears the windows left over from the previous case so that each case starts from
            // exactly c.windows windows.
            for (auto w : onScreenFrontToBack())
                mac->appWindows().close(w);
            std::vector<std::string> titles {"A", "B", "C"};
            // Truncates to the case's window count; {"A"} for the single-window case.
            titles.resize(c.windows);
            auto made = makeWindows(titles);
            ASSERT_EQ(front(), made[0]);

            EXPECT_TRUE(commandTab(c.shift));
            for (int i = 0; i < c.extraTabs; ++i)
                EXPECT_TRUE(key(48));
            // Tab counts +1 and Shift-Tab counts -1. The cases give 1, -1, 3 and 1. On three
            // windows -1 wraps to index 2 and 3 wraps to 0. On one window 1 wraps to 0.
            EXPECT_EQ(switcher->pendingMoves(), 1 + c.extraTabs - (c.shift ? 2 : 0));
            EXPECT_TRUE(key(48, Flags::command, {}, false)) << "key ups are swallowed while active";
            // Release returns false because the switcher acts on the flags change but lets it
            // through to others.
            EXPECT_FALSE(release()) << "the flags change passes on";
            mac->runUntilIdle();
            EXPECT_EQ(front(), made[c.focused]);
            EXPECT_FALSE(switcher->isActive());
            // A full second later the panel still has not appeared, because the switch finished
            // before the show delay ran out.
            mac->advance(base::seconds(1));
            EXPECT_FALSE(panelShown());
        }
    }

    TEST_F(WindowSwitcherTest, CommandTabPassesWithoutTheShortcutOrThePermissions)
    {
        makeWindows({"A", "B"});
        // Each of the three gates on its own (shortcut setting, accessibility trust, screen
        // capture permission) makes Command-Tab pass through untouched.
        shortcutOn = false;
        EXPECT_FALSE(commandTab());
        shortcutOn = true;
        mac->privacy().setTrusted(false);
        EXPECT_FALSE(commandTab());
        mac->privacy().setTrusted(true);
        mac->privacy().setScreenCapture(false);
        EXPECT_FALSE(commandTab());
        mac->privacy().setScreenCapture(true);
        // Only Command, with or without Shift, starts an activation; an extra Option or Control
        // lets the key through.
        EXPECT_FALSE(key(48, Flags::command | Flags::alternate)) << "Option-Command-Tab is not ours";
        EXPECT_FALSE(key(48, Flags::control | Flags::command));
        EXPECT_FALSE(switcher->isActive());

        // Trust lost between the key and the load: nothing switches.
        const auto before = front();
        // The key is swallowed because trust still holds; the trust check is made again when the
        // window list loads.
        EXPECT_TRUE(commandTab());
        mac->privacy().setTrusted(false);
        mac->runUntilIdle();
        EXPECT_FALSE(switcher->isActive());
        EXPECT_EQ(front(), before);
    }

    TEST_F(WindowSwitcherTest, HoldingCommandShowsThePanelSizedForTheCards)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < 20; ++i)
            titles.push_back("Pencere " + std::to_string(i));
        makeWindows(titles);
        // Twenty cards on a 1440-point screen are laid out in 5 columns, so 4 rows.
        EXPECT_EQ(WindowSwitcher::columns(20, 1440), 5);

        EXPECT_TRUE(commandTab());
        mac->runUntilIdle();
        // The panel is held back for a short delay, between 0.11 and 0.13 seconds here, so a quick
        // Command-Tab never flashes it.
        mac->advance(base::seconds(0.11));
        EXPECT_FALSE(panelShown());
        mac->advance(base::seconds(0.02));
        ASSERT_TRUE(panelShown());
        auto* panel = switcher->panel();
        EXPECT_EQ(panel->level(), platform::WindowLevel::popUpMenu);
        EXPECT_EQ(panelSize(), (platform::Size {1084, 752}));
        EXPECT_EQ(panel->frame().midX(), 720);
        EXPECT_EQ(panel->frame().midY(), 438) << "centred in the visible frame, below the menu bar";
        // The panel fades in; 0.2 seconds more takes its alpha to full.
        mac->advance(base::seconds(0.2));
        EXPECT_EQ(panel->alphaValue(), 1);

        // "e" matches every "Editor" window; the search row adds 40 points.
        EXPECT_TRUE(key(14, Flags::command, "e"));
        mac->advance(base::seconds(0.5));
        EXPECT_EQ(panelSize(), (platform::Size {1084, 792}));
        // The host is updated before the query so the field holds the new text.
        panel->host()->update();
        EXPECT_EQ(panel->host()->find(ui::Query::id(std::string("query"))).text(), "e");

        // Closing cards down to one leaves the smallest panel.
        EXPECT_TRUE(key(53));
        // The list is read again on every pass, so its front window is kept while all others
        // close.
        for (auto w : onScreenFrontToBack())
            if (w != onScreenFrontToBack().front())
                mac->appWindows().close(w);
        EXPECT_TRUE(commandTab());
        mac->runUntilIdle();
        mac->advance(base::seconds(0.2));
        // With one card the panel shrinks to its smallest frame, 320 by 206 points, and that card
        // is selected.
        EXPECT_EQ(panelSize(), (platform::Size {320, 206}));
        EXPECT_EQ(switcher->model.selection.peek(), 0);
    }

    TEST_F(WindowSwitcherTest, FilteringDeletingReturnAndEscape)
    {
        // A second app whose window sits behind Editor's two, so the filter has to reach past the
        // front app.
        const auto pid = launch("Notlar");
        const auto notes = window(pid, "Alışveriş listesi");
        auto made = makeWindows({"Çizim", "Rapor"}); // Editor's, in front
        mac->runUntilIdle();

        EXPECT_TRUE(commandTab());
        mac->runUntilIdle();
        // Case and diacritics are ignored: "LIS" finds "Alışveriş listesi".
        for (const char* c : {"L", "I", "S"})
            EXPECT_TRUE(key(0, Flags::command, c));
        EXPECT_TRUE(switcher->isSearching());
        ASSERT_EQ(switcher->model.visibleCount(), 1);
        EXPECT_EQ(switcher->model.visible()[0].id, notes);
        // While a query is typed the release is let through and the switcher stays active, so the
        // user can keep typing with Command up.
        EXPECT_FALSE(release());
        mac->runUntilIdle();
        EXPECT_TRUE(switcher->isActive()) << "releasing Command while filtering does not switch";

        // Delete drops one character and selects the first card.
        EXPECT_TRUE(key(51));
        EXPECT_EQ(switcher->model.query.peek(), "LI");
        EXPECT_EQ(switcher->model.selection.peek(), 0);
        EXPECT_TRUE(key(51));
        EXPECT_TRUE(key(51));
        EXPECT_EQ(switcher->model.query.peek(), "");
        EXPECT_TRUE(key(51)) << "Delete with an empty query is swallowed and does nothing";
        EXPECT_EQ(switcher->model.visibleCount(), 3);
        release();
        mac->runUntilIdle();
        EXPECT_TRUE(switcher->isActive()) << "still searching";

        // Spaces only filter nothing out; a control character is not typed.
        EXPECT_TRUE(key(49, 0, "  "));
        EXPECT_EQ(switcher->model.visibleCount(), 3);
        // The escape character is sent with the space key's code and is still not added to the
        // query.
        EXPECT_TRUE(key(49, 0, "\x1b"));
        EXPECT_EQ(switcher->model.query.peek(), "  ");

        // Return focuses the selected match.
        for (const char* c : {"r", "a", "p"})
            key(0, 0, c);
        // Key code 36 is Return; it commits the selected match whatever the modifiers.
        EXPECT_TRUE(key(36));
        mac->runUntilIdle();
        EXPECT_FALSE(switcher->isActive());
        EXPECT_EQ(front(), made[1]);

        // Escape ends without switching; a filter that matches nothing
        // commits nothing either.
        EXPECT_TRUE(commandTab());
        mac->runUntilIdle();
        EXPECT_TRUE(key(53));
        EXPECT_FALSE(switcher->isActive());
        EXPECT_EQ(front(), made[1]);
        EXPECT_TRUE(commandTab());
        mac->runUntilIdle();
        key(0, 0, "q");
        key(0, 0, "z");
        EXPECT_EQ(switcher->model.visibleCount(), 0);
        // Keypad Enter (key code 76) over an empty match list ends the activation, and the front
        // window stays as it was.
        EXPECT_TRUE(key(76));
        mac->runUntilIdle();
        EXPECT_FALSE(switcher->isActive());
        EXPECT_EQ(front(), made[1]);
    }

    TEST_F(WindowSwitcherTest, ArrowsMoveByCardsAndRowsAndWrap)
    {
        makeWindows({"1", "2", "3", "4", "5"});
        commandTab();
        mac->runUntilIdle();
        // Five cards fit in one row of 5 columns, so up and down have no other row to move to.
        ASSERT_EQ(switcher->columns(5), 5);
        struct Step {
            uint16_t key;
            int selection;
        } steps[] = {{124, 2}, {125, 2}, {126, 2}, {124, 3}, {124, 4}, {124, 0}, {123, 4}, {48, 0}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.key);
            EXPECT_TRUE(key(s.key));
            EXPECT_EQ(switcher->model.selection.peek(), s.selection);
        }
        key(48, Flags::command | Flags::shift);
        // Command-Shift-Tab from 0 wraps back to the last card, 4.
        EXPECT_EQ(switcher->model.selection.peek(), 4);
    }

    TEST_F(WindowSwitcherTest, HoverSelectsOnlyOnceThePointerHasMoved)
    {
        makeWindows({"A", "B", "C"});
        // The pointer position when the panel opens is recorded in openedAt, and hover is judged
        // against it.
        mac->events().setPointerLocation({720, 450});
        commandTab();
        mac->runUntilIdle();
        mac->advance(base::seconds(0.3));
        ASSERT_TRUE(panelShown());
        ASSERT_TRUE(switcher->model.openedAt.peek());
        auto* host = switcher->panel()->host();
        host->update();
        auto cards = host->findAll(ui::Query::type<WindowCard>());
        ASSERT_EQ(cards.size(), 3u);
        const auto first = cards[0].frame();
        const ui::Point inFirst {first.x + 100, first.y + 60};

        // A move of 3 and 2 points, about 3.6 points, is too small to count as the pointer moving,
        // so hovering keeps the keyboard's selection.
        mac->events().setPointerLocation({723, 452}); // 3.6 points away
        host->hover(inFirst);
        mac->runUntilIdle();
        EXPECT_EQ(switcher->model.selection.peek(), 1) << "the keyboard's choice stays";
        EXPECT_TRUE(switcher->model.openedAt.peek());

        // Ten points away counts as a move: hover now selects, and openedAt is cleared so later
        // hovers select at once.
        mac->events().setPointerLocation({730, 450});
        host->hover({inFirst.x + 2, inFirst.y});
        mac->runUntilIdle();
        EXPECT_EQ(switcher->model.selection.peek(), 0);
        EXPECT_FALSE(switcher->model.openedAt.peek());

        // A click picks the card under the pointer.
        const auto third = cards[2].frame();
        const auto c = switcher->model.visible()[2].id;
        // A click commits the card it lands on, not the current selection.
        host->click({third.x + 100, third.y + 60});
        mac->runUntilIdle();
        EXPECT_FALSE(switcher->isActive());
        EXPECT_EQ(front(), c);
    }

    TEST_F(WindowSwitcherTest, CardsCloseAndMinimizeTheirWindows)
    {
        auto made = makeWindows({"A", "B", "C"});
        commandTab();
        mac->runUntilIdle();
        auto& model = switcher->model;

        const WindowInfo b = model.windows.peek()[1];
        // Minimizing keeps the card in the list, marked as minimized, instead of removing it.
        model.onMinimize(b);
        mac->runUntilIdle();
        EXPECT_TRUE(mac->appWindows().isMinimized(made[1]));
        ASSERT_EQ(model.windows.peek().size(), 3u);
        EXPECT_TRUE(model.windows.peek()[1].isMinimized) << "the card stays, marked";

        // Selecting the last card and closing it shows the selection pulled back to the new last
        // index, 1.
        model.selection.set(2);
        model.onClose(model.windows.peek()[2]);
        mac->runUntilIdle();
        EXPECT_EQ(model.windows.peek().size(), 2u);
        EXPECT_EQ(model.selection.peek(), 1);
        EXPECT_TRUE(switcher->isActive());

        // With a filter, closing the last match leaves the panel open and empty.
        key(0, 0, "A");
        ASSERT_EQ(model.visibleCount(), 1);
        model.onClose(model.visible()[0]);
        EXPECT_TRUE(switcher->isActive());
        EXPECT_EQ(model.visibleCount(), 0);
        // Without one, closing the last window ends the activation.
        key(51);
        model.onClose(model.visible()[0]);
        EXPECT_FALSE(switcher->isActive());
    }

    TEST_F(WindowSwitcherTest, ThumbnailsFollowTheSetting)
    {
        makeWindows({"A", "B"});
        commandTab();
        mac->runUntilIdle();
        mac->advance(base::seconds(0.5));
        EXPECT_TRUE(switcher->model.isLive.peek());
        EXPECT_EQ(switcher->model.thumbnails.peek().size(), 2u);
        key(53);

        // With the thumbnails default off, the next activation is not live and captures no
        // pictures.
        mac->defaults().set(WindowSwitcher::thumbnailsKey, base::Value(false));
        commandTab();
        mac->runUntilIdle();
        mac->advance(base::seconds(0.5));
        EXPECT_FALSE(switcher->model.isLive.peek());
        EXPECT_TRUE(switcher->model.thumbnails.peek().empty());
    }

    // Once the activation is over, the pictures the switcher showed go at
    // the next cache sweep: the model's and those its hidden cards hold. The
    // next Command-Tab shows the catalog's pictures at once, as before any
    // capture arrives. While an activation runs, a sweep takes nothing.
    TEST_F(WindowSwitcherTest, PicturesOfAHiddenPanelGoAtASweepAndShowAgainAtOnce)
    {
        makeWindows({"A", "B"});
        commandTab();
        mac->runUntilIdle();
        // A sweep while the activation runs and before the panel shows leaves both pictures in
        // place.
        base::dropCachesUnusedSince(base::markCacheEpoch());
        EXPECT_FALSE(panelShown());
        EXPECT_EQ(switcher->model.thumbnails.peek().size(), 2u) << "the panel is yet to show";
        mac->advance(base::seconds(0.5));
        ASSERT_TRUE(panelShown());
        ASSERT_EQ(switcher->model.thumbnails.peek().size(), 2u);
        std::map<uint32_t, std::vector<uint32_t>> shown;
        std::vector<std::weak_ptr<const platform::CapturedImage>> held;
        for (const auto& [number, picture] : switcher->model.thumbnails.peek()) {
            // Copies the pixel values so they can be compared after the originals are freed.
            shown[number] = picture.pixels->pixels;
            held.push_back(picture.pixels);
        }
        key(53);
        EXPECT_FALSE(panelShown());

        // Advancing past the sweep delay triggers the next sweep after Escape has hidden the
        // panel.
        mac->advance(base::seconds(ui::appkit::State::sweepDelay + 1));
        EXPECT_TRUE(switcher->model.thumbnails.peek().empty());
        for (const auto& pixels : held)
            EXPECT_TRUE(pixels.expired()) << "nothing holds the pictures any more";

        // Captures are made to take 0.3 seconds, so the pictures seen straight after the load
        // cannot be new captures.
        mac->screenCapture().setLatency(base::seconds(0.3));
        commandTab();
        mac->runUntilIdle();
        const auto& again = switcher->model.thumbnails.peek();
        ASSERT_EQ(again.size(), 2u);
        for (const auto& [number, pixels] : shown)
            EXPECT_EQ(again.at(number).pixels->pixels, pixels);
    }

    // A tall panel over many windows: the cards off screen are neither built
    // nor captured, the bodies built follow the cards on screen, a picture
    // rebuilds its card alone, and drawing again blurs no shadow.
    TEST_F(WindowSwitcherTest, OpeningOverManyWindowsBuildsOnlyTheCardsOnScreen)
    {
        const auto pid = launch("Editor");
        auto addWindows = [&](int n) {
            for (int i = 0; i < n; ++i)
                window(pid, "Belge " + std::to_string(i), {40.0 + i % 30, 60, 900, 560});
        };
        struct Opening {
            uint64_t bodies;
            int shown;
        };
        // Measures one opening: the bodies built since it began and how many cards lie in the
        // on-screen range.
        auto open = [&]() -> Opening {
            const uint64_t before = switcher->panel() ? switcher->panel()->host()->bodyCount() : 0;
            commandTab();
            mac->runUntilIdle();
            mac->advance(base::seconds(0.5));
            switcher->panel()->host()->update();
            const auto [first, last] = switcher->model.shownCards.peek();
            // The span is last minus first because shownCards is a half-open range of card
            // indices.
            return {switcher->panel()->host()->bodyCount() - before, last - first};
        };

        addWindows(300);
        // The first opening also creates the panel, so it is not measured.
        open();
        key(53);
        mac->runUntilIdle();
        // The second opening, as every later one: the panel is there already.
        const Opening some = open();
        auto* host = switcher->panel()->host();
        // 5 columns; of the 60 rows of a panel 10,944 points high centred
        // on a 900-point screen, rows 27 to 32 show.
        EXPECT_EQ(switcher->model.shownCards.peek(), (std::pair {135, 165}));
        EXPECT_EQ(host->findAll(ui::Query::type<SwitcherCard>()).size(), 30u);
        EXPECT_EQ(catalog.cachedThumbnails().size(), 30u) << "only the windows of cards on screen are captured";
        EXPECT_EQ(switcher->model.thumbnails.peek().size(), 30u);
        // At most six bodies per card on screen plus ten, however many windows exist.
        EXPECT_LE(some.bodies, uint64_t(6 * some.shown + 10));

        // One picture arriving rebuilds its card alone (the card and the
        // window card inside it).
        const auto shown = switcher->model.visible()[150];
        const uint64_t before = host->bodyCount();
        switcher->model.thumbnails.modify([&](auto& map) {
            // The new picture takes another entry's pixels with a different size, so it counts as
            // a change to one card only.
            map[shown.id] = WindowImage {map.begin()->second.pixels, {10, 10}};
        });
        host->update();
        EXPECT_LE(host->bodyCount() - before, 2u);
        EXPECT_GE(host->bodyCount() - before, 1u);

        // Drawn twice: the card shadows are cut once, all cards of a size sharing them.
        ui::Compositor compositor(mac->platform());
        (void)compositor.renderScreen(1, 2);
        // Read after the first render, which cuts the shadows; the later renders, one of them
        // after time has passed, must add none.
        const uint64_t rings = ui::chrome::shadowRingsCut();
        (void)compositor.renderScreen(1, 2);
        mac->advance(base::seconds(0.3));
        (void)compositor.renderScreen(1, 2);
        EXPECT_EQ(ui::chrome::shadowRingsCut(), rings);

        key(53);
        mac->runUntilIdle();
        addWindows(700);
        // A thousand windows give the same on-screen span as three hundred, since the span depends
        // on the panel and screen, not on the window count.
        const Opening many = open();
        EXPECT_EQ(many.shown, some.shown);
        // (An opening whose pictures came back unchanged rebuilds next to nothing.)
        EXPECT_LE(many.bodies, uint64_t(6 * some.shown + 10)) << "1,000 windows build what 300 show, no more";
        EXPECT_LE(many.bodies, uint64_t(6 * many.shown + 10));

        // Filtered down to a few, every card shows and is captured.
        EXPECT_TRUE(key(7, Flags::command, "x"));
        mac->runUntilIdle();
        EXPECT_EQ(switcher->model.shownCards.peek(), (std::pair {0, 0}));
        key(51);
        // "299" matches only "Belge 299", made once in each batch, so two cards remain.
        for (const char* digit : {"2", "9", "9"})
            key(25, Flags::command, digit);
        mac->advance(base::seconds(0.5));
        host->update();
        EXPECT_EQ(switcher->model.visibleCount(), 2) << "Belge 299 of each batch";
        EXPECT_EQ(switcher->model.shownCards.peek(), (std::pair {0, 2}));
        EXPECT_EQ(host->findAll(ui::Query::type<SwitcherCard>()).size(), 2u);
        for (const auto& w : switcher->model.visible())
            EXPECT_TRUE(switcher->model.thumbnails.peek().contains(w.id)) << "newly shown cards are captured";
    }

} // namespace
} // namespace irvo::test
