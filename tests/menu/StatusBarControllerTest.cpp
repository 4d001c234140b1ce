/*
 * Tests StatusBarController: opening and closing the panel under the status item, the frame
 * computation, fade timing, the reopen guard after a close, the height animation, the showMenuBar
 * setting, dismissal by outside clicks, and the settings action. The fixture counts
 * irvoPanelWillOpen and irvoPanelDidClose posts on the default notification center. Each test
 * builds the controller with makeController, then drives it with simulated clicks, keys and clock
 * advances.
 */
#include "MenuFixture.h"

#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "menu/PanelState.h"
#include "platform/Screens.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::Rect;

namespace {

struct StatusBarControllerTest : test::MenuFixture {
    StatusBarControllerTest()
    {
        auto& center = base::NotificationCenter::defaultCenter();
        // The subscriptions are kept in observers so the counters keep updating for the fixture's
        // whole life.
        observers.push_back(center.addObserver(irvoPanelWillOpen, [this](const base::Notification&) { ++willOpen; }));
        observers.push_back(center.addObserver(irvoPanelDidClose, [this](const base::Notification&) { ++didClose; }));
    }
    // Dereferences the optional button frame, so it assumes the item is on a screen.
    Rect itemFrame() { return *controller->statusItem().buttonFrame(); }
    bool panelShown() { return controller->panel().isVisible(); }

    int willOpen = 0;
    int didClose = 0;
    std::vector<base::Subscription> observers;
};

TEST_F(StatusBarControllerTest, AClickOnTheItemOpensThePanelUnderItAndAnnouncesIt)
{
    auto& c = makeController();
    EXPECT_EQ(c.statusItem().image(), "waveform");
    EXPECT_EQ(c.statusItem().accessibilityDescription(), "Irvo");
    EXPECT_FALSE(panelShown());

    click(itemCentre());
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(willOpen, 1);
    EXPECT_TRUE(c.state().isOpen.peek());
    EXPECT_EQ(c.state().mode.peek(), PanelMode::mixer);
    EXPECT_TRUE(c.statusItem().isHighlighted());
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(c.panel().isKeyWindow());
    EXPECT_EQ(c.panel().level(), platform::WindowLevel::status);

    // The panel is 340 wide and centred under the item (x = midX − 170), with its top edge 6 pt
    // below the item's bottom.
    const Rect item = itemFrame();
    const Rect frame = c.panel().frame();
    EXPECT_EQ(frame.width, 340);
    EXPECT_EQ(frame.x, item.midX() - 170);
    EXPECT_EQ(frame.maxY(), item.minY() - 6);
    EXPECT_GE(frame.height, StatusBarController::minimumOpeningHeight);
    // It fades in: transparent at first, opaque after 0.18 s.
    EXPECT_LT(c.panel().alphaValue(), 1);
    advance(0.2);
    EXPECT_EQ(c.panel().alphaValue(), 1);
}

TEST_F(StatusBarControllerTest, FramesStayInsideTheScreenUnderTheItem)
{
    auto& c = makeController();
    const auto screen = mac->platform().screens.screens()[0];
    const Rect visible = screen.visibleFrame;
    const double top = screen.frame.maxY() - 32; // the menu bar's lower edge
    struct Case {
        const char* name;
        double itemMidX;
        double height;
        double x;
        double expectedHeight;
    };
    // Right edge: midX − 170 would put the right side 70 pt beyond the screen, so x becomes maxX −
    // 8 − 340 = maxX − 348. Left edge: minX + 20 − 170 is off-screen, so x is pinned to minX + 8.
    // Heights are clamped between 0 and the visible height − 12.
    const Case cases[] = {
        {"centred under the item", 700, 300, 700 - 170, 300},
        {"100 pt from the right edge: 8 pt inside", visible.maxX() - 100, 300, visible.maxX() - 348, 300},
        {"at the left edge: 8 pt inside", visible.minX() + 20, 300, visible.minX() + 8, 300},
        {"taller than the screen: cut to its visible height − 12", 700, 5000, 530, visible.height - 12},
        {"no content: no height", 700, -40, 530, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A 30-wide item centred at itemMidX, sitting in the 32-high menu bar.
        auto f = c.frame(k.height, Rect(k.itemMidX - 15, top, 30, 32));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->x, k.x);
        EXPECT_EQ(f->width, 340);
        EXPECT_EQ(f->height, k.expectedHeight);
        // Whatever the height, the top edge stays 6 pt below the item.
        EXPECT_EQ(f->maxY(), top - 6);
    }

    // An item on no screen goes by the main screen; without any screen there
    // is no frame at all (not one of negative height), and nothing opens.
    EXPECT_TRUE(c.frame(200, Rect(-5000, -5000, 30, 32)));
    // With no screens, frame gives nothing, open neither opens nor announces, and a height report
    // starts no display link.
    mac->screens().setScreens({});
    mac->runUntilIdle();
    EXPECT_FALSE(c.frame(200, Rect(700, 950, 30, 32)));
    c.open(PanelMode::mixer);
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(willOpen, 0);
    c.contentHeightChanged(300);
    EXPECT_FALSE(c.hasDisplayLink());
}

TEST_F(StatusBarControllerTest, ClickingAgainClosesAndAClickWithinPointFourSecondsOfTheCloseDoesNotReopen)
{
    auto& c = makeController();
    // The second click on the item closes the panel and posts one close notification.
    click(itemCentre());
    click(itemCentre());
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(didClose, 1);
    EXPECT_FALSE(c.state().isOpen.peek());
    EXPECT_FALSE(c.statusItem().isHighlighted());
    // The panel fades out for 0.16 s, then leaves the screen.
    EXPECT_TRUE(panelShown());
    advance(0.3);
    EXPECT_FALSE(panelShown());

    // 0.3 s after the close is inside the guard, so the click is ignored; 0.5 s after it opens,
    // and only two openings are counted.
    click(itemCentre());
    EXPECT_FALSE(c.isOpen()) << "0.3 s after the close";
    advance(0.2);
    click(itemCentre());
    EXPECT_TRUE(c.isOpen()) << "0.5 s after the close";
    EXPECT_EQ(willOpen, 2);
    EXPECT_EQ(didClose, 1);
}

TEST_F(StatusBarControllerTest, ToggleOpensSwitchesInPlaceAndClosesAndAReopeningDuringTheFadeStays)
{
    auto& c = makeController();
    c.toggle(PanelMode::clipboard);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.state().mode.peek(), PanelMode::clipboard);
    EXPECT_EQ(willOpen, 1);

    // Switching to another mode while open keeps the panel open and posts the opening notification
    // again without a close.
    c.toggle(PanelMode::mixer);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.state().mode.peek(), PanelMode::mixer);
    EXPECT_EQ(willOpen, 2) << "a switch announces the opening again";
    EXPECT_EQ(didClose, 0);

    c.toggle(PanelMode::mixer);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(didClose, 1);

    // A reopening halfway through the closing fade ends fully visible, at alpha 1.
    advance(0.08); // halfway through the closing fade
    c.toggle(PanelMode::mixer);
    advance(0.5);
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(c.panel().alphaValue(), 1);
}

TEST_F(StatusBarControllerTest, TheHeightFollowsTheContentWithItsTopEdgeFixed)
{
    auto& c = makeController();
    click(itemCentre());
    // The empty dashboard is shorter than minimumOpeningHeight, so the panel opens at 120.
    const Rect opened = c.panel().frame();
    ASSERT_EQ(opened.height, 120) << "the dashboard without cards is shorter than the opening minimum";

    // A step at start + 0.15 s is t = 0.5 of the animation, so eased = 1 − 0.125 = 0.875 and
    // height = round(120 − 30 × 0.875) = round(93.75) = 94; maxY and x stay put, so only the
    // bottom edge moves.
    const double start = ui::mediaTime(mac->platform());
    c.contentHeightChanged(90);
    EXPECT_TRUE(c.hasDisplayLink());
    c.stepHeight(start + 0.15);
    const double eased = 1 - 0.5 * 0.5 * 0.5; // (1 − (1 − t)³) at t = 0.5
    EXPECT_EQ(c.panel().frame().height, std::round(120 + (90 - 120) * eased));
    EXPECT_EQ(c.panel().frame().maxY(), opened.maxY());
    EXPECT_EQ(c.panel().frame().x, opened.x);

    // 0.35 s is past the end, so the height settles at 90 and the display link is removed.
    advance(0.35);
    EXPECT_EQ(c.panel().frame().height, 90);
    EXPECT_EQ(c.panel().frame().maxY(), opened.maxY());
    EXPECT_FALSE(c.isAnimatingHeight());
    EXPECT_FALSE(c.hasDisplayLink());

    // Under half a point: nothing moves.
    c.contentHeightChanged(90.4);
    EXPECT_FALSE(c.hasDisplayLink());

    // A report while closed is kept for the next opening, at least 120 high.
    click(itemCentre());
    c.contentHeightChanged(400);
    EXPECT_FALSE(c.hasDisplayLink());
    advance(0.5);
    click(itemCentre());
    EXPECT_EQ(c.panel().frame().height, 400);
}

TEST_F(StatusBarControllerTest, ShowMenuBarHidesTheItemAndClosesThePanelWhileOtherSettingsDoNothing)
{
    auto& c = makeController();
    click(itemCentre());
    // An unrelated setting leaves both the item and the open panel alone.
    mac->defaults().set("maxBoost", base::Value(2.0));
    mac->runUntilIdle();
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(c.statusItem().isVisible());

    mac->defaults().set("showMenuBar", base::Value(false));
    mac->runUntilIdle();
    EXPECT_FALSE(c.statusItem().isVisible());
    EXPECT_FALSE(c.isOpen());

    // Removing the key makes the item visible again, since a missing value counts as on.
    mac->defaults().remove("showMenuBar"); // absent reads as on
    mac->runUntilIdle();
    EXPECT_TRUE(c.statusItem().isVisible());
}

TEST_F(StatusBarControllerTest, ClicksInNormalWindowsAndOtherAppsCloseThePanelButTheAppsFloatingPanelsDoNot)
{
    auto& c = makeController();
    // A normal settings window of the app, and an app-owned floating panel at status level.
    ui::Window settings(mac->platform(), ui::WindowOptions {.title = "Irvo", .origin = platform::Point {100, 100}});
    settings.orderFront();
    ui::Panel island(
        mac->platform(),
        ui::PanelOptions {
            .contentSize = {200, 40}, .origin = platform::Point {600, 800}, .level = platform::WindowLevel::status});
    island.orderFrontRegardless();
    mac->runUntilIdle();
    auto centreOf = [&](const ui::Window& w) {
        auto f = mac->windowServer().params(w.windowNumber()).frame;
        return platform::Point {f.midX(), f.midY()};
    };

    struct Case {
        const char* name;
        std::function<void()> act;
        bool staysOpen;
    };
    // Clicks into the app's own status-level panel or into the dropdown keep it open; a normal
    // window, another app's window, the desktop and Escape close it.
    const Case cases[] = {
        {"a click into the island", [&] { click(centreOf(island)); }, true},
        {"a click into the panel itself", [&] { click(centreOf(c.panel())); }, true},
        {"a click into the settings window", [&] { click(centreOf(settings)); }, false},
        {"a click into another app's window",
         [&] {
             click({1000, 300});
         },
         false},
        {"a click on the desktop",
         [&] {
             click({40, 900});
         },
         false},
        {"Escape", [&] { escape(); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Waits past the previous case's close before reopening.
        advance(0.5);
        c.open(PanelMode::mixer);
        // Makes the panel key, as a real opening from the item would.
        c.panel().makeKey();
        advance(0.2); // faded in
        ASSERT_TRUE(c.isOpen());
        k.act();
        EXPECT_EQ(c.isOpen(), k.staysOpen);
        // Closes whatever remains so each case starts from the same state.
        c.close();
    }
}

TEST_F(StatusBarControllerTest, TheSettingsActionClosesThePanelAndBringsUpTheSettingsWindow)
{
    // The settings scene must be registered before the gear is tapped, so application.window can
    // find it.
    application.addWindowScene({.identifier = "main", .title = "Irvo", .content = [] { return ui::Text("Ayarlar"); }});
    auto& c = makeController();
    click(itemCentre());
    // The dashboard's gear button runs the panel's own action.
    auto gear = find(ui::Query::id("settings"));
    // On failure, the dump shows the panel's view tree.
    ASSERT_TRUE(gear) << panelHost().root().dump();
    gear.tap();
    mac->runUntilIdle();
    // The gear closes the panel, shows the settings window, switches to a regular activation
    // policy and activates the app.
    EXPECT_FALSE(c.isOpen());
    auto* window = application.window("main");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::regular);
    EXPECT_TRUE(application.isActive());
}

} // namespace
