/*
 * Checks, against the fixture's simulated machine, three things: a global monitor reports mouse
 * downs in other apps, a local monitor sees the app's own and may swallow them, and global key
 * monitoring waits for accessibility trust. A display link's ticks follow virtual time. Each
 * monitor lives as long as the token its factory returns.
 */
#include "AppKitFixture.h"

#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct EventMonitorTest : test::AppKitFixture { };

TEST_F(EventMonitorTest, GlobalSeesOtherAppsLocalSeesOursAndMayKeep)
{
    const uint64_t downs = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::rightMouseDown);
    std::vector<Point> global;
    std::vector<ui::Window*> local;
    bool keep = false;
    auto g = ui::EventMonitor::global(platform(), downs, [&](const Event& e) { global.push_back(e.location); });
    // A local handler returns the event to let it through, or nullopt to keep it.
    auto l = ui::EventMonitor::local(platform(), downs, [&](const Event& e) -> std::optional<Event> {
        local.push_back(ui::EventMonitor::window(platform(), e));
        if (keep)
            return std::nullopt;
        return e;
    });
    ui::Panel panel(platform(), {.contentSize = {200, 100}, .origin = Point {1000, 200}});
    int taps = 0;
    panel.setContent(ui::View(ui::Color::red()).onTapGesture([&] { ++taps; }));
    panel.orderFront();
    mac->runUntilIdle();

    click({130, 250}); // the Finder window
    click({20, 970}); // the desktop
    // Clicks outside the app go only to the global monitor.
    EXPECT_EQ(global.size(), 2u);
    EXPECT_TRUE(local.empty());

    click(globalPoint(panel, {100, 50}));
    advance(0.5);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0], &panel);
    EXPECT_EQ(taps, 1);
    // A click on our own panel reaches the local monitor and then the panel, but never the global
    // one.
    EXPECT_EQ(global.size(), 2u);

    // Kept by the local monitor: the panel never sees it.
    keep = true;
    click(globalPoint(panel, {100, 50}));
    advance(0.5);
    EXPECT_EQ(taps, 1);
    // Moves are not in the mask.
    moveTo({130, 250});
    // Moves are outside the mask, so they are not counted.
    EXPECT_EQ(global.size(), 2u);

    // Removed with the token.
    g.reset();
    click({130, 250});
    EXPECT_EQ(global.size(), 2u);
}

TEST_F(EventMonitorTest, GlobalKeysNeedAccessibility)
{
    int keys = 0;
    auto g = ui::EventMonitor::global(platform(), eventMaskBit(EventType::keyDown), [&](const Event&) { ++keys; });
    key(0, "a");
    // Until the privacy setting trusts the app, key downs are not delivered to a global monitor.
    EXPECT_EQ(keys, 0);
    mac->privacy().setTrusted(true);
    key(0, "a");
    EXPECT_EQ(keys, 1);
}

TEST_F(EventMonitorTest, DisplayLinkTicksInVirtualTime)
{
    std::vector<double> stamps;
    ui::DisplayLink link(platform(), [&](double t) { stamps.push_back(t); });
    const double start = ui::mediaTime(platform());
    advance(0.1);
    // There are six stamps in 0.1 s of virtual time, about one per sixtieth of a second, and the
    // last lands at the end.
    EXPECT_EQ(stamps.size(), 6u);
    EXPECT_NEAR(stamps.back() - start, 0.1, 1e-6);
    link.invalidate();
    EXPECT_FALSE(link.isValid());
    advance(0.1);
    // Once invalidated, the link adds no more stamps.
    EXPECT_EQ(stamps.size(), 6u);
}

} // namespace
