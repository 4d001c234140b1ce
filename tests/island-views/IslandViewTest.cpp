/*
 * Tests the island's view in two ways. Static rules on IslandView and the Siri layout are checked
 * with no host: outlines, content IDs, which animation a size change picks, when widening bulges,
 * and the content transitions. Fixture tests build one ui::Host over the fixture's island and
 * change the island model. They then call settle(), which rebuilds the tree and drains the
 * simulated machine's queue, before they inspect nodes, animations and rendered pixels. Time moves
 * only through advance(), so bulge, split and bubble animations are read at chosen moments.
 * remake() drops the host and the island, so a test can prepare state before makeHost() builds a
 * view over it.
 */
#include "island-views/IslandView.h"
#include "island-views/AppsRow.h"
#include "island-views/BannerView.h"
#include "island-views/CompactRow.h"
#include "island-views/LiquidBubble.h"
#include "island/IslandFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    using Live = NotchIsland::Live;
    using Mode = NotchIsland::Mode;
    using Banner = NotchIsland::Banner;

    class IslandViewTest : public IslandFixture {
    protected:
        // The host can only be built after the fixture's SetUp, because island() and loop() come
        // from it.
        void SetUp() override
        {
            IslandFixture::SetUp();
            makeHost();
        }
        // A fresh island and a view over it.
        void remake()
        {
            // The host goes first, so no view is left standing over an island that dropIsland()
            // has removed.
            host.reset();
            dropIsland();
        }
        void makeHost()
        {
            // The host is sized to the panel constants, so frames, clicks and colorAt()
            // coordinates in these tests are panel coordinates.
            host = std::make_unique<ui::Host>(
                ui::View(IslandView(island())),
                ui::HostOptions {.loop = &loop(), .size = {NotchIsland::panelWidth, NotchIsland::panelHeight}});
            // The first update builds the tree; settle() then lets any reactions scheduled on
            // appearing run before a test looks.
            host->update();
            settle();
        }
        void TearDown() override
        {
            // The host is released before the fixture tears down the island and machine it reads
            // from.
            host.reset();
            IslandFixture::TearDown();
        }
        // Rebuilds after a model change and runs the change reactions.
        void settle()
        {
            // Order matters: the rebuild lets the view see the model change first, and running the
            // machine until idle then carries out whatever that rebuild scheduled.
            host->update();
            mac->runUntilIdle();
        }
        // It looks up the single IslandView node on every call, so after makeHost() or remake() it
        // always reads the current view.
        const IslandView& view() const { return *host->find(ui::Query::type<IslandView>()).component<IslandView>(); }
        // The first child of the IslandView node is the stack whose animation() shows which layout
        // animation a change started with.
        ui::NodeRef stack() const { return host->find(ui::Query::type<IslandView>()).children().at(0); }
        ui::NodeRef shape() const { return host->find(ui::Query::id(std::string("island"))); }
        // peek() reads the animated property's current value without subscribing.
        double bulge() const { return view().bulge.property().peek(); }
        double split() const { return view().split.property().peek(); }
        std::optional<Live> shown() const { return view().shownSecondary.property().peek(); }
        void countdown()
        {
            // Gives the island a second live activity: a 300-second countdown ending 300 seconds
            // after the simulated clock's now, shown as Live::timer().
            island().ownCountdown.set(NotchIsland::Countdown {mac->clock().now() + base::seconds(300), 300});
        }

        std::unique_ptr<ui::Host> host;
    };

    // Rows at height 32 all share {8, 14, false} except idle, whose first field is 0. Siri at the
    // idle size still gets {8, 14, false}, so the outline follows the mode as well as the size.
    // Heights 62–72 give {8, 28, true}, 182 gives {8, 32, true}, and the 20-high compact timer
    // gives {8, 10, false}.
    TEST(IslandViewRulesTest, OutlinePerMode)
    {
        // Every banner row uses the same id "b", so only the kind, hover and size differ between
        // them.
        const auto banner = [](Banner::Kind kind) { return Mode::showing(Banner {"b", std::move(kind)}); };
        struct Case {
            const char* name;
            Mode mode;
            bool hovering;
            platform::Size size;
            IslandView::Outline outline;
        };
        const Case cases[] = {
            {"idle", Mode::idle(), false, {177, 32}, {0, 9, false}},
            {"compact", Mode::compact(Live::call()), true, {309, 32}, {8, 14, false}},
            {"compact, short", Mode::compact(Live::timer()), false, {301, 20}, {8, 10, false}},
            {"apps", Mode::apps(), true, {253, 32}, {8, 14, false}},
            {"siri", Mode::siri(), false, {177, 32}, {8, 14, false}},
            {"expanded media", Mode::expanded(Live::media("com.apple.Music")), false, {420, 182}, {8, 32, true}},
            {"expanded call", Mode::expanded(Live::call()), false, {401, 70}, {8, 28, true}},
            {"expanded transfer", Mode::expanded(Live::transfer()), false, {393, 62}, {8, 28, true}},
            {"airpods, hovered", banner(Banner::Airpods {}), true, {405, 72}, {8, 28, true}},
            {"airpods", banner(Banner::Airpods {}), false, {317, 32}, {8, 14, false}},
            {"alarm", banner(Banner::Alarm {}), false, {377, 70}, {8, 28, true}},
            {"charging", banner(Banner::Charging {}), true, {385, 32}, {8, 14, false}},
            {"copied", banner(Banner::Copied {}), false, {357, 32}, {8, 14, false}},
            {"keep awake", banner(Banner::KeepAwake {}), false, {385, 32}, {8, 14, false}},
            {"received", banner(Banner::Received {}), false, {405, 32}, {8, 14, false}},
        };
        for (const auto& c : cases) {
            // SCOPED_TRACE tags any failing expectation with the row's name.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(IslandView::outline(c.mode, c.hovering, c.size), c.outline);
        }
    }

    // The cases show the ID forms. Live modes read "compact-" or "expanded-" plus the activity,
    // and media adds its bundle id in quotes and parentheses. A banner uses its own id string, not
    // its kind. Idle, apps and Siri use their plain names.
    TEST(IslandViewRulesTest, ContentIDsNameTheActivityOrBanner)
    {
        const std::pair<Mode, const char*> cases[] = {
            {Mode::compact(Live::call()), "compact-call"},
            {Mode::compact(Live::media("com.spotify.client")), "compact-media(\"com.spotify.client\")"},
            {Mode::expanded(Live::timer()), "expanded-timer"},
            {Mode::expanded(Live::transfer()), "expanded-transfer"},
            {Mode::showing(Banner {"0A1B-2C", Banner::Copied {"x"}}), "banner-0A1B-2C"},
            {Mode::idle(), "idle"},
            {Mode::apps(), "apps"},
            {Mode::siri(), "siri"},
        };
        for (const auto& [mode, id] : cases)
            EXPECT_EQ(mode.contentID(), id);
    }

    TEST(IslandViewRulesTest, GrowingExpandsShrinkingCollapsesAndOnlyWideningAtNotchHeightBulges)
    {
        // The first argument is the previous area and the second the new one: 100→200 grows and
        // expands. A tie also expands, and only 201→200, a true shrink, collapses.
        EXPECT_EQ(&IslandView::layoutAnimation(100, 200), &IslandView::expand());
        EXPECT_EQ(&IslandView::layoutAnimation(200, 200), &IslandView::expand());
        EXPECT_EQ(&IslandView::layoutAnimation(201, 200), &IslandView::collapse());
        // The spring parameters are pinned here, so the fixture tests can compare animations by
        // value.
        EXPECT_EQ(IslandView::expand(), ui::Animation::spring(0.5, 0.74));
        EXPECT_EQ(IslandView::collapse(), ui::Animation::spring(0.42, 0.92));

        struct Case {
            double lastArea;
            platform::Size size;
            bool bulges;
        };
        // The third argument of bulges() is the notch height, 32. The rows mark the cut-offs: 5 %
        // wider (105 from 100) is not enough, and 309 from 301 is under it. Height 42 stops the
        // bulge while 41.9 still bulges.
        const Case cases[] = {
            {177 * 32, {301, 32}, true}, // an activity arrives on the idle island
            {301 * 32, {309, 32}, false}, // hovering it: under 5 % wider
            {100 * 32, {105, 32}, false}, // exactly 5 %
            {301 * 32, {401, 42}, false}, // expanding downwards
            {301 * 32, {401, 41.9}, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.size.width);
            EXPECT_EQ(IslandView::bulges(c.lastArea, c.size, 32), c.bulges);
        }
    }

    TEST(IslandViewRulesTest, ContentTransitionsSpreadAndReveal)
    {
        // Spread at amount 1 is fully away: shrunk about the centre, transparent and blurred.
        // Reveal at 0.5 shows half of its own effect, anchored at the top.
        const auto spread = Spread {1}.effect();
        EXPECT_DOUBLE_EQ(spread.scaleX, 0.55);
        EXPECT_DOUBLE_EQ(spread.scaleY, 0.75);
        EXPECT_EQ(spread.anchor, ui::UnitPoint::center());
        EXPECT_DOUBLE_EQ(spread.opacity, 0);
        EXPECT_DOUBLE_EQ(spread.blur, 2);
        const auto reveal = Reveal {0.5}.effect();
        EXPECT_DOUBLE_EQ(reveal.scaleX, 0.95);
        EXPECT_DOUBLE_EQ(reveal.scaleY, 0.95);
        EXPECT_EQ(reveal.anchor, ui::UnitPoint::top());
        EXPECT_DOUBLE_EQ(reveal.opacity, 0.5);
        EXPECT_DOUBLE_EQ(reveal.blur, 1.5);

        // islandWide and islandTall differ only in how fast removal eases in (0.12 s vs 0.1 s) and
        // how narrow a part gets at amount 1 (0.55 vs 0.9). Both insert with the same spring.
        for (auto [transition, removal, scaleX] :
             {std::tuple {islandWide(), 0.12, 0.55}, std::tuple {islandTall(), 0.1, 0.9}}) {
            SCOPED_TRACE(removal);
            ASSERT_EQ(transition.kind, ui::Transition::Kind::asymmetric);
            EXPECT_EQ(transition.animationFor(false), ui::Animation::spring(0.46, 0.82));
            EXPECT_EQ(transition.animationFor(true), ui::Animation::easeIn(removal));
            // Both ways with the same modifier, fully away at amount 1.
            for (const auto& part : transition.parts) {
                EXPECT_DOUBLE_EQ(part.effect(1).scaleX, scaleX);
                EXPECT_DOUBLE_EQ(part.effect(0).opacity, 1);
            }
        }
        const auto l = SiriLayout::of({185, 32}, true, 100);
        // s is (185 + 20) / 170, the same notch-plus-20 over 170 scale the drop is placed with. L
        // and O rebuild the expected lengths from it, so the checks follow that scale.
        const double s = 205.0 / 170, L = 20 + 126 * s, O = 20 + 0.535 * 126 * s;
        // With an answer height of 100, stretch is O − L + 156 or the 40 floor, whichever is
        // larger. Card width and top then derive from that stretch.
        EXPECT_DOUBLE_EQ(l.stretch, std::max(O - L + 156, 40.0));
        EXPECT_NEAR(l.cardWidth, 0.42 * l.stretch + 119 * s, 1e-9);
        EXPECT_DOUBLE_EQ(l.cardTop, std::max(L + l.stretch - 130, O + 26));
        // Siri's answer without Siri answering (the onboarding's preview): no card, no stretch.
        EXPECT_EQ(SiriLayout::of({185, 32}, false, 100).stretch, 0);
        // An active Siri with a zero-height answer still stretches by the 40 floor.
        EXPECT_EQ(SiriLayout::of({185, 32}, true, 0).stretch, 40);
        // A wide answer stretches the drop until the card is as wide as its
        // texts, but never past the panel's bottom.
        const auto wide = SiriLayout::of({185, 32}, true, 50, 180, NotchIsland::panelHeight);
        EXPECT_NEAR(wide.cardWidth, 180, 1e-9);
        // A 900-wide answer would need more drop than fits, so drop plus stretch is clamped to the
        // panel height less dropMargin.
        const auto widest = SiriLayout::of({185, 32}, true, 50, 900, NotchIsland::panelHeight);
        EXPECT_DOUBLE_EQ(widest.dropLength + widest.stretch, NotchIsland::panelHeight - SiriLayout::dropMargin);
    }

    TEST_F(IslandViewTest, IdleIslandIsTheBareShape)
    {
        // W and H are the fixture's notch size. The idle shape is 8 points narrower than W and
        // exactly H tall, centred within half a point and flush with the top.
        EXPECT_EQ(shape().frame().size(), ui::Size(W - 8, H));
        EXPECT_NEAR(shape().frame().midX(), NotchIsland::panelWidth / 2, 0.5);
        EXPECT_DOUBLE_EQ(shape().frame().y, 0);
        EXPECT_TRUE(host->find(ui::Query::id(std::string("idle"))));
        EXPECT_FALSE(host->find(ui::Query::id(std::string("bubble"))));
        // Black at the notch, clear around it.
        auto picture = host->render();
        // Only the red channel is read: under 0.05 inside the notch at (380, 16), over 0.5 below
        // it at y = 40 and beside it at x = 280.
        EXPECT_LT(picture.colorAt({380, 16}).r, 0.05);
        EXPECT_GT(picture.colorAt({380, 40}).r, 0.5);
        EXPECT_GT(picture.colorAt({280, 16}).r, 0.5);
    }

    TEST_F(IslandViewTest, ActivitiesShowTheirContentInAFlaredShape)
    {
        // A call's arrival alone moves the island into compact mode; no mode is set directly.
        island().call.set(aCall(mac->clock().now()));
        settle();
        // The body plus the two ears.
        EXPECT_EQ(shape().frame().size(), ui::Size(island().size().width + 16, H));
        EXPECT_GT(island().size().width, W + 2 * 58 - 1) << "at least the design's wings";
        auto content = host->find(ui::Query::id(std::string("compact-call")));
        ASSERT_TRUE(content);
        EXPECT_TRUE(content.find(ui::Query::type<CompactRow>()));
        // The compact content is removed with the 0.12 s ease-in, which is islandWide's removal.
        ASSERT_TRUE(content.transition());
        EXPECT_EQ(content.transition()->animationFor(true), ui::Animation::easeIn(0.12));

        // Hovering is set before the call goes, so the island lands in the apps row rather than
        // idle.
        island().setHovering(true);
        island().call.set(std::nullopt);
        settle();
        EXPECT_TRUE(host->find(ui::Query::id(std::string("apps"))).find(ui::Query::type<AppsRow>()));

        // A banner of every kind but the alarm spreads in; the alarm drops in.
        island().setHovering(false);
        island().show(Banner::Copied {"merhaba"}, 2);
        settle();
        // The banner's node is found through the live mode's contentID(), so the test does not
        // depend on the id show() gave the banner.
        auto copied = host->find(ui::Query::id(island().mode().contentID()));
        ASSERT_TRUE(copied.find(ui::Query::type<BannerView>()));
        EXPECT_EQ(copied.transition()->animationFor(true), ui::Animation::easeIn(0.12));
        island().show(Banner::Alarm {"Uyan", true}, std::nullopt);
        settle();
        auto alarm = host->find(ui::Query::id(island().mode().contentID()));
        ASSERT_TRUE(alarm);
        // The alarm leaves with the 0.1 s ease-in, islandTall's removal, unlike the 0.12 s of the
        // other banners.
        EXPECT_EQ(alarm.transition()->animationFor(true), ui::Animation::easeIn(0.1));
    }

    TEST_F(IslandViewTest, ExpandedMediaWithoutItsPlayerIsAnEmptyIsland)
    {
        // remake() is needed because the player must exist before the view is built over the
        // island.
        remake();
        addPlayer("com.apple.Music")->track = true;
        makeHost();
        island().expanded = Live::media("com.apple.Music");
        settle();
        // The expanded media shape keeps its full size, 420 + 16 wide by H + 150 tall, even though
        // its content node holds no text.
        EXPECT_EQ(shape().frame().size(), ui::Size(420 + 16, H + 150));
        auto content = host->find(ui::Query::id(std::string("expanded-media(\"com.apple.Music\")")));
        ASSERT_TRUE(content);
        EXPECT_TRUE(content.texts().empty());
    }

    TEST_F(IslandViewTest, GrowingPicksExpandAndShrinkingCollapse)
    {
        // The animation the key's change starts with, before the change's reactions.
        auto animation = [&] {
            host->update();
            auto a = stack().animation();
            settle();
            return a;
        };
        island().call.set(aCall(mac->clock().now()));
        EXPECT_EQ(animation(), IslandView::expand());
        island().toggleExpanded(Live::call());
        EXPECT_EQ(animation(), IslandView::expand());
        island().toggleExpanded(Live::call());
        EXPECT_EQ(animation(), IslandView::collapse());
        // Another activity of the same size.
        island().call.set(std::nullopt);
        countdown();
        // The countdown gives the island the same size the call had, and an equal area picks
        // expand.
        EXPECT_EQ(animation(), IslandView::expand());
        // After the change settles, lastArea holds the new width times H, ready for the next
        // comparison.
        EXPECT_DOUBLE_EQ(view().lastArea.property().peek(), island().size().width * H);
    }

    TEST_F(IslandViewTest, WideningAtNotchHeightBulgesAndSettles)
    {
        island().call.set(aCall(mac->clock().now()));
        settle();
        // A widening at notch height jumps the bulge to its peak at once, and 0.17 s later it is
        // back to 0.
        EXPECT_DOUBLE_EQ(bulge(), IslandView::bulgePeak);
        advance(0.17);
        EXPECT_DOUBLE_EQ(bulge(), 0);

        // Hovering the compact call: 4 points more per side.
        island().setHovering(true);
        settle();
        EXPECT_DOUBLE_EQ(bulge(), 0);
        // Expanding downwards.
        island().toggleExpanded(Live::call());
        settle();
        EXPECT_DOUBLE_EQ(bulge(), 0);

        // Two qualifying changes within the rise: each peaks, every release settles.
        island().setHovering(false);
        island().call.set(std::nullopt);
        settle();
        // advance(0.5) lets every earlier animation finish, so the next bulge starts from rest.
        advance(0.5);
        island().transfer.set(aTransfer());
        settle();
        EXPECT_DOUBLE_EQ(bulge(), IslandView::bulgePeak);
        // The call replaces the transfer 0.08 s into the first rise and peaks again. 0.09 s later
        // the second release has settled, and it stays at 0 after that.
        advance(0.08);
        island().transfer.set(std::nullopt);
        island().call.set(aCall(mac->clock().now()));
        settle();
        EXPECT_DOUBLE_EQ(bulge(), IslandView::bulgePeak);
        advance(0.09);
        EXPECT_DOUBLE_EQ(bulge(), 0);
        advance(0.1);
        EXPECT_DOUBLE_EQ(bulge(), 0);
        // The shape is scaled by it, about its top edge.
        EXPECT_DOUBLE_EQ(shape().frame().y, 0);
    }

    TEST_F(IslandViewTest, BubbleSplitsOffAndMergesBackBeforeItGoes)
    {
        island().call.set(aCall(mac->clock().now()));
        settle();
        EXPECT_FALSE(shown());
        EXPECT_EQ(split(), 0);

        // A second activity sets shownSecondary and drives split to 1 in the same settle.
        countdown(); // the second activity
        settle();
        EXPECT_EQ(shown(), Live::timer());
        auto bubble = host->find(ui::Query::type<Bubble>());
        ASSERT_TRUE(bubble);
        EXPECT_DOUBLE_EQ(split(), 1);
        // It pours out over the spring rather than jumping.
        EXPECT_LT(bubble.presentedOpacity(), 0.5);
        EXPECT_TRUE(host->isAnimating());
        advance(2);
        EXPECT_DOUBLE_EQ(bubble.presentedOpacity(), 1);

        // A different second activity changes the picture in place.
        island().transfer.set(aTransfer());
        island().ownCountdown.set(std::nullopt);
        settle();
        EXPECT_EQ(shown(), Live::transfer());
        EXPECT_DOUBLE_EQ(split(), 1);

        // It goes: the bubble merges and stays drawn until the merge is done.
        island().transfer.set(std::nullopt);
        settle();
        EXPECT_DOUBLE_EQ(split(), 0);
        EXPECT_EQ(shown(), Live::transfer());
        advance(0.2);
        EXPECT_TRUE(host->find(ui::Query::type<Bubble>()));
        advance(2);
        settle();
        EXPECT_FALSE(shown());
        EXPECT_FALSE(host->find(ui::Query::type<Bubble>()));
    }

    TEST_F(IslandViewTest, ASecondActivityBackDuringTheMergeKeepsTheBubble)
    {
        remake(); // a fresh view over an island that already has two
        island().call.set(aCall(mac->clock().now()));
        countdown();
        makeHost();
        // A view that appears with two activities already present starts split off, at 1, with no
        // animation to wait for.
        EXPECT_EQ(shown(), Live::timer()); // on appearing: split off at once
        EXPECT_DOUBLE_EQ(split(), 1);

        island().ownCountdown.set(std::nullopt);
        settle();
        // The transfer arrives while the countdown's merge is still running, so the bubble keeps
        // showing but stays merged at split 0.
        island().transfer.set(aTransfer());
        settle();
        advance(2);
        settle();
        EXPECT_EQ(shown(), Live::transfer());
        EXPECT_DOUBLE_EQ(split(), 0); // merged into the island until the secondary goes and comes back

        // The island and its view gone while a merge runs: its end touches neither.
        island().transfer.set(std::nullopt);
        settle();
        remake();
        advance(2);
    }

    TEST_F(IslandViewTest, TapsRouteByWhatWasTapped)
    {
        island().call.set(aCall(mac->clock().now()));
        settle();
        // The island's shape toggles the compact activity.
        shape().tap();
        EXPECT_EQ(island().expanded.peek(), Live::call());
        settle();
        shape().tap();
        EXPECT_EQ(island().expanded.peek(), std::nullopt);
        settle();
        // So does the compact content.
        host->find(ui::Query::id(std::string("compact-call"))).tap();
        EXPECT_EQ(island().expanded.peek(), Live::call());
        settle();

        // The bubble brings its activity forward, expanded as the island was.
        countdown();
        settle();
        advance(2);
        // Right of the (expanded) island centred at x = 380, 4 points off its edge.
        ASSERT_TRUE(host->find(ui::Query::type<Bubble>()));
        // The click lands on the bubble's centre: half the island's width right of centre, then
        // the 4-point gap, then H / 2 into a circle H high, at mid-height.
        host->click({380 + island().size().width / 2 + 4 + H / 2, H / 2});
        EXPECT_EQ(island().primary.peek(), Live::timer());
        EXPECT_EQ(island().expanded.peek(), Live::timer());
        island().expanded = std::nullopt;
        // tapBubble while nothing is expanded makes the call primary and leaves expanded empty,
        // matching how the island was.
        IslandView::tapBubble(island(), Live::call());
        EXPECT_EQ(island().primary.peek(), Live::call());
        EXPECT_EQ(island().expanded.peek(), std::nullopt);

        // On a banner the shape is the banner's tap; idle, apps and Siri ignore it.
        island().show(Banner::Copied {"x"}, 5);
        // Tapping the island while a banner shows dismisses it. For idle, apps and Siri the loop
        // checks the tap leaves expanded empty.
        IslandView::tapIsland(island(), island().mode());
        EXPECT_FALSE(island().banner());
        for (auto mode : {Mode::idle(), Mode::apps(), Mode::siri()}) {
            IslandView::tapIsland(island(), mode);
            EXPECT_EQ(island().expanded.peek(), std::nullopt);
        }
    }

    TEST_F(IslandViewTest, AReplacedBannerLeavesNothingBehind)
    {
        island().show(Banner::Received {"a.pdf", "file:///a.pdf", true}, 10);
        settle();
        advance(0.8);
        island().show(Banner::Alarm {"Uyan", true}, std::nullopt);
        settle();
        advance(0.8);
        // The AirDrop icon spread away towards the middle of the left wing; once
        // gone it is not drawn again.
        auto picture = host->render();
        // The scan samples every 2 points across the left wing's band. ASSERT stops at the first
        // pixel with blue at or above 0.3 and reports its coordinates.
        for (double x = 230; x < 340; x += 2)
            for (double y = 4; y < 28; y += 2) {
                auto c = picture.colorAt({x, y});
                ASSERT_LT(c.b, 0.3) << x << ", " << y;
            }
    }

    TEST_F(IslandViewTest, ThePanelShowsTheIslandView)
    {
        // The panel's content factory returns an IslandView, so after one update its own host must
        // contain that node.
        NotchIsland own(platform(), {.content = [](NotchIsland& i) { return ui::View(IslandView(i)); }});
        ASSERT_TRUE(own.panel());
        own.panel()->host()->update();
        EXPECT_TRUE(own.panel()->host()->find(ui::Query::type<IslandView>()));
    }

} // namespace
} // namespace irvo::test
