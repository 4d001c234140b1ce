/*
 * Tests the island's small views: the clock text, the outline path, the split-off bubble, rings,
 * compact rows, icons, wing and pill layouts, and the apps shelf. Pure functions and shapes are
 * called directly. Views are put in a Host built by show(), updated once, and then inspected
 * through queries, renders, taps and hovers. Time moves only through the fixture's advance(),
 * which drives animations and ticking clocks. The Switched helper rebuilds a view from a bool
 * property, so tests can flip between two states and sample the animation between them.
 */
#include "app/Page.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "base/NotificationCenter.h"
#include "island-views/AppsRow.h"
#include "island-views/CompactRow.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island-views/IslandShape.h"
#include "island-views/LiquidBubble.h"
#include "island-views/MicBars.h"
#include "island-views/WaveBarsView.h"
#include "island/IslandFixture.h"
#include "sim/SimWorkspace.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace irvo::test {
namespace {

    TEST(IslandClockTest, RoundsUpAndSwitchesToHoursAtOneHour)
    {
        // Seconds round up (59.2 → 1:00, 0.01 → 0:01), negatives show 0:00, and an hour part
        // appears from 3600 on; 7325 = 2 × 3600 + 2 × 60 + 5. A huge input is held to 10^12
        // seconds: 277777777 × 3600 + 46 × 60 + 40 = 1,000,000,000,000.
        const std::pair<double, const char*> cases[] = {
            {59.2, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},          {-5, "0:00"}, {7325, "2:02:05"}, {0, "0:00"},
            {0.01, "0:01"}, {-0.5, "0:00"},  {1e300, "277777777:46:40"},
        };
        for (auto [seconds, text] : cases) {
            SCOPED_TRACE(seconds);
            EXPECT_EQ(clock(seconds), text);
        }
    }

    TEST(IslandShapeTest, OutlinePointsAndCornerClamps)
    {
        // A 200 x 40 rect at (10, 0), ears 6 wide, corners 12.
        auto p = IslandShape {6, 12}.path({10, 0, 200, 40});
        using Op = ui::Path::Op;
        // One move, four quads for the two ears and two corners, three lines between them, and a
        // close; the straight top edge comes from the close back to (10, 0).
        EXPECT_EQ(
            p.ops(),
            (std::vector<Op> {
                Op::move, Op::quad, Op::line, Op::quad, Op::line, Op::quad, Op::line, Op::quad, Op::close}));
        // Points: each quad is (control, end).
        const std::vector<ui::Point> expected {
            {10, 0},   {16, 0},   {16, 6}, // left ear
            {16, 28}, //
            {16, 40},  {28, 40}, // bottom-left corner
            {192, 40}, //
            {204, 40}, {204, 28}, // bottom-right corner
            {204, 6}, //
            {204, 0},  {210, 0}, // right ear
        };
        // The body runs from 10 + 6 = 16 to 210 − 6 = 204. The sides stop 12 short of the bottom
        // (40 − 12 = 28), and the bottom edge runs 12 in from each side (16 + 12 = 28, 204 − 12 =
        // 192).
        EXPECT_EQ(p.points(), expected);

        struct Case {
            IslandShape shape;
            ui::Rect rect;
            double corner; // the radius the corners end up with
        };
        // The corner radius is held to half the height, then to half the body width (30 − 2 × 10 =
        // 10, so 5). It becomes 0 when the ears take more than the whole width (30 − 40 < 0) or
        // when the radius given is negative.
        const Case cases[] = {
            {{0, 50}, {0, 0, 300, 40}, 20}, // at most half the height
            {{10, 8}, {0, 0, 30, 40}, 5}, // at most half the body's width
            {{20, 8}, {0, 0, 30, 40}, 0}, // narrower than both ears: no corner, folded
            {{0, -3}, {0, 0, 100, 40}, 0},
        };
        for (const auto& c : cases) {
            auto path = c.shape.path(c.rect);
            auto& pts = path.points();
            SCOPED_TRACE(c.corner);
            // pts[3] is where the left side ends and pts[5] where the bottom-left corner ends, so
            // both move by exactly the clamped radius.
            EXPECT_DOUBLE_EQ(pts[3].y, c.rect.maxY() - c.corner); // the left side ends where the corner starts
            EXPECT_DOUBLE_EQ(pts[5].x, c.rect.x + c.shape.flare + c.corner);
        }
        // Without ears: a rectangle with rounded bottom corners.
        auto plain = IslandShape {0, 10}.path({0, 0, 100, 40});
        EXPECT_TRUE(plain.contains({1, 1}));
        EXPECT_TRUE(plain.contains({99, 1}));
        // (0.5, 39.5) falls outside the 10-point rounding at the bottom-left, while the top
        // corners stay square, so (1, 1) and (99, 1) are inside.
        EXPECT_FALSE(plain.contains({0.5, 39.5}));
    }

    class IslandViewsTest : public IslandFixture {
    protected:
        // Builds and updates a Host for the view, 400 by 60 unless a size is given; the returned
        // pointer keeps the host alive for the queries that follow.
        std::unique_ptr<ui::Host> show(ui::View view, ui::Size size = {400, 60}, bool visible = true)
        {
            auto h = std::make_unique<ui::Host>(
                std::move(view), ui::HostOptions {.loop = &loop(), .size = size, .visible = visible});
            h->update();
            return h;
        }
        base::Date now() { return mac->clock().now(); }
    };

    TEST_F(IslandViewsTest, BubbleFormulasAlongTheSplit)
    {
        struct Case {
            double split, x, blur, opacity, scale;
        };
        // d = 32, o = 30: x = -2 + 36 s.
        const Case cases[] = {
            {0, -2, 10.3, 0, 0.4},     {0.28, 8.08, 10 * std::pow(0.72, 0.65) + 0.3, 0.0, 0.568}, {1, 34, 0.3, 1, 1},
            {1.1, 37.6, 0.3, 1, 1.06}, {-0.1, -5.6, 10 * std::pow(1.1, 0.65) + 0.3, 0, 0.34},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.split);
            // Scale is 0.4 + 0.6 s (0.28 → 0.568, 1.1 → 1.06). Blur is 10 (1 − s)^0.65 + 0.3 and
            // stays at 0.3 from s = 1 on. Opacity is still 0 at 0.28 and reaches 1 at 1. x follows
            // −2 + 36 s even above 1 or below 0 (1.1 → 37.6, −0.1 → −5.6).
            LiquidBubble b(island(), NotchIsland::Live::call(), c.split, 150, 14, 32, {});
            EXPECT_NEAR(b.bubbleX(), c.x, 1e-9);
            EXPECT_NEAR(b.blur(), c.blur, 1e-9);
            EXPECT_NEAR(b.bubbleOpacity(), c.opacity, 1e-3);
            EXPECT_NEAR(b.bubbleScale(), c.scale, 1e-9);
            // Width and offset do not depend on the split: the container is 76 wide and sits at 38
            // (half of 76) + 150 − 30 = 158.
            EXPECT_DOUBLE_EQ(b.containerWidth(), 76);
            EXPECT_DOUBLE_EQ(b.containerOffset(), 38 + 150 - 30);
        }
    }

    TEST_F(IslandViewsTest, BubbleShowsTheSecondActivityAndTaps)
    {
        // A transfer is set so the bubble has a second activity to draw.
        island().transfer.set(aTransfer());
        int taps = 0;
        auto h = show(
            ui::ZStack(
                ui::Alignment::top(),
                {LiquidBubble(island(), NotchIsland::Live::transfer(), 1, 100, 14, 32, [&] { ++taps; })}),
            {400, 60});
        auto bubble = h->find(ui::Query::type<Bubble>());
        ASSERT_TRUE(bubble);
        EXPECT_DOUBLE_EQ(bubble.frame().width, 32);
        // Laid out at the island's top centre (x = 200), the container moves to
        // 30 points inside the island's right edge (x = 300), and the split
        // bubble to 4 points outside it.
        EXPECT_EQ(h->find(ui::Query::type<LiquidBubble>()).children().at(0).offset(), ui::Point(38 + 100 - 30, 0));
        EXPECT_EQ(bubble.offset(), ui::Point(34, 0));
        EXPECT_DOUBLE_EQ(bubble.frame().x + 38 + 100 - 30 + 34, 304);
        auto picture = h->render(1);
        EXPECT_LT(picture.colorAt({306, 30}).r, 0.05); // the bubble's black disc
        EXPECT_LT(picture.colorAt({298, 30}).r, 0.05); // the island's corner
        EXPECT_GT(picture.colorAt({301, 16}).r, 0.5); // and the gap between them
        // The bubble begins 4 past the island's edge at 304 and is 32 wide, so x = 320 is its
        // disc's centre.
        h->click({320, 30});
        EXPECT_EQ(taps, 1);
    }

    TEST_F(IslandViewsTest, TimerRingDividesByAtLeastOneSecond)
    {
        NotchIsland::Countdown c {now() + base::seconds(30), 120};
        // 30 s left of 120 gives 0.25. With a 0.2 s total the divisor is raised to 1 s, so 0.5 s
        // left gives 0.5 rather than 2.5. No countdown gives 0.
        EXPECT_DOUBLE_EQ(Bubble::timerFraction(c, now()), 0.25);
        c = {now() + base::seconds(0.5), 0.2};
        EXPECT_DOUBLE_EQ(Bubble::timerFraction(c, now()), 0.5);
        EXPECT_EQ(Bubble::timerFraction(std::nullopt, now()), 0);
    }

    TEST_F(IslandViewsTest, RingArcs)
    {
        // arcEnd keeps a fraction within minimumArc..1, so an empty or negative fraction still
        // draws a sliver, while a missing one gets the fixed spinningArc length.
        EXPECT_EQ(Ring::arcEnd(0.0), Ring::minimumArc);
        EXPECT_EQ(Ring::arcEnd(-1.0), Ring::minimumArc);
        EXPECT_EQ(Ring::arcEnd(0.4), 0.4);
        EXPECT_EQ(Ring::arcEnd(1.5), 1.0);
        EXPECT_EQ(Ring::arcEnd(std::nullopt), Ring::spinningArc);
        // Without a fraction the arc turns for ever; with one it stays put.
        auto spinning = show(ui::View(Ring(std::nullopt, IslandColor::blue(), 3)).frame(20, 20));
        // After 0.1 s the spinning ring is still animating, while the fixed ring has finished
        // within 0.5 s.
        advance(0.1);
        EXPECT_TRUE(spinning->isAnimating());
        auto still = show(ui::View(Ring(0.5, IslandColor::blue(), 3)).frame(20, 20));
        advance(0.5);
        EXPECT_FALSE(still->isAnimating());
    }

    // A view of `on`, rebuilt when it changes.
    struct Switched : ui::Component {
        // Keeps only a pointer to the property, so the property must outlive the view; body()
        // reads its current value each time it is built.
        Switched(base::Property<bool>& on, std::function<ui::View(bool)> make)
            : on(&on)
            , make(std::move(make))
        {
        }
        base::Property<bool>* on;
        std::function<ui::View(bool)> make;
        ui::View body(ui::Context&) const override { return make(on->get()); }
    };

    TEST_F(IslandViewsTest, ARingsArcAndTheOutlinesFlareAndCornersMoveRatherThanJump)
    {
        struct Case {
            const char* name;
            std::function<ui::View(bool)> make;
            double seconds; // the change's animation
            ui::Point early; // changes in the first half of it
            ui::Point late; // in the second
        };
        // On a ring 40 across at (30, 30), turned to start at the top: the point at `f` of the way round.
        auto onRing = [](double f) {
            // The angle 2πf − π/2 puts f = 0 at the top of a radius-20 circle round (30, 30). The
            // points f = 0.4 and 0.6 sit on either side of the half-way point 0.5.
            const double a = 2 * std::numbers::pi * f - std::numbers::pi / 2;
            return ui::Point {30 + 20 * std::cos(a), 30 + 20 * std::sin(a)};
        };
        const std::vector<Case> cases {
            // Its own animation (0.3 s, easing in and out) from a quarter to three quarters.
            {"ring",
             [](bool on) {
                 // The 40-point ring is centred in a 60 square pinned to the leading side of a
                 // 200-wide strip, which puts its centre at (30, 30), as onRing assumes.
                 return ui::View(Ring(on ? 0.75 : 0.25, ui::Color::black(), 4))
                     .frame(40, 40)
                     .frame(60, 60)
                     .frame(200, 60, ui::Alignment::leading())
                     .background(ui::Color::white());
             },
             0.3, onRing(0.4), onRing(0.6)},
            // The island's ears grow to 20 and its corners to 30 over a second.
            {"outline",
             [](bool on) {
                 // Half way through the linear second the ears are 10 and the corners 15; the
                 // cases expect (3, 57) to have changed by then and (24, 54) not yet.
                 const IslandShape shape {on ? 20.0 : 0.0, on ? 30.0 : 0.0};
                 return ui::ZStack(
                            {ui::View(ui::Color::white()), ui::ShapeView(shape.shape()).fill(ui::Color::black())})
                     .frame(200, 60)
                     .animation(ui::Animation::linear(1), on);
             },
             1,
             {3, 57},
             {24, 54}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            base::Property<bool> on {false};
            // The host is 200 by 60, so pixel coordinates match the cases' points.
            auto h = show(Switched(on, c.make), {200, 60});
            // A point counts as inked when its red is under 0.5: a black shape on white.
            auto inked = [](const ui::Bitmap& b, ui::Point p) { return b.colorAt(p).r < 0.5; };
            const ui::Bitmap start = h->render();
            on.set(true);
            // Running the loop lets the host see the changed property and start the animation
            // before any time passes. Advancing half the duration, then a whole duration more,
            // samples the middle and a moment past the end.
            loop().runUntilIdle();
            advance(c.seconds / 2);
            const ui::Bitmap mid = h->render();
            advance(c.seconds);
            const ui::Bitmap end = h->render();
            EXPECT_NE(inked(start, c.early), inked(end, c.early));
            EXPECT_NE(inked(start, c.late), inked(end, c.late));
            EXPECT_EQ(inked(mid, c.early), inked(end, c.early)) << "half way, the early point has changed";
            EXPECT_EQ(inked(mid, c.late), inked(start, c.late)) << "and the late one not yet";
            EXPECT_FALSE(h->isAnimating());
        }
    }

    TEST_F(IslandViewsTest, TheBubblePoursOutFrameByFrame)
    {
        base::Property<bool> split {false};
        // A split of 0 or 1 means the bubble is tucked in or fully out; withAnimation below
        // animates the change between them.
        auto make = [this](bool on) {
            return ui::ZStack(
                ui::Alignment::top(),
                {LiquidBubble(island(), NotchIsland::Live::transfer(), on ? 1 : 0, 100, 14, 32, {})});
        };
        island().transfer.set(aTransfer());
        auto h = show(Switched(split, make), {400, 60});
        auto bubbleX = [&] { return h->find(ui::Query::type<Bubble>()).offset().x; };
        EXPECT_DOUBLE_EQ(bubbleX(), -2);
        ui::withAnimation(ui::Animation::linear(1), [&] { split.set(true); });
        loop().runUntilIdle();
        // Half of the linear second puts the split near 0.5 and x near −2 + 18 = 16; the 0.7
        // tolerance allows for which frame the last rebuild fell on.
        advance(0.5);
        // d = 32, o = 30: x = -2 + 36 s, built again at each frame on the way.
        EXPECT_NEAR(bubbleX(), 16, 0.7);
        EXPECT_TRUE(h->isAnimating());
        // 0.6 s more passes the end: x = −2 + 36 = 34 exactly, and nothing is animating.
        advance(0.6);
        EXPECT_DOUBLE_EQ(bubbleX(), 34);
        EXPECT_FALSE(h->isAnimating());
    }

    TEST_F(IslandViewsTest, CompactCallShowsDurationAndMicrophone)
    {
        // The call started 65 s ago, so it shows 1:05 and, one second later, 1:06 in the green
        // accent.
        island().call.set(aCall(now() - base::seconds(65)));
        InputMeter meter(platform());
        island().inputMeter = &meter;
        auto h = show(CompactRow(island(), NotchIsland::Live::call()));
        EXPECT_TRUE(h->find(ui::Query::text("1:05")));
        EXPECT_TRUE(ui::findLayerView<WaveBarsView>(h->root())); // no device store: the bars
        advance(1);
        EXPECT_TRUE(h->find(ui::Query::text("1:06")));
        EXPECT_EQ(h->find(ui::Query::text("1:06")).foregroundColor(), IslandColor::green());

        // With a device store the bars follow its mute flag: muted at build time hides them, and
        // unmuting takes effect only on the next update.
        DeviceStore devices(platform());
        island().devices = &devices;
        devices.microphoneMuted.set(true);
        h = show(CompactRow(island(), NotchIsland::Live::call()));
        EXPECT_FALSE(ui::findLayerView<WaveBarsView>(h->root()));
        devices.microphoneMuted.set(false);
        EXPECT_FALSE(ui::findLayerView<WaveBarsView>(h->root()));
        h->update(); // the row follows the store
        EXPECT_TRUE(ui::findLayerView<WaveBarsView>(h->root()));
        // The fixture's island outlives these locals, so the raw pointers are cleared before meter
        // and devices go out of scope.
        island().devices = nullptr;
        island().inputMeter = nullptr;
    }

    TEST_F(IslandViewsTest, CompactTimerAndTransfer)
    {
        // 90.5 s left shows 1:31, rounded up as in the clock test; one second later 89.5 s shows
        // 1:30.
        island().ownCountdown.set(NotchIsland::Countdown {now() + base::seconds(90.5), 300});
        auto h = show(CompactRow(island(), NotchIsland::Live::timer()));
        EXPECT_TRUE(h->find(ui::Query::text("1:31")));
        advance(1);
        EXPECT_TRUE(h->find(ui::Query::text("1:30")));
        EXPECT_EQ(h->find(ui::Query::text("1:30")).foregroundColor(), IslandColor::orange());

        island().transfer.set(aTransfer()); // no fraction: an empty ring, not the turning arc
        h = show(CompactRow(island(), NotchIsland::Live::transfer()));
        auto ring = h->find(ui::Query::type<Ring>());
        ASSERT_TRUE(ring);
        // A transfer with no fraction is drawn with fraction 0, and the ring's shape is 17 by 17.
        EXPECT_EQ(ring.component<Ring>()->fraction, std::optional<double>(0));
        EXPECT_EQ(ring.find(ui::Query::role(ui::Role::shape)).frame().size(), ui::Size(17, 17));
        advance(0.5);
        // Not a spinning ring, so half a second later nothing is animating.
        EXPECT_FALSE(h->isAnimating());
    }

    TEST_F(IslandViewsTest, IconsComeFromTheWorkspace)
    {
        auto& ws = platform().workspace;
        // The bundle id is looked up through the workspace and that app's icon is returned; an
        // unknown id returns nothing.
        EXPECT_EQ(IslandIcon::app(ws, "com.apple.Music"), ws.icon("/System/Applications/Music.app"));
        EXPECT_FALSE(IslandIcon::app(ws, "com.example.missing"));
        EXPECT_FALSE(IslandIcon::airDrop(ws).generic);

        auto airdrop = show(TransferIcon(true, 20, &ws));
        EXPECT_TRUE(airdrop->find(ui::Query::role(ui::Role::canvas)));
        // The icon fades with its view, as a leaving banner does.
        auto centre = [](ui::Host& h) { return h.render().colorAt({10, 10}); };
        // Three copies at opacity 1, 0.5 and 0: the fully faded one must equal the background, and
        // the half one's blue must sit half way between, within 0.03.
        auto shown = show(ui::View(TransferIcon(true, 20, &ws)).opacity(1), {20, 20});
        auto half = show(ui::View(TransferIcon(true, 20, &ws)).opacity(0.5), {20, 20});
        auto gone = show(ui::View(TransferIcon(true, 20, &ws)).opacity(0), {20, 20});
        const auto background = gone->render().colorAt({1, 1});
        EXPECT_EQ(centre(*gone), background);
        EXPECT_NE(centre(*shown), background);
        EXPECT_NEAR(centre(*half).b, (centre(*shown).b + background.b) / 2, 0.03);
        // The download variant draws an image symbol, not the canvas, at 17 points in the blue
        // accent.
        auto download = show(TransferIcon(false, 20, &ws));
        auto arrow = download->find(ui::Query::role(ui::Role::image));
        ASSERT_TRUE(arrow);
        EXPECT_DOUBLE_EQ(arrow.font().pointSize, 17);
        EXPECT_EQ(arrow.foregroundColor(), IslandColor::blue());
    }

    TEST_F(IslandViewsTest, WingsLeaveTheNotchEmpty)
    {
        auto h = show(
            ui::View(Wings({185, 32}, ui::Text("L"), ui::Text("R"))).frame(305, 32, ui::Alignment::topLeading()),
            {305, 32});
        auto l = h->find(ui::Query::text("L")).frame(), r = h->find(ui::Query::text("R")).frame();
        // 305 − 185 = 120 leaves 60 for each wing; the labels sit 11 in from the outer edges and
        // at least 185 apart.
        EXPECT_DOUBLE_EQ(l.x, 11);
        EXPECT_DOUBLE_EQ(r.maxX(), 305 - 11);
        EXPECT_GE(r.x - l.maxX(), 185);
    }

    TEST_F(IslandViewsTest, PillsAndPillBody)
    {
        int ended = 0;
        auto h = show(
            PillBody(
                {185, 32}, ui::Text("L"), ui::Text("R"),
                ui::HStack({
                    PillButton("phone.down.fill", std::nullopt, ui::Color::red(), ui::Color::white(), [&] { ++ended; }),
                    PillButton(std::nullopt, "Bitir", IslandColor::orange(), ui::Color::black(), [] {}),
                })),
            {400, 90});
        // findAll returns the pills in layout order, so [0] is the hang-up button.
        auto pills = h->findAll(ui::Query::type<PillButton>());
        ASSERT_EQ(pills.size(), 2u);
        auto icon = pills[0].find(ui::Query::role(ui::Role::button));
        // The icon-only pill's hit area is at least 28 by 24.
        EXPECT_GE(icon.frame().width, 28);
        EXPECT_GE(icon.frame().height, 24);
        icon.tap();
        EXPECT_EQ(ended, 1);
        auto title = h->find(ui::Query::text("Bitir") && ui::Query::role(ui::Role::text));
        EXPECT_EQ(title.foregroundColor(), ui::Color::black()); // its own colour
        EXPECT_DOUBLE_EQ(title.font().pointSize, 12);
        EXPECT_EQ(h->find(ui::Query::text("L")).foregroundColor(), ui::Color::white()); // the body's white
        // The body sits below the wings, inside its side and bottom paddings.
        EXPECT_GE(pills[0].frame().y, h->find(ui::Query::text("L")).frame().maxY());
    }

    TEST_F(IslandViewsTest, EmptyShelfOffersSettingsAndOpensTheIslandPage)
    {
        std::vector<std::string> opened;
        // The token is kept for the whole test, so the observer stays registered while the buttons
        // are tapped; it records each opened page's raw value.
        auto token = base::NotificationCenter::defaultCenter().addObserver(
            Page::openPageNotification, [&](const base::Notification& n) {
                if (auto* page = n.objectAs<Page>())
                    opened.push_back(std::string(page->rawValue()));
            });
        // With nothing pinned, the row shows only the settings and add buttons, with the gear to
        // the left of the plus.
        auto h = show(AppsRow(island()), {400, 32});
        auto buttons = h->findAll(ui::Query::type<IslandButton>());
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].component<IslandButton>()->symbol, "gearshape");
        EXPECT_EQ(buttons[1].component<IslandButton>()->symbol, "plus");
        EXPECT_LT(buttons[0].frame().maxX(), buttons[1].frame().x);
        // Each tap both ends the hover state and posts the page-opening notification, so two taps
        // record "island" twice.
        for (auto& b : buttons) {
            island().setHovering(true);
            b.find(ui::Query::role(ui::Role::button)).tap();
            EXPECT_FALSE(island().hovering());
        }
        EXPECT_EQ(opened, (std::vector<std::string> {"island", "island"}));
        EXPECT_EQ(buttons[0].find(ui::Query::role(ui::Role::button)).help(), "Dynamic Island ayarları");
        EXPECT_EQ(buttons[1].find(ui::Query::role(ui::Role::button)).help(), "Uygulama ekle");
    }

    TEST_F(IslandViewsTest, PinnedAppsSplitAcrossTheNotchAndOpenOnClick)
    {
        island().add({"/System/Applications/Music.app", "/Applications/Safari.app", "/Applications/Spotify.app"});
        auto h = show(AppsRow(island()), {400, 32});
        auto icons = h->findAll(ui::Query::type<AppsRow::AppIcon>());
        ASSERT_EQ(icons.size(), 3u);
        EXPECT_FALSE(h->find(ui::Query::type<IslandButton>()));
        // The notch is centred on the host's x = 200, so its left edge is 200 − 92.5 = 107.5. Two
        // icons end before it and the third starts past 107.5 + 185 = 292.5.
        double notchLeft = 200 - 185.0 / 2;
        EXPECT_LT(icons[1].frame().maxX(), notchLeft); // two left
        EXPECT_GT(icons[2].frame().x, notchLeft + 185); // one right
        EXPECT_EQ(icons[2].find(ui::Query::role(ui::Role::button)).help(), "Spotify");

        // Hovering animates the canvas scale up to hoverScale, and one second is past that ease;
        // unhovering brings it back to 1.
        auto scaleOf = [&] { return icons[1].find(ui::Query::role(ui::Role::canvas)).scale(); };
        EXPECT_DOUBLE_EQ(scaleOf(), 1);
        icons[1].find(ui::Query::role(ui::Role::button)).hover(true);
        advance(1);
        EXPECT_DOUBLE_EQ(scaleOf(), AppsRow::AppIcon::hoverScale);
        icons[1].find(ui::Query::role(ui::Role::button)).hover(false);
        advance(1);
        EXPECT_DOUBLE_EQ(scaleOf(), 1);
        island().setHovering(true);
        // The tap hands Safari's path to the simulated workspace, which then gives it a pid, and
        // closes the shelf.
        icons[1].find(ui::Query::role(ui::Role::button)).tap();
        auto& ws = mac->workspace();
        EXPECT_EQ(ws.openedApplications().back(), "/Applications/Safari.app");
        EXPECT_TRUE(ws.pid("com.apple.Safari"));
        EXPECT_FALSE(island().hovering());

        // An app that is gone: nothing opens, the shelf still closes.
        island().remove("/Applications/Spotify.app");
        island().add({"/Applications/Gone.app"});
        // The update is needed so the new icon is in the tree. The gone app's path is still handed
        // to the workspace, but it gets no pid.
        h->update();
        island().setHovering(true);
        auto gone = h->findAll(ui::Query::type<AppsRow::AppIcon>()).back();
        gone.find(ui::Query::role(ui::Role::button)).tap();
        EXPECT_EQ(ws.openedApplications().back(), "/Applications/Gone.app");
        EXPECT_FALSE(ws.pid("com.example.Gone"));
        EXPECT_FALSE(island().hovering());
    }

} // namespace
} // namespace irvo::test
