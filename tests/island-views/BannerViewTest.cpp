/*
 * Renders banner views, and the headphone and battery parts they use, in a host (420 by 80 by
 * default), and checks rings, colours, texts, taps and the swap between forms on hover. show()
 * first puts a banner of the given kind on the fixture's island, then hosts a BannerView over
 * island().banner(), so the view and the island's banner state agree. host() renders, drains the
 * run loop and renders again, so work queued by the first pass is visible before checks run.
 * find() and rings() always read the host made last, since each host() call replaces m_host.
 */
#include "island-views/BannerView.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island/IslandFixture.h"
#include "sim/SimWorkspace.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    using Banner = NotchIsland::Banner;
    using Level = island::HeadphoneBatteryLevel;

    class BannerViewTest : public IslandFixture {
    protected:
        // Shows a banner of `kind` on the island and its view in a host.
        ui::NodeRef show(Banner::Kind kind, std::optional<double> seconds = 5)
        {
            // The next line dereferences island().banner(), so this call must leave a banner set.
            island().show(std::move(kind), seconds);
            return host(BannerView(island(), *island().banner()));
        }
        // Returns the first component node, which is the hosted view's root.
        ui::NodeRef host(ui::View view, ui::Size size = {420, 80})
        {
            m_host = std::make_unique<ui::Host>(std::move(view), ui::HostOptions {.loop = &loop(), .size = size});
            m_host->update();
            mac->runUntilIdle();
            m_host->update();
            return m_host->find(ui::Query::role(ui::Role::component));
        }
        ui::NodeRef find(const ui::Query& q) const { return m_host->find(q); }
        // Ring components in tree order; pill levels appear in the order they were given.
        std::vector<const Ring*> rings() const
        {
            std::vector<const Ring*> out;
            for (auto& node : m_host->root().findAll(ui::Query::type<Ring>()))
                out.push_back(node.component<Ring>());
            return out;
        }
        std::unique_ptr<ui::Host> m_host;
    };

    TEST_F(BannerViewTest, CompactHeadphonesAverageTheBudsWithoutTheCase)
    {
        struct Case {
            const char* name;
            std::vector<Level> levels;
            std::optional<int> average;
            ui::Color color;
            const char* help;
        };
        // The average leaves out the level labelled as the case but counts an unlabelled one. 55
        // and 56 give 55, not 56, so halves are dropped. 20 is red and 21 green. With no average,
        // the ring has no help text.
        const Case cases[] = {
            {"buds", {{"Sol", 55}, {"Sağ", 56}, {"Kutu", 90}}, 55, IslandColor::green(), "%55"},
            {"case only", {{"Kutu", 80}}, std::nullopt, IslandColor::green(), ""},
            {"nothing", {}, std::nullopt, IslandColor::green(), ""},
            {"low", {{"", 20}}, 20, ui::Color::red(), "%20"},
            {"just above", {{"Sol", 21}}, 21, IslandColor::green(), "%21"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(AirPodsCompact::average(c.levels), c.average);
            host(AirPodsCompact({W, H}, "airpodspro", c.levels));
            auto all = rings();
            ASSERT_EQ(all.size(), 1u);
            // The fraction is the average divided by 100, for example 55 → 0.55, or no fraction
            // when there is no average.
            EXPECT_EQ(all[0]->fraction, c.average ? std::optional<double>(*c.average / 100.0) : std::nullopt);
            EXPECT_EQ(all[0]->color, c.color);
            EXPECT_EQ(find(ui::Query::type<Ring>()).help(), c.help);
        }
    }

    TEST_F(BannerViewTest, PillShowsEveryBatteryAndFillsItsRingsWhenItAppears)
    {
        // The pill keeps all three levels, so it shows three rings and all three percents and
        // labels; 20 is red and 21 green, as in the compact form.
        const std::vector<Level> levels {{"Sol", 20}, {"Sağ", 21}, {"Kutu", 64}};
        auto pill = host(AirPodsPill({W, H}, "AirPods Pro", "airpodspro", levels));
        EXPECT_TRUE(find(ui::Query::text("AirPods Pro")));
        EXPECT_TRUE(find(ui::Query::text("Bağlandı")));
        for (auto text : {"%20", "%21", "%64", "Sol", "Sağ", "Kutu"})
            EXPECT_TRUE(find(ui::Query::text(text))) << text;
        auto all = rings();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0]->fraction, 0.2);
        EXPECT_EQ(all[0]->color, ui::Color::red());
        EXPECT_EQ(all[1]->color, IslandColor::green());
        EXPECT_EQ(all[2]->fraction, 0.64); // the pill keeps the case

        // Freshly made, the rings start empty and fill with a delayed ease-out.
        ui::Host fresh(
            ui::View(AirPodsPill({W, H}, "AirPods", "airpods", levels)),
            ui::HostOptions {.loop = &loop(), .size = {420, 80}, .visible = false});
        // A host made with visible false renders before the view appears, so the first ring holds
        // its start value 0 instead of 0.2.
        fresh.update();
        EXPECT_EQ(fresh.root().find(ui::Query::type<Ring>()).component<Ring>()->fraction, 0.0);
        // Two parents up from the percent text is the level's row, which carries the fill
        // animation.
        auto row = fresh.root().find(ui::Query::text("%20")).parent().parent();
        EXPECT_EQ(row.animation(), ui::Animation::easeOut(0.7).delay(0.1));

        // Without levels: one spinner.
        host(AirPodsPill({W, H}, "AirPods", "airpods", {}));
        all = rings();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->fraction, std::nullopt);
        // The spinner ring is drawn with a line width of 3.
        EXPECT_EQ(all[0]->lineWidth, 3);
    }

    TEST_F(BannerViewTest, BatteryFillIsGreenBetweenTwoAndTwentyPoints)
    {
        // Fill width is percent / 5 points, clamped to 2…20: 0 and 5 give the minimum of 2, 50
        // gives 10, and 100 and 140 give 20. Height stays 9.
        for (auto [percent, width] : {std::pair {0, 2.0}, {5, 2.0}, {50, 10.0}, {100, 20.0}, {140, 20.0}}) {
            SCOPED_TRACE(percent);
            host(BatteryBar(percent));
            auto fill = find(ui::Query::id(std::string("fill")));
            EXPECT_DOUBLE_EQ(fill.frame().width, width);
            EXPECT_DOUBLE_EQ(fill.frame().height, 9);
        }
    }

    TEST_F(BannerViewTest, EachKindShowsItsTexts)
    {
        struct Case {
            const char* name;
            Banner::Kind kind;
            std::vector<std::string> texts;
        };
        const Case cases[] = {
            {"charging", Banner::Charging {80}, {"Şarj oluyor", "%80"}},
            {"copied", Banner::Copied {"merhaba dünya"}, {"Kopyalandı"}},
            {"awake", Banner::KeepAwake {true, "1 saat"}, {"Uyanık tut", "1 saat"}},
            {"downloaded", Banner::Received {"rapor.pdf", "file:///rapor.pdf", false}, {"İndirildi", "rapor.pdf"}},
            {"airdrop", Banner::Received {"foto.heic", "file:///foto.heic", true}, {"Alındı", "foto.heic"}},
            {"alarm ringing", Banner::Alarm {"Uyan", true}, {"Uyan", "Durdur"}},
            {"alarm", Banner::Alarm {"Uyan", false}, {"Uyan", "Tamam"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto banner = show(c.kind);
            auto texts = banner.texts();
            for (const auto& t : c.texts)
                EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
        }
        // The copied text is only the tooltip.
        show(Banner::Copied {"merhaba dünya"});
        EXPECT_FALSE(find(ui::Query::text("merhaba dünya")));
        EXPECT_EQ(find(ui::Query::text("Kopyalandı")).help(), "merhaba dünya");

        // Keep-awake: the detail in orange while on, secondary while off.
        show(Banner::KeepAwake {true, "1 saat"});
        EXPECT_EQ(find(ui::Query::text("1 saat")).foregroundColor(), IslandColor::orange());
        show(Banner::KeepAwake {false, "Kapalı"});
        EXPECT_EQ(find(ui::Query::text("Kapalı")).foregroundColor(), IslandColor::secondary());
    }

    // A Copied banner closes on a tap. A Received banner closes and opens its URL. A ringing alarm
    // survives a tap on its body and closes only through its stop button.
    TEST_F(BannerViewTest, TapsDismissOpenOrLeaveTheAlarm)
    {
        // Anywhere on the banner: its top-left corner holds no control.
        auto tapBanner = [&] { m_host->click({4, 4}); };
        show(Banner::Copied {"x"});
        tapBanner();
        EXPECT_FALSE(island().banner());

        show(Banner::Received {"rapor.pdf", "file:///Users/me/Downloads/rapor.pdf", false});
        tapBanner();
        EXPECT_FALSE(island().banner());
        EXPECT_EQ(mac->workspace().openedURLs(), std::vector<std::string> {"file:///Users/me/Downloads/rapor.pdf"});

        // Shown with seconds set to nullopt, then tapped on its body; the banner must still be
        // there afterwards.
        show(Banner::Alarm {"Uyan", true}, std::nullopt);
        tapBanner();
        EXPECT_TRUE(island().banner());
        find(ui::Query::text("Durdur")).tap();
        EXPECT_FALSE(island().banner());
    }

    TEST_F(BannerViewTest, HeadphonesSwapFormWithTheHover)
    {
        Banner::Airpods pods {"AirPods Pro", "airpodspro", {{"Sol", 55}, {"Sağ", 56}}};
        // Without hover the banner uses the compact form; hovering swaps in the pill, whose
        // transition uses a 0.1 second ease-in for animationFor(true).
        show(pods);
        EXPECT_TRUE(find(ui::Query::type<AirPodsCompact>()));
        EXPECT_FALSE(find(ui::Query::type<AirPodsPill>()));
        island().setHovering(true);
        m_host->update();
        auto pill = find(ui::Query::type<AirPodsPill>());
        ASSERT_TRUE(pill);
        EXPECT_FALSE(find(ui::Query::type<AirPodsCompact>()));
        ASSERT_TRUE(pill.transition());
        EXPECT_EQ(pill.transition()->animationFor(true), ui::Animation::easeIn(0.1));
        // Turns hover off again so the island's hover state is left as the test found it.
        island().setHovering(false);
    }

} // namespace
} // namespace irvo::test
