/*
 * Checks where a dragged or double-clicked window is placed and how the snapper shows it.
 * SnapGeometry is tested as pure functions on hand-made screens in bottom-left coordinates: the
 * zone under a point, each zone's frame, the screen a window belongs to and which hit elements
 * count as title bar. The WindowSnapper tests inject mouse events in top-left coordinates, run the
 * Mac until idle after each and advance the clock so the panels fade and glide, reading the
 * window's top-left frame from the window server. The last tests tie the switches and
 * Accessibility trust to listening, stored settings and the native suppressions.
 */
#include "WindowsFixture.h"

#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "platform/Preferences.h"
#include "windows/NativeTiling.h"
#include "windows/WindowSnapper.h"

namespace irvo::test {
namespace {

    using platform::Point;
    using platform::Rect;
    using platform::ScreenInfo;
    using Zone = SnapGeometry::Zone;

    ScreenInfo screenAt(Rect frame, Rect visible)
    {
        ScreenInfo s;
        s.frame = frame;
        s.visibleFrame = visible;
        return s;
    }

    TEST(SnapGeometryTest, ZoneAtAPointFollowsEdgesBandAndNeighbours)
    {
        // Points are bottom-left, so on screen a the top edge is y 900 and y 1 lies at the bottom.
        const auto a = screenAt({0, 0, 1440, 900}, {0, 25, 1440, 850});
        const auto right = screenAt({1440, 0, 1920, 1080}, {1440, 0, 1920, 1056});
        const auto above = screenAt({0, 900, 1440, 900}, {0, 900, 1440, 876});
        const auto tall800 = screenAt({0, 0, 1000, 800}, {0, 0, 1000, 800});
        const auto tall600 = screenAt({0, 0, 1000, 600}, {0, 0, 1000, 600});
        struct Case {
            const char* name;
            std::vector<ScreenInfo> screens;
            Point p;
            std::optional<Zone> zone;
        };
        // x 3 is the last left point while x 1436, four points in, is still right, and y 896 still
        // the top. Near a side, a point within the corner band from the top or bottom takes the
        // corner: the 600-high cases put the band at 108, 18% of the height, and 18% of 800, 144,
        // is capped at 140. An edge shared with a neighbour has no zone; the neighbour's far edge,
        // 1440 + 1920 − 1 = 3359, does.
        const Case cases[] {
            {"3 points from the left", {a}, {3, 450}, Zone::left},
            {"4 points from the left", {a}, {4, 450}, std::nullopt},
            {"4 points from the right", {a}, {1436, 450}, Zone::right},
            {"5 points from the right", {a}, {1435, 450}, std::nullopt},
            {"4 points from the top", {a}, {700, 896}, Zone::maximize},
            {"5 points from the top", {a}, {700, 895}, std::nullopt},
            {"no bottom zone", {a}, {700, 1}, std::nullopt},
            {"top-left corner beats the top", {a}, {1, 899}, Zone::topLeft},
            {"bottom-left corner", {a}, {1, 10}, Zone::bottomLeft},
            {"bottom-right corner", {a}, {1439, 100}, Zone::bottomRight},
            {"a neighbour to the right", {a, right}, {1439, 450}, std::nullopt},
            {"the neighbour's left edge", {a, right}, {1440, 450}, std::nullopt},
            {"the neighbour's far edge", {a, right}, {3359, 500}, Zone::right},
            {"a neighbour above", {a, above}, {700, 899}, std::nullopt},
            {"off every screen", {a}, {-50, 450}, std::nullopt},
            {"800 high: band capped at 140", {tall800}, {0, 660}, Zone::topLeft},
            {"800 high: just below the band", {tall800}, {0, 659}, Zone::left},
            {"600 high: band of 108", {tall600}, {0, 492}, Zone::topLeft},
            {"600 high: just below the band", {tall600}, {0, 491}, Zone::left},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(SnapGeometry::zone(c.screens, c.p), c.zone);
        }
    }

    TEST(SnapGeometryTest, ZoneFramesRoundHalvesAwayFromZero)
    {
        // The visible area is 1440 × 875 from y 25; half of 875 is 437.5, rounded away from zero
        // to 438, so topLeft starts at 25 + 875 − 438 = 462.
        const auto s = screenAt({0, 0, 1440, 900}, {0, 25, 1440, 875});
        struct Case {
            Zone zone;
            std::optional<Rect> window;
            Rect frame;
        };
        // Centred, the 400 × 300 window sits at y 312.5, so the whole-point frame runs from 312 to
        // 613, 301 high. Without a window the numbers match 60% by 70% of the visible area: 864 ×
        // 612.5 at y 156.25, widened to 156 through 769.
        const Case cases[] {
            {Zone::left, {}, {0, 25, 720, 875}},
            {Zone::right, {}, {720, 25, 720, 875}},
            {Zone::maximize, {}, {0, 25, 1440, 875}},
            {Zone::topLeft, {}, {0, 462, 720, 438}},
            {Zone::bottomRight, {}, {720, 25, 720, 438}},
            {Zone::topHalf, {}, {0, 462, 1440, 438}},
            {Zone::bottomHalf, {}, {0, 25, 1440, 438}},
            {Zone::leftThird, {}, {0, 25, 480, 875}},
            {Zone::centerThird, {}, {480, 25, 480, 875}},
            {Zone::rightThird, {}, {960, 25, 480, 875}},
            {Zone::leftTwoThirds, {}, {0, 25, 960, 875}},
            {Zone::rightTwoThirds, {}, {480, 25, 960, 875}},
            // Centred, kept whole; a window larger than the screen shrinks to it.
            {Zone::center, Rect {10, 10, 400, 300}, {520, 312, 400, 301}},
            {Zone::center, Rect {10, 10, 3000, 2000}, {0, 25, 1440, 875}},
            {Zone::center, std::nullopt, {288, 156, 864, 613}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(int(c.zone));
            EXPECT_EQ(SnapGeometry::frame(c.zone, s, c.window), c.frame);
        }
    }

    TEST(SnapGeometryTest, WindowBelongsToTheScreenWithTheLargestShare)
    {
        const auto a = screenAt({0, 0, 1000, 800}, {0, 0, 1000, 800});
        const auto b = screenAt({1000, 0, 1000, 800}, {1000, 0, 1000, 800});
        // 100 points of the 300 lie on a and 200 on b, so b wins; at x 850 the split is 150 each.
        EXPECT_EQ(SnapGeometry::screen({a, b}, Rect {900, 100, 300, 300})->frame, b.frame);
        EXPECT_EQ(SnapGeometry::screen({a, b}, Rect {850, 100, 300, 300})->frame, a.frame) << "a tie keeps the first";
        // A window on no screen falls back to the first screen; with no screens there is none.
        EXPECT_EQ(SnapGeometry::screen({a, b}, Rect {5000, 100, 300, 300})->frame, a.frame);
        EXPECT_FALSE(SnapGeometry::screen({}, Rect {0, 0, 10, 10}));
    }

    class WindowSnapperTest : public WindowsFixture {
    protected:
        // The snapper member is built before this body runs, so it is already listening when the
        // app launches and its window appears at 300, 200 top-left, 600 × 400.
        WindowSnapperTest()
        {
            app = launch("Notes");
            win = window(app, "Notes", {300, 200, 600, 400});
            mac->workspace().activate(app);
            mac->runUntilIdle();
        }
        double top() { return mac->screens().screens().front().frame.maxY(); }
        // Top-left points, as the hardware reports them.
        void mouse(platform::EventType type, Point p, int clicks = 1)
        {
            auto e = platform::Event::mouse(type, p, platform::MouseButton::left);
            // Drag events carry no click state; downs and ups get their click count, so a second
            // pair reads as a double-click.
            if (type != platform::EventType::leftMouseDragged)
                e.setIntegerField(platform::EventField::mouseEventClickState, clicks);
            mac->events().inject(e);
            mac->runUntilIdle();
        }
        void dragTo(Point p)
        {
            advance(0.02);
            mouse(platform::EventType::leftMouseDragged, p);
        }
        void doubleClick(Point p)
        {
            for (int n = 1; n <= 2; ++n) {
                mouse(platform::EventType::leftMouseDown, p, n);
                mouse(platform::EventType::leftMouseUp, p, n);
            }
        }
        Rect frame() { return mac->windowServer().params(win).frame; }
        // A zone's frame on the built-in screen, top-left like the window list.
        Rect expected(Zone zone) { return SnapGeometry::frame(zone, mac->screens().screens().front()).flipped(top()); }
        // A panel counts as shown only when it exists, is visible and is not fully transparent.
        bool shown(ui::Panel* panel) { return panel && panel->isVisible() && panel->alphaValue() > 0; }

        int32_t app = 0;
        uint32_t win = 0;
        WindowSnapper snapper {mac->platform(), catalog};
    };

    TEST_F(WindowSnapperTest, TitleBarDragToTheLeftEdgePreviewsThenPlacesTheWindow)
    {
        ASSERT_TRUE(snapper.isListening());
        // y 210 is 10 points below the window's top at 200, inside the title bar; x 1 later
        // reaches the left edge.
        mouse(platform::EventType::leftMouseDown, {400, 210});
        dragTo({300, 300});
        dragTo({1, 400});
        advance(0.3);
        EXPECT_EQ(snapper.previewedZone(), Zone::left);
        ASSERT_TRUE(shown(snapper.panels().hints()));
        EXPECT_EQ(snapper.panels().hints()->level(), platform::WindowLevel::floating);
        // The hints cover the whole screen frame at floating level, and the overlay is the zone's
        // frame inset by 4 on each side.
        EXPECT_EQ(snapper.panels().hints()->frame(), mac->screens().screens().front().frame);
        ASSERT_TRUE(shown(snapper.panels().overlay()));
        EXPECT_EQ(
            snapper.panels().overlay()->frame(),
            SnapGeometry::frame(Zone::left, mac->screens().screens().front()).insetBy(4, 4));
        // Directly below the dragged window.
        const auto list = onScreenFrontToBack();
        auto it = std::find(list.begin(), list.end(), win);
        ASSERT_NE(it + 1, list.end());
        EXPECT_EQ(*(it + 1), snapper.panels().overlay()->windowNumber());

        // Back to the middle fades the overlay; the same zone again shows it.
        dragTo({700, 400});
        EXPECT_FALSE(snapper.previewedZone());
        dragTo({2, 400});
        advance(0.3);
        EXPECT_TRUE(shown(snapper.panels().overlay()));

        mouse(platform::EventType::leftMouseUp, {2, 400});
        // Releasing at the edge places the window in the previewed zone, and 0.3 s later both
        // panels are hidden.
        EXPECT_EQ(frame(), expected(Zone::left));
        advance(0.3);
        EXPECT_FALSE(snapper.panels().overlay()->isVisible());
        EXPECT_FALSE(snapper.panels().hints()->isVisible());
    }

    TEST_F(WindowSnapperTest, OverlayGrowsInThenGlidesBetweenZones)
    {
        mouse(platform::EventType::leftMouseDown, {400, 210});
        dragTo({300, 300});
        dragTo({1, 500});
        auto* overlay = snapper.panels().overlay();
        const Rect target = SnapGeometry::frame(Zone::left, mac->screens().screens().front()).insetBy(4, 4);
        // The overlay starts transparent and inset by 4% of the target's size on each side, then
        // by 0.25 s it has grown to the target at full opacity.
        EXPECT_EQ(overlay->alphaValue(), 0);
        const Rect start = target.insetBy(target.width * 0.04, target.height * 0.04);
        EXPECT_NEAR(overlay->frame().x, start.x, 1); // windows lie on whole points
        EXPECT_NEAR(overlay->frame().width, start.width, 1);
        advance(0.25);
        EXPECT_EQ(overlay->alphaValue(), 1);
        EXPECT_EQ(overlay->frame(), target);
        dragTo({1, 10}); // the top-left corner: no new fade
        // In top-left coordinates y 10 is near the top, so x 1 falls in the top-left corner band;
        // the overlay keeps full opacity and glides to the new frame by 0.25 s.
        EXPECT_EQ(snapper.previewedZone(), Zone::topLeft);
        advance(0.05);
        EXPECT_EQ(overlay->alphaValue(), 1);
        advance(0.2);
        EXPECT_EQ(overlay->frame(), SnapGeometry::frame(Zone::topLeft, mac->screens().screens().front()).insetBy(4, 4));
    }

    TEST_F(WindowSnapperTest, OverlayShownAgainWhileFadingOutStays)
    {
        mouse(platform::EventType::leftMouseDown, {400, 210});
        dragTo({300, 300});
        dragTo({1, 500});
        advance(0.3);
        dragTo({700, 500}); // starts the fade-out
        dragTo({1, 500}); // back before it ends
        advance(0.5);
        // Turning back during the fade-out leaves the overlay shown, not hidden when the old fade
        // would have ended.
        EXPECT_TRUE(shown(snapper.panels().overlay()));
    }

    TEST_F(WindowSnapperTest, HintsFollowThePointerToAnotherScreenWithoutFadingAgain)
    {
        mouse(platform::EventType::leftMouseDown, {400, 210});
        dragTo({300, 300});
        dragTo({310, 300}); // the window has moved by now
        // Once the window moves with the drag, the hints appear without any edge being reached.
        advance(0.3);
        auto* hints = snapper.panels().hints();
        ASSERT_TRUE(shown(hints));
        dragTo({2000, 300}); // on the external display
        // On the second screen the hints jump to its frame and keep full opacity rather than
        // fading in again.
        EXPECT_EQ(hints->frame(), mac->screens().screens()[1].frame);
        EXPECT_EQ(hints->alphaValue(), 1);
    }

    TEST_F(WindowSnapperTest, DragsThatDoNotMoveTheWindowSnapNothing)
    {
        struct Case {
            const char* name;
            Point down, first;
        };
        const Case cases[] {
            {"selecting text in the content", {400, 400}, {350, 400}},
            {"title bar moved by 2 points", {400, 210}, {401, 211}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            mouse(platform::EventType::leftMouseDown, c.down);
            // The content case starts 200 points below the window's top, and the title-bar case
            // moves the pointer one point on each axis; in neither does a drag start, so the edge
            // shows nothing.
            dragTo(c.first);
            dragTo(c.first);
            const Rect before = frame();
            dragTo({1, 400});
            EXPECT_FALSE(snapper.isDragging());
            EXPECT_FALSE(snapper.panels().hints());
            mouse(platform::EventType::leftMouseUp, {1, 400});
            if (c.down.y > 300) {
                EXPECT_EQ(frame(), before) << "nothing placed";
            }
        }
    }

    TEST_F(WindowSnapperTest, DoubleClickFillsTheVisibleFrameAndASecondRestores)
    {
        const Rect original = frame();
        doubleClick({400, 210});
        // The maximize waits: the frame is unchanged 0.07 s after the second click and filled by
        // 0.09 s.
        advance(0.07);
        EXPECT_EQ(frame(), original);
        advance(0.02);
        EXPECT_EQ(frame(), expected(Zone::maximize));
        EXPECT_EQ(snapper.restoreFrames().size(), 1u);

        // A double-click on the maximized window's title bar, 10 points below its top, gives back
        // the kept frame and clears the entry.
        doubleClick({300, frame().y + 10});
        advance(0.1);
        EXPECT_EQ(frame(), original);
        EXPECT_TRUE(snapper.restoreFrames().empty());

        // A double-click in the content, or with the switch off, is an ordinary click.
        doubleClick({400, 400});
        snapper.setDoubleClickMaximize(false);
        doubleClick({400, 210});
        advance(0.1);
        EXPECT_EQ(frame(), original);
    }

    TEST_F(WindowSnapperTest, WindowAlreadyFillingRemembersItsFrameForTheNextDoubleClick)
    {
        // Inset by 5 points, the window nearly fills the visible frame but is not at it, so the
        // first double-click maximizes and keeps this frame for the second.
        const Rect filling = expected(Zone::maximize).insetBy(5, 5);
        mac->windowServer().setFrame(win, filling);
        doubleClick({300, filling.y + 10});
        advance(0.1);
        EXPECT_EQ(frame(), expected(Zone::maximize));
        doubleClick({300, frame().y + 10});
        advance(0.1);
        EXPECT_EQ(frame(), filling);
    }

    TEST_F(WindowSnapperTest, TitleBarLimitsDependOnTheHitRole)
    {
        auto& ax = mac->accessibility();
        // The real window element at the title-bar point, used as the hit element's window.
        const auto element = ax.elementAtPosition(ax.systemWide(), 400, 210);
        ASSERT_TRUE(element);
        const double windowTop = 200;
        struct Case {
            const char* role;
            double below;
            bool found;
        };
        // Limits below the window's top: a window role counts up to somewhere between 50 and 60
        // points, static text at 56, a toolbar up to between 60 and 95; a button never counts.
        const Case cases[] {
            {"AXWindow", 50, true},  {"AXWindow", 60, false},  {"AXStaticText", 56, true},
            {"AXToolbar", 60, true}, {"AXToolbar", 95, false}, {"AXButton", 10, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.role) + " " + std::to_string(c.below));
            auto hit = ax.addElement(app, {{"AXRole", std::string(c.role)}, {"AXWindow", *element}});
            // Every hit test answers with this case's element.
            ax.setHitTestOverlay([hit](Point) { return std::optional(hit); });
            // Flips the offset below the window's top into bottom-left coordinates.
            const Point p {400, top() - (windowTop + c.below)};
            EXPECT_EQ(SnapGeometry::titleBarWindow(mac->platform(), p).has_value(), c.found);
        }
        ax.setHitTestOverlay({});
        // The simulated apps' own parts: title text, toolbar, content.
        mac->appWindows().setHasToolbar(win, true);
        // With a toolbar, 45 points below the top still counts as title bar; 100 points down is
        // content, yet window() still finds the window.
        EXPECT_TRUE(SnapGeometry::titleBarWindow(mac->platform(), {400, top() - 245}));
        EXPECT_FALSE(SnapGeometry::titleBarWindow(mac->platform(), {400, top() - 300}));
        EXPECT_TRUE(SnapGeometry::window(mac->platform(), {400, top() - 300})) << "the content's window";
    }

    TEST_F(WindowSnapperTest, OwnAndNonStandardWindowsAreNeverFound)
    {
        ui::Window own(mac->platform(), ui::WindowOptions {.title = "Irvo", .origin = Point {1000, 100}});
        own.orderFront();
        mac->runUntilIdle();
        const auto f = own.frame();
        // A point near the top of the app's own window, which is never offered for snapping.
        EXPECT_FALSE(SnapGeometry::window(mac->platform(), {f.midX(), f.maxY() - 10}));
        mac->appWindows().setSubrole(win, "AXDialog");
        EXPECT_FALSE(SnapGeometry::window(mac->platform(), {400, top() - 210}));
    }

    TEST_F(WindowSnapperTest, ShortcutPlacesTheFocusedWindow)
    {
        snapper.snapFocusedWindow(Zone::leftThird);
        EXPECT_EQ(frame(), expected(Zone::leftThird));
        snapper.snapFocusedWindow(Zone::center);
        const Rect centred = expected(Zone::center);
        // Centring keeps the left-third width and moves the midpoint onto the centre frame's,
        // within a point.
        EXPECT_EQ(frame().width, expected(Zone::leftThird).width) << "centre keeps the size";
        EXPECT_NEAR(frame().x + frame().width / 2, centred.x + centred.width / 2, 1);

        // An app without a window to focus: nothing happens.
        const auto other = launch("Empty");
        mac->workspace().activate(other);
        snapper.snapFocusedWindow(Zone::left);
        EXPECT_EQ(frame().width, expected(Zone::leftThird).width);
    }

    TEST_F(WindowSnapperTest, SuppressionsFollowTheSwitchesAndTheTrust)
    {
        auto& wm = mac->domain(NativeTiling::domain);
        auto& global = mac->domain(platform::Preferences::globalDomain);
        auto& defaults = mac->defaults();
        struct Case {
            bool trusted, snapping, doubleClick;
        };
        const Case cases[] {
            {true, true, true}, {true, true, false}, {true, false, true}, {true, false, false}, {false, true, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.trusted << c.snapping << c.doubleClick);
            mac->privacy().setTrusted(c.trusted);
            snapper.setEnabled(c.snapping);
            snapper.setDoubleClickMaximize(c.doubleClick);
            EXPECT_EQ(snapper.isListening(), c.trusted && (c.snapping || c.doubleClick));
            EXPECT_EQ(defaults.has(NativeTiling::savedKey), c.trusted && c.snapping);
            EXPECT_EQ(defaults.has(NativeDoubleClick::savedKey), c.trusted && c.doubleClick);
            EXPECT_EQ(wm.object("EnableTilingByEdgeDrag"), base::Value(!(c.trusted && c.snapping)));
            EXPECT_EQ(global.has(NativeDoubleClick::key), c.trusted && c.doubleClick);
            EXPECT_EQ(defaults.boolValue(WindowSnapper::enabledKey), c.snapping);
        }
    }

    TEST_F(WindowSnapperTest, SettingsAbsentReadTrueAndEveryAssignmentIsStored)
    {
        // Absent settings read as true, and the constructor writes neither.
        EXPECT_TRUE(snapper.isEnabled.peek());
        EXPECT_TRUE(snapper.doubleClickMaximize.peek());
        EXPECT_FALSE(mac->defaults().has(WindowSnapper::enabledKey));
        snapper.setEnabled(true);
        EXPECT_TRUE(mac->defaults().has(WindowSnapper::enabledKey));
        mac->defaults().set(WindowSnapper::doubleClickKey, false);
        mac->defaults().set(WindowSnapper::enabledKey, false);
        // A second snapper reads the stored false values and, with both switches off, does not
        // listen.
        WindowSnapper second(mac->platform(), catalog);
        EXPECT_FALSE(second.isEnabled.peek());
        EXPECT_FALSE(second.isListening());
    }

    TEST_F(WindowSnapperTest, TapDisabledBySystemIsEnabledAgain)
    {
        // The system disables the tap at once, yet the drag still previews the left zone, so the
        // snapper turned it back on.
        mac->events().disableTapByTimeout(0);
        mouse(platform::EventType::leftMouseDown, {400, 210});
        dragTo({300, 300});
        dragTo({1, 400});
        EXPECT_EQ(snapper.previewedZone(), Zone::left);
    }

    TEST(SnapPanelsTest, HintBarsRunAlongThreeEdges)
    {
        using Bar = SnapPanels::Bar;
        // On a 1000 × 800 screen the side bars are 4 wide, 2 in from the left and right edges and
        // start 64 up. The top bar spans the middle 600, 2 below the top, and only it is flagged
        // true.
        const auto bars = SnapPanels::hintBars({1000, 800}, 24);
        EXPECT_EQ(bars[0], (Bar {{2, 64, 4, 648}, false}));
        EXPECT_EQ(bars[1], (Bar {{994, 64, 4, 648}, false}));
        EXPECT_EQ(bars[2], (Bar {{200, 794, 600, 4}, true}));
        // With 0 the side bars are 800 − 2 × 64 = 672 high, so passing 24 shortens them by 24 to
        // 648.
        EXPECT_EQ(SnapPanels::hintBars({1000, 800}, 0)[0].frame.height, 800 - 2 * 64);
    }

} // namespace
} // namespace irvo::test
