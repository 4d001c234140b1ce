/*
 * Tests the borderless floating panel: its defaults, and alpha, frame and content-scale animations
 * driven by the fixture's virtual clock. It also covers fade completions that check the panel's
 * state before ordering it out, Escape reaching onCancel, and clicks falling through once mouse
 * events are ignored. The fixture reads a window's alpha back from the simulated window server's
 * list, so tests can see that server state follows each animation frame.
 */
#include "AppKitFixture.h"

#include "appkit/Panel.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct PanelTest : test::AppKitFixture {
    double listedAlpha(const ui::Window& w)
    {
        auto info = mac->windowServer().windowList(WindowListOption::includingWindow, w.windowNumber());
        // Returns -1 when the server does not list the window, a value no alpha takes, so the
        // expectations on it fail.
        return info.empty() ? -1 : info[0].alpha;
    }
};

TEST_F(PanelTest, DefaultsAreABorderlessNonactivatingFloatingPanel)
{
    ui::Panel panel(platform(), {.contentSize = {290, 64}});
    EXPECT_FALSE(panel.isTitled());
    EXPECT_TRUE(panel.isNonactivating());
    EXPECT_TRUE(panel.isFloatingPanel());
    EXPECT_FALSE(panel.canBecomeKey());
    EXPECT_FALSE(panel.hasShadow());
    EXPECT_EQ(panel.titlebarHeight(), 0);
    EXPECT_EQ(panel.frame().size(), (Size {290, 64}));
    // Construction leaves the panel off screen until it is ordered in.
    EXPECT_FALSE(panel.isVisible()) << "made off screen";
    auto params = mac->windowServer().params(panel.windowNumber());
    EXPECT_TRUE(params.nonactivating);
    EXPECT_FALSE(params.opaque);
    // A panel that may not become key never does, even when clicked.
    panel.orderFrontRegardless();
    panel.makeKey();
    EXPECT_FALSE(panel.isKeyWindow());
}

TEST_F(PanelTest, AlphaAnimatesInVirtualTimeAndCompletesOnTime)
{
    ui::Panel panel(platform(), {.contentSize = {290, 64}, .level = WindowLevel::status});
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    std::vector<double> completedAt;
    const auto start = mac->clock().uptime();
    // A linear fade from 0 to 1 over 0.15 s gives 1/3 at 0.05 s and 2/3 at 0.1 s, and completes at
    // exactly 0.15 s.
    panel.fade(
        1, 0.15, [&] { completedAt.push_back(base::toSeconds(mac->clock().uptime() - start)); },
        ui::Animation::Curve::linear);
    // Starting a fade leaves alpha where it is until time advances.
    EXPECT_EQ(panel.alphaValue(), 0);

    advance(0.05);
    EXPECT_NEAR(panel.alphaValue(), 1.0 / 3, 0.02);
    // The tolerance is wider because the listed alpha is updated per frame and may trail the
    // panel's own value.
    EXPECT_NEAR(listedAlpha(panel), 1.0 / 3, 0.12) << "the window list follows frame by frame";
    EXPECT_TRUE(panel.isAnimatingFrameOrAlpha());
    EXPECT_TRUE(completedAt.empty());
    advance(0.05);
    EXPECT_NEAR(panel.alphaValue(), 2.0 / 3, 0.02);
    advance(0.1);
    // At 0.2 s the fade is done, so alpha is exactly 1 and the completion has run once.
    EXPECT_EQ(panel.alphaValue(), 1);
    EXPECT_EQ(listedAlpha(panel), 1);
    EXPECT_FALSE(panel.isAnimatingFrameOrAlpha());
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_NEAR(completedAt[0], 0.15, 1e-6);

    // An ease-out curve is ahead of linear at its midpoint.
    panel.animate({.alpha = 0}, ui::Animation::easeOut(0.2));
    advance(0.1);
    // Halfway through a 0.2 s ease-out from 1 to 0, alpha is already below the 0.5 a linear curve
    // would give.
    EXPECT_LT(panel.alphaValue(), 0.5);
    // A direct set stops the animation where it is.
    panel.setAlphaValue(0.8);
    advance(0.2);
    // The direct set cancelled the animation, so advancing past its end leaves 0.8.
    EXPECT_EQ(panel.alphaValue(), 0.8);
}

TEST_F(PanelTest, AnInterruptedFadeOutDoesNotHideTheReturningPanel)
{
    // The fade-out orders the panel out only when it is still transparent at its
    // end; a fade-in that started meanwhile takes over the alpha.
    ui::Panel panel(platform(), {.contentSize = {290, 64}});
    panel.orderFrontRegardless();
    int orderedOut = 0;
    // The completion orders out only if alpha is still 0, so a fade that was taken over leaves the
    // panel up.
    panel.fade(0, 0.3, [&] {
        if (panel.alphaValue() == 0) {
            panel.orderOut();
            ++orderedOut;
        }
    });
    advance(0.2);
    EXPECT_GT(panel.alphaValue(), 0);
    // This fade-in replaces the fade-out, which was partway (alpha above 0) after 0.2 of its 0.3
    // s.
    panel.fade(1, 0.15);
    advance(0.1); // the fade-out's time is up here
    // At 0.3 s the fade-out's time is up, but alpha is not 0, so nothing was ordered out.
    EXPECT_EQ(orderedOut, 0);
    EXPECT_TRUE(panel.isVisible());
    advance(0.1);
    EXPECT_EQ(panel.alphaValue(), 1);

    // Uninterrupted, it does hide.
    panel.fade(0, 0.3, [&] {
        if (panel.alphaValue() == 0)
            panel.orderOut();
    });
    advance(0.31);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, FrameAnimatesWithTheTopEdgeKept)
{
    ui::Panel panel(platform(), {.contentSize = {340, 120}, .origin = Point {600, 700}});
    panel.setContent(ui::Color::red());
    panel.orderFrontRegardless();
    const Rect start = panel.frame();
    // The target keeps the start's maxY (y = maxY - 300, height 300), so only the opposite edge
    // moves.
    Rect target(start.x, start.maxY() - 300, 340, 300);
    bool done = false;
    panel.animate({.frame = target}, ui::Animation::easeOut(0.3), [&] { done = true; });
    advance(0.15);
    Rect mid = panel.frame();
    EXPECT_GT(mid.height, 120);
    EXPECT_LT(mid.height, 300);
    // Halfway through, the height lies between 120 and 300 while maxY stays within a point of the
    // start.
    EXPECT_NEAR(mid.maxY(), start.maxY(), 1.0);
    advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_EQ(panel.frame(), target);
    // At the end, the content host has the target's size.
    EXPECT_EQ(panel.host()->size(), (ui::Size {340, 300}));
}

TEST_F(PanelTest, KeyPanelEscapeCancelsAndClicksPassThroughWhenIgnoring)
{
    // Both panels share origin and size, so the lower one lies wholly under the status-level
    // panel.
    ui::Panel below(platform(), {.contentSize = {300, 200}, .origin = Point {400, 400}});
    int belowTaps = 0;
    below.setContent(ui::View(ui::Color::blue()).onTapGesture([&] { ++belowTaps; }));
    below.orderFrontRegardless();
    ui::Panel panel(
        platform(),
        {.contentSize = {300, 200}, .origin = Point {400, 400}, .level = WindowLevel::status, .canBecomeKey = true});
    int taps = 0;
    panel.setContent(ui::View(ui::Color::green()).onTapGesture([&] { ++taps; }));
    bool cancelled = false;
    panel.onCancel = [&] { cancelled = true; };
    panel.orderFrontRegardless();
    panel.makeKey();
    mac->runUntilIdle();

    // Key code 53 is Escape; it reaches onCancel because the panel was made key.
    key(53);
    EXPECT_TRUE(cancelled);

    click(globalPoint(panel, {150, 100}));
    advance(0.5);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(belowTaps, 0);
    // Ignoring mouse events sends the same click through to the panel below.
    panel.setIgnoresMouseEvents(true);
    click(globalPoint(panel, {150, 100}));
    advance(0.5);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(PanelTest, ContentScaleAnimationsByKey)
{
    ui::Panel panel(platform(), {.contentSize = {340, 200}});
    panel.setContent(ui::Color::red());
    panel.orderFrontRegardless();
    // The dropdown's zoom-in: a spring from 0.88 to the identity about the top centre.
    panel.addContentAnimation(
        "zoom", {.from = 0.88, .to = 1, .timing = ui::Animation::spring(0.3, 1.0), .anchor = ui::UnitPoint::top()});
    // Adding the animation sets the scale to its from value at once.
    EXPECT_NEAR(panel.contentScale(), 0.88, 1e-9);
    EXPECT_TRUE(panel.isAnimating());
    advance(0.1);
    EXPECT_GT(panel.contentScale(), 0.88);
    // After 2 s the spring has settled at exactly the identity and the panel reports no animation.
    advance(2);
    EXPECT_EQ(panel.contentScale(), 1);
    EXPECT_FALSE(panel.isAnimating());
    // The zoom-out stays at its end until removed.
    panel.addContentAnimation(
        "zoom", {.from = 1, .to = 0.94, .timing = ui::Animation::easeIn(0.16), .fillsForwards = true});
    advance(0.5);
    EXPECT_NEAR(panel.contentScale(), 0.94, 1e-9);
    panel.removeContentAnimation("zoom");
    // Removing the animation by its key returns the scale to 1.
    EXPECT_EQ(panel.contentScale(), 1);
}

} // namespace
