/*
 * Tests simulated screens and the simulated window server. The screen tests check the default
 * two-screen layout, conversion between bottom-left and top-left global coordinates, and that
 * screen changes notify only once the main loop runs. The window-server tests check stacking by
 * level and then by order, other apps' window names hidden without screen recording, title-bar
 * drags on app windows, and local mouse and key delivery to the process's own windows. The fixture
 * lists on-screen windows front to back and injects a click as a button-down followed by the
 * matching up.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::platform;

namespace {

struct WindowServerTest : test::MacFixture {
    sim::SimWindowServer& server() { return mac->windowServer(); }
    // The onScreenOnly list comes back front to back, so this vector is the stacking order.
    std::vector<uint32_t> onscreenOrder()
    {
        std::vector<uint32_t> numbers;
        for (const auto& w : server().windowList(WindowListOption::onScreenOnly))
            numbers.push_back(w.number);
        return numbers;
    }
    void click(Point p, EventType down = EventType::leftMouseDown)
    {
        mac->events().inject(Event::mouse(down, p, MouseButton::left));
        // The up event's type is taken as the down type plus one in EventType.
        mac->events().inject(Event::mouse(EventType(uint32_t(down) + 1), p, MouseButton::left));
    }
};

TEST(ScreensTest, DefaultsAndCoordinateConversion)
{
    test::TempHome home;
    sim::Mac mac({home.path(), true, sim::Scenario::makeDefault()});
    auto screens = mac.screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    const auto& builtin = screens[0];
    // The built-in screen is 1512 × 982 at scale 2, and its 32-point top inset matches its menu
    // bar height.
    EXPECT_EQ(builtin.frame, Rect(0, 0, 1512, 982));
    EXPECT_EQ(builtin.backingScaleFactor, 2);
    EXPECT_EQ(builtin.safeAreaInsets.top, 32);
    EXPECT_DOUBLE_EQ(builtin.menuBarHeight(), 32);
    // The areas beside the notch are global and leave a 185-point gap.
    EXPECT_DOUBLE_EQ(builtin.auxiliaryTopRightArea->minX() - builtin.auxiliaryTopLeftArea->maxX(), 185);
    EXPECT_EQ(builtin.auxiliaryTopLeftArea->maxY(), 982);
    // The second screen starts at x 1512, directly to the right of the built-in one, with a
    // 24-point menu bar.
    EXPECT_EQ(screens[1].frame.minX(), 1512);
    EXPECT_DOUBLE_EQ(screens[1].menuBarHeight(), 24);

    struct Case {
        Rect appKit, topLeft;
    };
    // Both screens flip against the 982-point height as y' = 982 − y − height. For example, (0, 0,
    // 100, 50) becomes y 932 and (10, 950, 20, 32) becomes y 0. The third rect is on the second
    // screen: 982 − 0 − 100 = 882.
    for (auto c :
         {Case {Rect(0, 0, 100, 50), Rect(0, 932, 100, 50)}, Case {Rect(10, 950, 20, 32), Rect(10, 0, 20, 32)},
          Case {Rect(1600, 0, 300, 100), Rect(1600, 882, 300, 100)}}) {
        EXPECT_EQ(toTopLeft(c.appKit, screens), c.topLeft);
        EXPECT_EQ(toBottomLeft(c.topLeft, screens), c.appKit);
    }
    // A top-left pointer location (100, 82) reads as (100, 900) in bottom-left coordinates, since
    // 982 − 82 = 900.
    mac.events().setPointerLocation({100, 82});
    EXPECT_EQ(mac.screens().mouseLocation(), (Point {100, 900}));
}

TEST(ScreensTest, ChangesPostScreenParametersOnTheMainLoop)
{
    test::TempHome home;
    sim::Mac mac({home.path(), true, sim::Scenario::makeDefault()});
    int changes = 0;
    // sub keeps the connection alive for the whole test.
    auto sub = mac.screens().didChangeScreenParameters().connect([&] { ++changes; });
    EXPECT_TRUE(mac.screens().remove(2));
    EXPECT_TRUE(mac.screens().move(1, {0, 100}));
    // An unknown screen number fails and posts nothing.
    EXPECT_FALSE(mac.screens().remove(42));
    // Notifications wait for the main loop: none have come yet, and after runUntilIdle there is
    // one for each successful change.
    EXPECT_EQ(changes, 0);
    mac.runUntilIdle();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(mac.screens().screens().size(), 1u);
    // Moving screen 1 to y 100 raises its notch areas by the same 100 points.
    EXPECT_EQ(mac.screens().screens()[0].auxiliaryTopLeftArea->minY(), 1050);
}

TEST_F(WindowServerTest, StacksByLevelThenOrder)
{
    auto apps = onscreenOrder();
    // The on-screen list starts with the two windows of the default desktop.
    ASSERT_EQ(apps.size(), 2u); // the Finder and browser windows of the default desktop, Finder's in front
    auto normal = server().createWindow({.title = "Irvo", .frame = Rect(0, 0, 100, 100)});
    auto status = server().createWindow({.title = "panel", .frame = Rect(0, 0, 10, 10), .level = WindowLevel::status});
    // Windows made with createWindow stay off screen until they are ordered.
    EXPECT_EQ(onscreenOrder(), apps); // created windows start off screen
    server().orderFront(normal);
    server().orderFront(status);
    // The status-level window stays above every normal-level window, whatever order those are
    // given later.
    EXPECT_EQ(onscreenOrder(), (std::vector<uint32_t> {status, normal, apps[0], apps[1]}));
    server().orderFront(apps[1]);
    EXPECT_EQ(onscreenOrder(), (std::vector<uint32_t> {status, apps[1], normal, apps[0]}));
    // orderBelow places normal directly behind apps[0], which makes it last.
    server().orderBelow(normal, apps[0]);
    EXPECT_EQ(onscreenOrder(), (std::vector<uint32_t> {status, apps[1], apps[0], normal}));
    server().orderOut(status);
    EXPECT_EQ(onscreenOrder().front(), apps[1]);
    // includingWindow returns only the named window.
    EXPECT_EQ(server().windowList(WindowListOption::includingWindow, normal).size(), 1u);
    // Combined with onScreenOnly, onScreenAboveWindow keeps just the on-screen windows in front of
    // apps[0].
    auto above = server().windowList(WindowListOption::onScreenOnly | WindowListOption::onScreenAboveWindow, apps[0]);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0].number, apps[1]);
}

TEST_F(WindowServerTest, OtherAppsWindowNamesNeedScreenRecording)
{
    auto own = server().createWindow({.title = "Irvo Ayarları", .frame = Rect(0, 0, 10, 10)});
    auto names = [&] {
        std::vector<std::optional<std::string>> out;
        for (const auto& w : server().windowList(WindowListOption::all))
            out.push_back(w.name);
        return out;
    };
    auto hidden = names();
    // Without screen recording, the two other-app windows have no name, while the process's own
    // window keeps its title.
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), std::nullopt), 2);
    mac->privacy().setScreenCapture(true);
    auto shown = names();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::nullopt), 0);
    // Windows made with createWindow belong to the current application's process.
    EXPECT_EQ(
        server().windowList(WindowListOption::includingWindow, own)[0].ownerPID,
        mac->workspace().currentApplication().processIdentifier);
}

TEST_F(WindowServerTest, DragOnATitleBarMovesASimulatedAppsWindowAndActivatesIt)
{
    // The browser window starts second, behind the Finder's window.
    auto browser = onscreenOrder()[1]; // behind the Finder window at first
    Rect before = server().params(browser).frame;
    // The grab is 10 points into the frame, on the title bar. The later grab at 200 points falls
    // in the body.
    Point grab {before.x + 200, before.y + 10};
    mac->events().inject(Event::mouse(EventType::leftMouseDown, grab, MouseButton::left));
    mac->events().inject(Event::mouse(EventType::leftMouseDragged, grab + Point {50, 30}, MouseButton::left));
    mac->events().inject(Event::mouse(EventType::leftMouseUp, grab + Point {50, 30}, MouseButton::left));
    // The frame moves by the drag delta of (50, 30), and the window comes to the front
    // immediately.
    EXPECT_EQ(server().params(browser).frame, before.offsetBy(50, 30));
    EXPECT_EQ(onscreenOrder().front(), browser);
    // Activating the owning app happens through the loop, so the frontmost app changes only after
    // advance(0).
    advance(0);
    EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, server().ownerPID(browser));

    // A drag that starts below the title bar leaves the window where it is.
    Rect moved = server().params(browser).frame;
    Point body {moved.x + 200, moved.y + 200};
    mac->events().inject(Event::mouse(EventType::leftMouseDown, body, MouseButton::left));
    mac->events().inject(Event::mouse(EventType::leftMouseDragged, body + Point {80, 0}, MouseButton::left));
    // A drag that starts in the body leaves the frame unchanged.
    EXPECT_EQ(server().params(browser).frame, moved);
}

TEST_F(WindowServerTest, OwnWindowsGetLocalMouseEventsAndKeysWhenKey)
{
    auto panel
        = server().createWindow({.title = "Panel", .frame = Rect(1000, 40, 300, 200), .level = WindowLevel::status});
    server().orderFront(panel);
    std::vector<Event> got;
    server().setEventHandler(panel, [&](const Event& e) { got.push_back(e); });
    // (1010, 50) lies in the panel whose origin is (1000, 40), so the handler receives the local
    // location (10, 10).
    click({1010, 50});
    mac->events().inject(Event::keyboard(53, true));
    // The handler gets three events: the down, the up, and then the key, because the click made
    // the panel the key window.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].location, (Point {10, 10}));
    EXPECT_EQ(got[1].type, EventType::leftMouseUp);
    EXPECT_EQ(got[2].keyCode(), 53);
    EXPECT_EQ(server().keyWindow(), panel);

    // With ignoresMouseEvents set, the panel gets neither the down nor the up.
    server().setIgnoresMouseEvents(panel, true);
    click({1010, 50});
    EXPECT_EQ(got.size(), 3u); // the click went to whatever lies below
}

} // namespace
