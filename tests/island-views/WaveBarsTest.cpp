/*
 * Checks the five-bar level display and the helpers around it. MicBars turns one microphone level
 * into five per-bar targets. WaveBarsView moves its stored values toward those targets on each
 * tick() and lays out one layer per bar. PressScale shrinks a held button. Some tests call tick()
 * by hand on a free-standing view; others mount the view in a ui::Host on the fixture's loop and
 * let advance() move the clock so the view's own timer ticks. The timer runs only while the view
 * is active, started and in a visible window, and flatten() hands the bars to an eased animation
 * that ends at rest height.
 */
#include "audio/InputMeter.h"
#include "island-views/MicBars.h"
#include "island-views/PressScale.h"
#include "island-views/WaveBarsView.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    class WaveBarsTest : public MacFixture {
    protected:
        // Mounts a view in a 200 × 60 host on the fixture's loop and runs one update(), so layout
        // and layer views exist before a test searches for them.
        std::unique_ptr<ui::Host> show(ui::View view)
        {
            auto h = std::make_unique<ui::Host>(std::move(view), ui::HostOptions {.loop = &loop(), .size = {200, 60}});
            h->update();
            return h;
        }
        // Reads the heights on screen (presentedFrame), not the model frames, so an animation in
        // flight is seen at its current point; one entry per layer, five for these bars.
        static std::vector<double> heights(const WaveBarsView& v)
        {
            std::vector<double> out;
            for (size_t i = 0; i < v.layerCount(); ++i)
                out.push_back(v.presentedFrame(i).height);
            return out;
        }
    };

    TEST_F(WaveBarsTest, MicLevelsMapToBarTargets)
    {
        struct Case {
            float level;
            std::array<double, 5> targets;
        };
        // Levels up to at least 0.35 give flat bars. Above that the middle bar is tallest and
        // targets cap at 1, so at full level three bars saturate while the outer two stay below.
        const Case cases[] = {
            {0.0f, {0, 0, 0, 0, 0}},
            {0.35f, {0, 0, 0, 0, 0}},
            {0.8f, {0.55, 0.85, 1, 0.8, 0.6}},
            {1.0f, {0.7944, 1, 1, 1, 0.8667}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.level);
            auto t = MicBars::targets(c.level);
            for (size_t i = 0; i < 5; ++i)
                EXPECT_NEAR(t[i], c.targets[i], 1e-3) << i;
        }
    }

    TEST_F(WaveBarsTest, BarsRiseQuicklyFallSlowlyAndMissingTargetsAreZero)
    {
        // 18 is the bar area's height: a value of 1 draws 18 points, while the rest height is 3
        // points.
        WaveBarsView view(18, WaveBarsView::green());
        EXPECT_EQ(heights(view), std::vector<double>(5, 3.0)); // at rest
        view.targets = [] { return std::vector<double> {1}; }; // the other four are missing
        // Each tick moves a value 0.7 of the way to its target: 0 → 0.7, then 0.7 + 0.3 × 0.7 =
        // 0.91, then 0.91 + 0.09 × 0.7 = 0.973.
        for (double expected : {0.7, 0.91, 0.973}) {
            view.tick();
            EXPECT_NEAR(view.values()[0], expected, 1e-9);
        }
        for (int i = 0; i < 40; ++i)
            view.tick();
        EXPECT_DOUBLE_EQ(view.values()[0], 1.0);
        // Bar 1 got no entry from the one-element target list, so its target counts as 0 and it
        // never leaves 0.
        EXPECT_EQ(view.values()[1], 0.0);

        view.targets = nullptr; // absent: every target 0
        // Falling covers only a quarter of the gap per tick, so each value is 0.75 of the last: 1
        // → 0.75 → 0.5625 → 0.421875. Rising at 0.7 is almost three times quicker.
        for (double expected : {0.75, 0.5625, 0.421875}) {
            view.tick();
            EXPECT_NEAR(view.values()[0], expected, 1e-9);
        }
        // Geometry: pitch 5.5, width 3, centred, colours alternate.
        auto f = view.layer(0).frame;
        // 18 × 0.421875 = 7.59375, above the 3-point rest height, so the frame follows the value;
        // the bar is centred vertically in the 18-point area.
        EXPECT_DOUBLE_EQ(f.height, 18 * 0.421875);
        EXPECT_DOUBLE_EQ(f.y, (18 - f.height) / 2);
        // Bar 3 starts at 3 × 5.5 = 16.5.
        EXPECT_EQ(view.layer(3).frame.x, 16.5);
        EXPECT_EQ(view.layer(3).frame.width, 3);
        EXPECT_EQ(view.layer(2).background, WaveBarsView::green()[0]);
        EXPECT_EQ(view.layer(3).background, WaveBarsView::green()[1]);
    }

    TEST_F(WaveBarsTest, TicksMoveLayersWithoutRebuildingTheTree)
    {
        auto h = show(ui::HStack({ui::Text("Arama"), ui::Representable<WaveBarsView>([] {
                                      return std::make_shared<WaveBarsView>(16, WaveBarsView::pink());
                                  })}));
        auto* view = ui::findLayerView<WaveBarsView>(h->root());
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->isInWindow());
        view->targets = [] { return std::vector<double>(5, 1.0); };
        view->active = true;
        view->start();
        // Body count before the ticks. An unchanged count afterwards means the ticks only moved
        // layer frames and never re-ran a component body.
        auto bodies = h->bodyCount();
        auto requests = view->displayRequests();
        advance(1.0);
        EXPECT_EQ(h->bodyCount(), bodies);
        // One second at roughly 20 ticks a second. Asking for at least 19 display requests lets
        // one tick fall outside the window.
        EXPECT_GE(view->displayRequests() - requests, 19u); // ~20 ticks, each a redraw only
        EXPECT_NEAR(view->layer(2).frame.height, 16, 1e-6);
        // Each tick asks for its own frame: the screen is drawn at the ticks'
        // rate, with no frames between them. Settling runs at the display's.
        EXPECT_FALSE(h->isAnimating());
        // flatten() hands the bars to a host-driven animation, which is what turns isAnimating()
        // true.
        view->flatten();
        EXPECT_TRUE(h->isAnimating());
    }

    TEST_F(WaveBarsTest, TimerRunsOnlyInAWindow)
    {
        bool visible = false;
        // The host starts hidden, so the view is built but not yet in a window.
        auto h = std::make_unique<ui::Host>(
            ui::Representable<WaveBarsView>([] { return std::make_shared<WaveBarsView>(18, WaveBarsView::green()); }),
            ui::HostOptions {.loop = &loop(), .size = {100, 40}, .visible = visible});
        h->update();
        auto* view = ui::findLayerView<WaveBarsView>(h->root());
        ASSERT_TRUE(view);
        view->targets = [] { return std::vector<double>(5, 1.0); };
        view->active = true;
        view->start(); // not in a window yet: nothing runs
        EXPECT_FALSE(view->isTimerRunning());

        // Showing the host puts the view in a window, and the earlier start() now takes effect
        // without another call.
        h->setVisible(true);
        EXPECT_TRUE(view->isTimerRunning());
        // 0.2 s is about four ticks, enough for 0 → 0.7 → 0.91 to pass 0.9.
        advance(0.2);
        double level = view->values()[0];
        EXPECT_GT(level, 0.9);

        h->setVisible(false); // leaves the window: stops, keeps its levels
        EXPECT_FALSE(view->isTimerRunning());
        // No ticks run while hidden: a second of time leaves the stored value exactly as it was.
        advance(1);
        EXPECT_EQ(view->values()[0], level);

        h->setVisible(true);
        EXPECT_TRUE(view->isTimerRunning());
        h.reset(); // the view goes with its node: no timer left behind
        // Time runs on after the host is gone, so any timer the view left behind would fire here.
        advance(1);
    }

    TEST_F(WaveBarsTest, FlattenSinksToRestWithEaseOut)
    {
        WaveBarsView view(20, WaveBarsView::green());
        view.targets = [] { return std::vector<double>(5, 1.0); };
        // Forty hand ticks bring every value to 1, so the bars stand at the full 20 points once
        // the presented frame catches up.
        for (int i = 0; i < 40; ++i)
            view.tick();
        advance(0.1);
        EXPECT_DOUBLE_EQ(view.presentedFrame(0).height, 20);
        view.flatten();
        EXPECT_DOUBLE_EQ(view.presentedFrame(0).height, 20); // starts where it was
        advance(0.175);
        double mid = view.presentedFrame(0).height;
        // The sink covers 20 → 3, 17 points. At 0.175 s, the test's half time, an ease-out curve
        // has passed halfway, so the height is below 20 − 8.5 = 11.5.
        EXPECT_LT(mid, 20 - 17 * 0.5); // ease-out: past halfway at half time
        EXPECT_GT(mid, 3);
        advance(0.2);
        EXPECT_DOUBLE_EQ(view.presentedFrame(0).height, 3);
        // Once the sink ends the stored values are 0 too, so the next tick starts from rest.
        EXPECT_EQ(view.values(), std::vector<double>(5, 0.0));
    }

    TEST_F(WaveBarsTest, MicBarsFollowTheMeterAndRestWhenMuted)
    {
        // The meter's running flag and level are set directly, with no audio, before MicBars reads
        // them.
        InputMeter meter(mac->platform());
        meter.isRunning.set(true);
        meter.level.set(0.8f);
        // Row owns the muted state, so the test can flip it later and make the host rebuild
        // MicBars from a fresh body.
        struct Row : ui::Component {
            explicit Row(InputMeter* m)
                : meter(m)
            {
            }
            InputMeter* meter;
            ui::State<bool> muted {false};
            ui::View body(ui::Context&) const override { return MicBars(meter, muted.get(), 18); }
        };
        auto h = show(Row(&meter));
        auto* view = ui::findLayerView<WaveBarsView>(h->root());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->active);
        advance(1);
        auto hs = heights(*view);
        // The level-0.8 targets times 18: 0.55 → 9.9, 0.85 → 15.3, 1 → 18, 0.8 → 14.4, 0.6 → 10.8.
        // One second of ticks has settled them.
        const double expected[] = {9.9, 15.3, 18, 14.4, 10.8};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(hs[i], expected[i], 1e-3) << i;

        auto rowMuted = h->find(ui::Query::type<Row>()).component<Row>()->muted;
        rowMuted.set(true);
        // Muting makes the view inactive, stops its timer and sinks the bars; 0.4 s is long enough
        // to reach the 3-point rest.
        advance(0.4);
        EXPECT_FALSE(view->active);
        EXPECT_FALSE(view->isTimerRunning());
        EXPECT_EQ(heights(*view), std::vector<double>(5, 3.0));
        EXPECT_EQ(ui::findLayerView<WaveBarsView>(h->root()), view); // the same view, not a new one

        rowMuted.set(false);
        advance(0.1);
        EXPECT_TRUE(view->isTimerRunning());
        meter.isRunning.set(false); // the meter stops: the bars rest
        advance(0.4);
        EXPECT_FALSE(view->isTimerRunning());
        EXPECT_EQ(heights(*view), std::vector<double>(5, 3.0));
    }

    TEST_F(WaveBarsTest, MicBarsWithoutAMeterRest)
    {
        // With no meter the view is built inactive and never starts a timer.
        auto h = show(MicBars(nullptr, false, 16));
        auto* view = ui::findLayerView<WaveBarsView>(h->root());
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->active);
        advance(0.5);
        EXPECT_FALSE(view->isTimerRunning());
        // Five 3-point bars at a 5.5 pitch span 4 × 5.5 + 3 = 25 points; the height is the 16
        // passed in.
        EXPECT_EQ(h->find(ui::Query::type<MicBars>()).frame().size(), ui::Size(25, 16));
    }

    TEST_F(WaveBarsTest, PressedPillShrinks)
    {
        int taps = 0;
        auto h = show(ui::View(ui::Button(ui::Text("Bitir"), [&] { ++taps; }).buttonStyle(PressScale::style())));
        auto text = h->find(ui::Query::text("Bitir"));
        ui::Point centre {text.frame().x + text.frame().width / 2, text.frame().y + text.frame().height / 2};
        // Press and release at the label's centre, with update() after each, so the scale read
        // reflects the press state.
        h->pointerDown(centre);
        h->update();
        EXPECT_DOUBLE_EQ(
            h->find(ui::Query::text("Bitir") && ui::Query::role(ui::Role::text)).scale(), PressScale::pressedScale);
        h->pointerUp(centre);
        h->update();
        EXPECT_EQ(taps, 1);
        EXPECT_DOUBLE_EQ(h->find(ui::Query::text("Bitir") && ui::Query::role(ui::Role::text)).scale(), 1.0);
    }

} // namespace
} // namespace irvo::test
