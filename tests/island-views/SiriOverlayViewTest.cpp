/*
 * Tests the Siri drop and answer card inside IslandView. The host is built in dark mode with
 * DropServices as an environment object and made visible. settle() updates, drains the machine,
 * then updates again, so changes made by reactions reach the tree. The test flips siriPreview,
 * siriActive and the answer fields, then checks the DropView's placement and the card's frames
 * against SiriLayout::of fed with the card's measured size. It also writes a PNG of the answer.
 */
#include "island-views/IslandView.h"
#include "island/IslandFixture.h"
#include "siri/DropView.h"
#include "siri/FileVoice.h"
#include "siri/ScreenLens.h"
#include "siri/SiriResultCard.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace irvo::test {
namespace {

    class SiriOverlayViewTest : public IslandFixture {
    protected:
        void SetUp() override
        {
            IslandFixture::SetUp();
            // environmentObject(services) makes the DropServices reachable from views below the
            // IslandView.
            host = std::make_unique<ui::Host>(
                ui::View(IslandView(island())).environmentObject(services),
                ui::HostOptions {
                    .loop = &loop(),
                    .colorScheme = ui::ColorScheme::dark,
                    .size = {NotchIsland::panelWidth, NotchIsland::panelHeight}});
            host->setVisible(true);
            settle();
        }
        void TearDown() override
        {
            // The host goes before dropIsland(), so the view never outlives the island.
            host.reset();
            dropIsland();
            IslandFixture::TearDown();
        }
        void settle()
        {
            host->update();
            mac->runUntilIdle();
            host->update();
        }
        ui::NodeRef find(const char* id) const { return host->find(ui::Query::id(std::string(id))); }

        // Members are built in declaration order, so tracks and lens exist before services is
        // built from them.
        FileVoice::Tracks tracks {mac->platform()};
        ScreenLens lens {mac->platform()};
        DropServices services {mac->platform(), tracks, lens};
        std::unique_ptr<ui::Host> host;
    };

    TEST_F(SiriOverlayViewTest, SiriModeDrawsTheDropAndTheAnswerCard)
    {
        EXPECT_FALSE(find("drop")) << "no drop outside Siri mode";

        island().siriPreview = true;
        settle();
        auto drop = host->find(ui::Query::type<DropView>());
        ASSERT_TRUE(drop);
        const auto* view = drop.component<DropView>();
        const auto notch = island().notch();
        const auto* placement = std::get_if<DropView::Notch>(&view->placement);
        ASSERT_NE(placement, nullptr);
        // The drop sits at the notch's size, centred in the panel. Its scale is the notch width
        // plus 20 over 170, the same s the rules test uses.
        EXPECT_DOUBLE_EQ(placement->rect.x, (NotchIsland::panelWidth - notch.width) / 2);
        EXPECT_EQ(placement->rect.size(), notch);
        EXPECT_DOUBLE_EQ(placement->scale, (notch.width + 20) / 170);
        EXPECT_DOUBLE_EQ(placement->gap, -12);
        EXPECT_EQ(view->fixed, SiriGlassState::listening);
        EXPECT_EQ(view->audio, SiriGlassAudio::feed(island().siriFeed));
        EXPECT_EQ(view->stretch, 0);
        EXPECT_FALSE(find("answer")) << "the preview shows no answer";

        island().siriPreview = false;
        island().siriActive = true;
        island().siriAnswerParts = std::vector<std::string> {"Ankara", "Sunny", "18°"};
        island().siriAnswer = std::string("Ankara · Sunny · 18°");
        settle();
        // The card takes time to appear, so time is advanced and the tree settled again before it
        // is looked for.
        advance(0.5);
        settle();
        ASSERT_TRUE(find("answer"));
        auto card = host->find(ui::Query::type<SiriResultCard>());
        ASSERT_TRUE(card);
        EXPECT_EQ(card.component<SiriResultCard>()->parts, (std::vector<std::string> {"Ankara", "Sunny", "18°"}));
        EXPECT_TRUE(host->find(ui::Query::text("18°")));
        auto framed = find("card");
        const double answerHeight = framed.frame().height;
        EXPECT_GT(answerHeight, 30);
        EXPECT_LT(answerHeight, 80);
        // The drop stretches for the card's own width (measured unframed) and height.
        const double answerWidth = find("card-measure").frame().width;
        EXPECT_GT(answerWidth, 100);
        const auto layout = SiriLayout::of(notch, true, answerHeight, answerWidth, NotchIsland::panelHeight);
        EXPECT_GE(layout.stretch, 40);
        EXPECT_NEAR(framed.frame().width, layout.cardWidth, 0.5);
        EXPECT_NEAR(framed.frame().y, layout.cardTop, 0.5);
        EXPECT_DOUBLE_EQ(host->find(ui::Query::type<DropView>()).component<DropView>()->stretch, layout.stretch);

        // The PNG goes to a folder under the test temp dir, or to IRVO_UI_PNG_DIR when set,
        // rendered at scale 2.
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-island";
        if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
            dir = env;
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(host->writePNG(dir / "island-siri-answer.png", 2));

        // The card is as wide as its texts: neither the place nor a timer's
        // label loses its end.
        EXPECT_FALSE(host->find(ui::Query::text("Ankara")).textFit()->ellipsized);
        island().siriAnswerParts = std::vector<std::string> {"Zamanlayıcı", "10:00"};
        island().siriAnswer = std::string("Zamanlayıcı 10:00");
        settle();
        advance(0.5);
        settle();
        // Both queries together pick the text node itself, whose textFit() reports whether it was
        // ellipsized.
        auto label = host->find(ui::Query::text("Zamanlayıcı") && ui::Query::role(ui::Role::text));
        ASSERT_TRUE(label);
        EXPECT_FALSE(label.textFit()->ellipsized);

        // Turning Siri off removes both the drop and the card.
        island().siriActive = false;
        settle();
        EXPECT_FALSE(host->find(ui::Query::type<DropView>()));
        EXPECT_FALSE(host->find(ui::Query::type<SiriResultCard>()));
    }

} // namespace
} // namespace irvo::test
