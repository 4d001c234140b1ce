/*
 * Tests DockPreviews, the panel of window cards shown when the pointer rests on a Dock icon, along
 * with its window peek, its live window view, the background cursor and the Dock auto-hide
 * restore. The fixture sets up a single 1440 × 900 screen and turns the feature on in defaults
 * before it creates DockPreviews. Its apps are launched with a bundle identifier, path and icon,
 * so they appear in the simulated Dock. Tests either call show and hide directly with a DockItem,
 * or move the pointer with injected events and advance the clock past the hover delays. State is
 * checked through the model's windows, thumbnails and hovered values.
 */
#include "WindowsFixture.h"

#include "appkit/AppKit.h"
#include "appkit/Panel.h"
#include "platform/PointerCursor.h"
#include "platform/ScreenCapture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "windows/DockPreviewView.h"
#include "windows/DockPreviews.h"
#include "windows/LiveWindowView.h"
#include "windows/WindowCard.h"
#include "windows/WindowPeek.h"

namespace irvo::test {
namespace {

    using platform::Rect;

    class DockPreviewsTest : public WindowsFixture {
    protected:
        DockPreviewsTest()
        {
            // Cleared so each test starts as if this process had not yet enabled the background
            // cursor, which is otherwise done once per process.
            BackgroundCursor::resetForTesting();
            // One 1440 × 900 screen with a 64-point Dock at the bottom.
            platform::ScreenInfo screen = sim::SimScreens::external(1, {0, 0, 1440, 900});
            // The visible frame starts above the 64-point Dock: y 64, height 900 − 64 − 24 = 812.
            screen.visibleFrame = Rect(0, 64, 1440, 900 - 64 - 24);
            mac->screens().setScreens({screen});
            mac->runUntilIdle();
            // The setting is stored before DockPreviews is built, so it starts switched on.
            mac->defaults().set(DockPreviews::settingsKey, base::Value(true));
            previews = std::make_unique<DockPreviews>(mac->platform(), catalog);
        }

        // An app with a Dock icon.
        int32_t launch(const std::string& name)
        {
            // This launch shadows the fixture's own. The bundle identifier, path and icon it adds
            // are what give the app a Dock icon here.
            sim::SimWorkspace::ProcessSpec spec;
            spec.name = name;
            spec.bundleIdentifier = "com.example." + name;
            spec.bundlePath = "/Applications/" + name + ".app";
            spec.icon = platform::AppIcon {name.substr(0, 1), 0x3478F6FF};
            return mac->workspace().launch(spec);
        }
        // The default frame is a 60-point icon at x 500 in a bottom Dock, so its centre is at x
        // 530.
        DockPreviews::DockItem item(int32_t pid, Rect frame = {500, 4, 60, 60}) { return {pid, "Editor", frame}; }
        // Moves the pointer (global, bottom-left) as the hardware does.
        void pointTo(platform::Point p)
        {
            // Flips y using the 900-point screen height, so bottom-left (700, 500) becomes
            // top-left (700, 400).
            const platform::Point topLeft {p.x, 900 - p.y};
            mac->events().inject(platform::Event::mouse(platform::EventType::mouseMoved, topLeft, {}));
        }
        platform::Point onIcon(int32_t pid)
        {
            auto frame = mac->dock().iconFrame(pid);
            EXPECT_TRUE(frame);
            // After a failed expectation this returns the origin, so the test goes on and fails on
            // its own checks instead of dereferencing an empty frame.
            return frame ? platform::Point {frame->midX(), frame->midY()} : platform::Point {};
        }
        // This is also false before any panel has been made.
        bool panelShown() { return previews->panel() && previews->panel()->isVisible(); }
        Rect panelFrame() { return previews->panel()->frame(); }
        void wait(double seconds) { mac->advance(base::seconds(seconds)); }

        std::unique_ptr<DockPreviews> previews;
    };

    TEST_F(DockPreviewsTest, PanelSizeAndPlacement)
    {
        // One card is 214 × 200. With these sizes, each extra column adds 198 points and a second
        // row adds 158: 214 + 4 × 198 = 1006 and 200 + 158 = 358. Seven windows still fit two rows
        // of five, so the size does not grow.
        EXPECT_EQ(DockPreviews::panelSize(1), (platform::Size {214, 200}));
        EXPECT_EQ(DockPreviews::panelSize(6), (platform::Size {1006, 358}));
        EXPECT_EQ(DockPreviews::panelSize(7), (platform::Size {1006, 358}));

        const auto pid = launch("Editor");
        window(pid, "One");
        previews->show(item(pid));
        ASSERT_TRUE(panelShown());
        // The panel is centred on the default icon: 530 − 214 / 2 = 423.
        EXPECT_EQ(panelFrame(), Rect(423, 98, 214, 200));
        EXPECT_EQ(previews->panel()->level(), platform::WindowLevel::popUpMenu);

        // On the left, beside the icon and centred on it, but 8 points from
        // every screen edge; on the right, to the icon's left.
        struct Case {
            const char* side;
            Rect icon;
            Rect panel;
        } cases[] = {
            {"left", {4, 400, 60, 60}, {76, 330, 214, 200}},
            {"left", {4, 10, 60, 60}, {76, 8, 214, 200}},
            {"right", {1376, 880, 60, 60}, {1150, 692, 214, 200}},
            {"bottom", {1400, 4, 60, 60}, {1218, 98, 214, 200}},
        };
        // Worked cases follow. On the left, an icon at y 400 has its middle at 430, so the panel's
        // y is 430 − 100 = 330 and its x is 64 + 12 = 76. An icon at y 10 would put the panel at
        // −60, which is raised to 8. On the right, x is 1376 − 12 − 214 = 1150 and y is capped at
        // 900 − 8 − 200 = 692. At the bottom, 1430 − 107 = 1323 is capped at 1440 − 8 − 214 =
        // 1218.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.icon.y));
            mac->dock().setOrientation(c.side);
            // Hidden before each show, so every case starts from a closed panel and takes its
            // frame from the new icon and orientation.
            previews->hide(true);
            previews->show(item(pid, c.icon));
            EXPECT_EQ(panelFrame(), c.panel);
        }
    }

    TEST_F(DockPreviewsTest, RestingOnAnIconShowsItsWindowsAndLeavingHides)
    {
        const auto editor = launch("Editor");
        const auto viewer = launch("Viewer");
        window(editor, "E1");
        window(editor, "E2");
        window(viewer, "V1");
        const auto idle = launch("Idle"); // no windows
        ASSERT_TRUE(previews->isRunning());
        wait(0.1);

        pointTo(onIcon(editor));
        // The rest delay lies between 0.34 and 0.36 s: no panel at 0.34 s, a panel by 0.36 s.
        wait(0.34);
        EXPECT_FALSE(panelShown());
        wait(0.02);
        ASSERT_TRUE(panelShown());
        EXPECT_EQ(previews->model.appName.peek(), "Editor");
        EXPECT_EQ(previews->model.windows.peek().size(), 2u);

        // Another app's icon while open: 0.05 s.
        wait(0.05);
        pointTo(onIcon(viewer));
        // Moving to another icon while the panel is open switches it between 0.04 and 0.06 s
        // later.
        wait(0.04);
        EXPECT_EQ(previews->model.appName.peek(), "Editor");
        wait(0.02);
        EXPECT_EQ(previews->model.appName.peek(), "Viewer");

        // Leaving and coming back within 0.25 s keeps the panel.
        wait(0.05);
        pointTo({700, 500});
        // Away for 0.2 s, which is under the 0.25 s grace, so the panel is kept.
        wait(0.2);
        pointTo(onIcon(viewer));
        wait(0.5);
        EXPECT_TRUE(panelShown());
        // Over the panel (or within 6 points of it) it stays too.
        const Rect frame = panelFrame();
        // Five points above the panel's top edge in bottom-left coordinates, inside the 6-point
        // margin.
        pointTo({frame.midX(), frame.maxY() + 5});
        wait(0.5);
        EXPECT_TRUE(panelShown());
        // Elsewhere it fades out after 0.25 s.
        pointTo({700, 500});
        // The panel is still shown at 0.24 s and gone by 0.44 s. Hiding also empties the model's
        // window list.
        wait(0.24);
        EXPECT_TRUE(panelShown());
        wait(0.2);
        EXPECT_FALSE(panelShown());
        EXPECT_TRUE(previews->model.windows.peek().empty());

        // An app without windows: no panel, and the icon is ignored until left.
        pointTo(onIcon(idle));
        wait(0.5);
        EXPECT_FALSE(panelShown());
        // The app still counts as hovered although nothing was shown, which is how its icon stays
        // ignored until the pointer leaves.
        EXPECT_EQ(previews->hoveredApp(), idle);
    }

    TEST_F(DockPreviewsTest, TrackingIsThrottledAndHitTestsOnlyNearTheDock)
    {
        const auto editor = launch("Editor");
        window(editor, "E1");
        const auto start = onIcon(editor);
        // Every 10 ms for a second, along the Dock, then far above it.
        for (int i = 0; i < 100; ++i) {
            // 100 moves, 10 ms apart, along the Dock's height. Between 19 and 25 evaluations means
            // roughly one per 50 ms, and every evaluation near the Dock runs one hit test.
            pointTo({200 + i * 10.0, start.y});
            wait(0.01);
        }
        EXPECT_LE(previews->evaluations(), 25);
        EXPECT_GE(previews->evaluations(), 19);
        EXPECT_EQ(previews->hitTests(), previews->evaluations());
        const int before = previews->hitTests();
        for (int i = 0; i < 100; ++i) {
            // y runs from 141 to 240, always more than 140 points from the Dock, so the hit test
            // count must not move.
            pointTo({200 + i * 10.0, 141.0 + i});
            wait(0.01);
        }
        EXPECT_EQ(previews->hitTests(), before) << "no hit test beyond 140 points from the Dock's edge";

        // Clicks count as pointer events and are throttled alike.
        wait(0.05);
        const int evaluated = previews->evaluations();
        mac->events().inject(
            platform::Event::mouse(platform::EventType::leftMouseDown, {700, 100}, platform::MouseButton::left));
        wait(0.01);
        mac->events().inject(
            platform::Event::mouse(platform::EventType::leftMouseDown, {700, 100}, platform::MouseButton::left));
        EXPECT_EQ(previews->evaluations(), evaluated + 1);
    }

    TEST_F(DockPreviewsTest, NothingRunsWithoutPermissionsOrWhenOff)
    {
        // Turning the feature off stops it and writes false, so a read that defaults to true still
        // returns false.
        previews->setEnabled(false);
        EXPECT_FALSE(previews->isRunning());
        EXPECT_FALSE(mac->defaults().boolValue(DockPreviews::settingsKey, true));
        mac->privacy().setScreenCapture(false);
        // Enabled without Screen Recording: the setting is stored as true, but nothing runs.
        previews->setEnabled(true);
        EXPECT_FALSE(previews->isRunning());
        EXPECT_TRUE(mac->defaults().boolValue(DockPreviews::settingsKey));
        mac->privacy().setScreenCapture(true);
        // After the permission is granted, start brings the previews up.
        previews->start();
        EXPECT_TRUE(previews->isRunning());

        // Items that are not application icons of running apps give no item.
        const auto editor = launch("Editor");
        const auto p = onIcon(editor);
        auto icons = mac->dock().icons();
        ASSERT_FALSE(icons.empty());
        EXPECT_TRUE(previews->dockItem(p));
        // Same x, but y 500 is well above the Dock, over the screen.
        EXPECT_FALSE(previews->dockItem({p.x, 500})) << "a window, not the Dock";
        // Gives the last Dock icon the Trash subrole. Since dockItem(p) then fails, that last icon
        // is the one under p, Editor's.
        mac->accessibility().setAttribute(icons.back().element, "AXSubrole", std::string("AXTrashDockItem"));
        EXPECT_FALSE(previews->dockItem(p));
    }

    TEST_F(DockPreviewsTest, CardsPickCloseAndMinimize)
    {
        const auto editor = launch("Editor");
        const auto a = window(editor, "A");
        const auto b = window(editor, "B");
        window(editor, "C");
        previews->show(item(editor));
        ASSERT_EQ(previews->model.windows.peek().size(), 3u);
        auto& m = previews->model;

        // Closing one of several shrinks around the middle.
        m.onClose(m.windows.peek()[0]);
        wait(0.5);
        // Two cards make the panel 214 + 198 = 412 wide, still centred on the icon at x 530.
        EXPECT_EQ(panelFrame(), Rect(530 - 206, 98, 412, 200));
        // This minimizes B. Its card stays in the list, marked minimized, so two cards remain.
        m.onMinimize(m.windows.peek()[0]);
        EXPECT_TRUE(mac->appWindows().isMinimized(b));
        EXPECT_TRUE(m.windows.peek()[0].isMinimized);
        EXPECT_EQ(m.windows.peek().size(), 2u);

        // A pick hides at once, then focuses.
        m.onPick(m.windows.peek()[1]);
        EXPECT_FALSE(panelShown());
        mac->runUntilIdle();
        EXPECT_EQ(onScreenFrontToBack().front(), a);

        // Closing the last card hides at once.
        previews->show(item(editor));
        // Closes cards until none are left; the last close must hide the panel without any wait.
        while (!m.windows.peek().empty())
            m.onClose(m.windows.peek()[0]);
        EXPECT_FALSE(panelShown());
    }

    // A hidden panel's pictures go at the next cache sweep; showing it
    // again shows the catalog's pictures at once.
    TEST_F(DockPreviewsTest, PicturesOfAHiddenPanelGoAtASweep)
    {
        const auto editor = launch("Editor");
        const auto a = window(editor, "A");
        window(editor, "B");
        previews->show(item(editor));
        wait(0.5);
        ASSERT_EQ(previews->model.thumbnails.peek().size(), 2u);
        // Held weakly so the test can tell whether the pixels themselves are freed, not just
        // removed from the model.
        std::weak_ptr<const platform::CapturedImage> held = previews->model.thumbnails.peek().at(a).pixels;
        previews->hide(false);
        wait(0.5);
        ASSERT_FALSE(panelShown());

        // One second past the sweep delay, so a sweep has run since the panel was hidden.
        wait(ui::appkit::State::sweepDelay + 1);
        EXPECT_TRUE(previews->model.thumbnails.peek().empty());
        EXPECT_TRUE(held.expired());

        // With a 0.3 s capture latency, pictures present right after show cannot come from new
        // captures.
        mac->screenCapture().setLatency(base::seconds(0.3));
        previews->show(item(editor));
        EXPECT_EQ(previews->model.thumbnails.peek().size(), 2u);
    }

    TEST_F(DockPreviewsTest, ThePanelViewMarksTheHoveredCard)
    {
        const auto editor = launch("Editor");
        for (int i = 0; i < 7; ++i)
            window(editor, "W" + std::to_string(i));
        // An icon at x 700 centres the 1006-point, five-column panel at x 730.
        previews->show(item(editor, {700, 4, 60, 60}));
        auto* host = previews->panel()->host();
        // Lays out the host so its card nodes can be queried.
        host->update();
        auto cards = host->findAll(ui::Query::type<WindowCard>());
        ASSERT_EQ(cards.size(), 7u);
        // The row step of 158 matches the height a second row adds in panelSize.
        EXPECT_EQ(cards[5].frame().minY(), cards[0].frame().minY() + 158) << "5 columns, the sixth card below";

        auto& m = previews->model;
        auto centre = [](const ui::NodeRef& n) { return ui::Point {n.frame().midX(), n.frame().midY()}; };
        mac->workspace().activate(editor);
        host->hover(centre(cards[0]));
        mac->runUntilIdle();
        EXPECT_EQ(m.hovered.peek(), m.windows.peek()[0].id);
        EXPECT_EQ(mac->cursor().shown(), platform::CursorKind::pointingHand)
            << "set in the background once the connection allows it";
        host->hover(centre(cards[1]));
        mac->runUntilIdle();
        EXPECT_EQ(m.hovered.peek(), m.windows.peek()[1].id);
        // (2, 2) lies outside every card, so hovered clears and the cursor goes back to an arrow.
        host->hover({2, 2});
        mac->runUntilIdle();
        EXPECT_FALSE(m.hovered.peek());
        EXPECT_EQ(mac->cursor().shown(), platform::CursorKind::arrow);

        // The minimized window's card has only the close button.
        m.onMinimize(m.windows.peek()[2]);
        host->update();
        // The cards are queried again after the minimize, before the third card is hovered.
        cards = host->findAll(ui::Query::type<WindowCard>());
        host->hover(centre(cards[2]));
        host->update();
        EXPECT_TRUE(host->find(ui::Query::id(std::string("xmark"))));
        EXPECT_FALSE(host->find(ui::Query::id(std::string("minus"))));
    }

    TEST_F(DockPreviewsTest, HoveringACardPeeksAtItsWindow)
    {
        const auto editor = launch("Editor");
        const auto back = window(editor, "Back", {100, 100, 600, 400});
        const auto front = window(editor, "Front", {300, 200, 600, 400});
        (void)back;
        mac->runUntilIdle();
        previews->show(item(editor));
        auto& m = previews->model;
        auto& peek = previews->peek();
        // Returns the model's copy of a window by id, or an empty WindowInfo if the window is not
        // listed.
        auto find = [&](uint32_t id) {
            for (const auto& w : m.windows.peek())
                if (w.id == id)
                    return w;
            return WindowInfo {};
        };

        // The first hover waits 0.2 s.
        m.hovered.set(back);
        m.onHover(find(back));
        wait(0.19);
        // Nothing is shown at 0.19 s, and the peek is up by 0.21 s.
        EXPECT_FALSE(peek.current());
        wait(0.02);
        ASSERT_EQ(peek.current(), back);
        ASSERT_TRUE(peek.panel());
        EXPECT_TRUE(peek.panel()->ignoresMouseEvents());
        EXPECT_EQ(peek.panel()->level(), WindowPeek::level);
        // The overlay covers the whole 1440 × 900 screen.
        EXPECT_EQ(peek.panel()->frame(), Rect(0, 0, 1440, 900));
        EXPECT_EQ(peek.liveFrame(), Rect(100, 100, 600, 400)) << "the window's place, top-left in the overlay";
        EXPECT_EQ(peek.liveView().windowID(), back);
        // 15 frames per second is a 66 ms capture interval by
        // WindowStream::frameIntervalMilliseconds.
        EXPECT_EQ(peek.liveView().framesPerSecond(), 15);

        // Card to card switches at once; the frontmost window gets no peek.
        m.hovered.set(front);
        // Front was opened last, at an overlapping frame, so it lies over Back.
        m.onHover(find(front));
        mac->runUntilIdle();
        EXPECT_FALSE(peek.current()) << "the frontmost window is in plain view";

        // Leaving the cards hides the peek after 0.15 s.
        m.hovered.set(back);
        m.onHover(find(back));
        wait(0.25);
        ASSERT_EQ(peek.current(), back);
        m.hovered.set(std::nullopt);
        m.onHover(std::nullopt);
        // The peek is still up at 0.14 s and gone by 0.16 s. The live view's window id is then
        // cleared to 0.
        wait(0.14);
        EXPECT_TRUE(peek.current());
        wait(0.02);
        EXPECT_FALSE(peek.current());
        EXPECT_EQ(peek.liveView().windowID(), 0u);
    }

    TEST_F(DockPreviewsTest, ThePeekSkipsMinimizedWindowsAndShowsEachWindowOnce)
    {
        const auto editor = launch("Editor");
        const auto w = window(editor, "W", {100, 100, 600, 400});
        auto& peek = previews->peek();
        WindowInfo info {w, editor, "Editor", "W", false};
        // show is called on the peek directly, with no model or card in between.
        peek.show(info, std::nullopt);
        wait(0.05);
        // Kept so the stream can be compared after a second show of the same window.
        auto stream = peek.liveView().stream();
        peek.show(info, std::nullopt);
        EXPECT_EQ(peek.liveView().stream(), stream) << "the same window does not restart the capture";
        wait(0.5);
        EXPECT_EQ(peek.panel()->alphaValue(), 1);

        // A minimized window under a new id clears the current peek, while the panel fades out
        // instead of vanishing at once.
        info.isMinimized = true;
        info.id = window(editor, "Other");
        peek.show(info, std::nullopt);
        EXPECT_FALSE(peek.current());
        wait(0.05);
        EXPECT_TRUE(peek.panel()->isVisible()) << "fading out";
        // A show during the fade keeps the panel in.
        info.isMinimized = false;
        peek.show(info, std::nullopt);
        wait(0.5);
        EXPECT_TRUE(peek.panel()->isVisible());
        EXPECT_EQ(peek.panel()->alphaValue(), 1);
    }

    TEST_F(DockPreviewsTest, BackgroundCursorAndDockAutoHide)
    {
        // The property is already set before this test calls enable, although the fixture reset
        // it. A further enable makes no new private lookup and changes the property only the one
        // time.
        EXPECT_EQ(mac->cursor().connectionProperty("SetsCursorInBackground"), true);
        const int lookups = mac->privateWindowCalls().lookups();
        BackgroundCursor::enable(mac->platform());
        EXPECT_EQ(mac->privateWindowCalls().lookups(), lookups) << "once per process";
        EXPECT_EQ(mac->cursor().propertyChanges(), 1);

        using Symbol = sim::SimPrivateWindowCalls::Symbol;
        struct Case {
            const char* name;
            std::optional<bool> paused;
            bool symbol;
            bool autoHide;
            bool keyKept;
        } cases[] = {
            {"paused: auto-hide back on, key gone", true, true, true, false},
            {"not paused", false, true, false, true},
            {"absent", std::nullopt, true, false, false},
            {"no private call: nothing, key kept", true, false, false, true},
        };
        // Each case starts with auto-hide off and the key removed, then sets the stored paused
        // flag and whether the private call exists. Auto-hide comes back on only for a stored true
        // with the call present, and only then is the key removed.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            mac->dock().setAutoHide(false);
            mac->defaults().remove(DockAutoHide::pausedKey);
            if (c.paused)
                mac->defaults().set(DockAutoHide::pausedKey, base::Value(*c.paused));
            mac->privateWindowCalls().setAvailable(Symbol::dockAutoHide, c.symbol);
            DockAutoHide::resume(mac->platform());
            EXPECT_EQ(mac->dock().autoHide(), c.autoHide);
            EXPECT_EQ(mac->defaults().has(DockAutoHide::pausedKey), c.keyKept);
            // A second call gives the same result in every case.
            DockAutoHide::resume(mac->platform());
            EXPECT_EQ(mac->dock().autoHide(), c.autoHide) << "restored once";
        }
    }

} // namespace
} // namespace irvo::test
