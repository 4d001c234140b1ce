/*
 * Drives the pointer settings page on a simulated Mac and checks both what the page shows and what
 * it writes through the PointerController. Each test builds a page with page(). That call creates
 * the controller on first use and keeps it, so every page in one test shares the same preferences.
 * settle() drains the simulated loop and redraws, which lets asynchronous work such as movie
 * loading reach the view tree. Tests that need previews install movies for both devices and both
 * colour schemes before building a page. The chapter cache is reset at construction and
 * destruction, so each test's load counts start from zero.
 */
#include "input/PointerView.h"
#include "app/AppContext.h"
#include "base/Defaults.h"
#include "input/GestureVideo.h"
#include "input/PointerController.h"
#include "input/ScrollTapThread.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    class PointerViewTest : public MacFixture {
    protected:
        // Trust starts on, so the permission notice stays hidden unless a test withdraws it.
        // resetChapterCache is called on the class rather than on a view, so its cache outlives
        // any one view. Resetting it in both the constructor and the destructor keeps load counts
        // from carrying over between tests.
        PointerViewTest()
        {
            mac->privacy().setTrusted(true);
            LoopingPlayerView::resetChapterCache();
        }
        ~PointerViewTest() override { LoopingPlayerView::resetChapterCache(); }

        // The controller is made once and reused, so a second page in the same test sees the first
        // page's preferences. The host runs on the fixture's loop and is updated once before it is
        // returned, so queries find a built tree straight away.
        std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
        {
            if (!controller)
                controller = std::make_unique<PointerController>(mac->platform());
            auto h = std::make_unique<ui::Host>(
                ui::View(PointerView()).environmentObject(*controller),
                ui::HostOptions {
                    .loop = &loop(),
                    .colorScheme = scheme,
                    .size = {680, 1900},
                    .environment = ui::Environment().withObject(mac->platform())});
            h->update();
            return h;
        }
        // Runs two rounds of idle-then-update. Work started by the first update, such as reading a
        // movie, may only finish during the second idle run. A single round could therefore leave
        // the tree showing the state before that work landed.
        void settle(ui::Host& h)
        {
            mac->runUntilIdle();
            h.update();
            mac->runUntilIdle();
            h.update();
        }
        // The player of the first preview in a device's section.
        LoopingPlayerView* player(ui::Host& h, const char* device)
        {
            // Returns null when the device's section holds no player, as the preview test expects
            // before any movie is installed.
            return ui::findLayerView<LoopingPlayerView>(h.find(Query::id(std::string(device))));
        }
        // Installs the same six-chapter demo movie under four paths: trackpad and mouse, each in
        // light and dark. These are the exact paths url() returns.
        void installMovies()
        {
            const std::vector<std::string> chapters {
                "Scroll",
                "Scroll-Natural",
                "SwipeBetweenPages",
                "SwipeBetweenPages-Natural",
                "SwipeBetweenPages-2F",
                "SwipeBetweenPages-2F-Natural"};
            for (GestureVideo video : {GestureVideo::trackpad, GestureVideo::mouse})
                for (bool dark : {false, true})
                    mac->movies().install(url(video, dark), sim::SimMovies::demo(chapters));
        }
        // Creating the directory on every call gives writePNG somewhere to write.
        // create_directories does nothing if the directory already exists.
        static std::filesystem::path outputDir()
        {
            auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-input-views";
            std::filesystem::create_directories(dir);
            return dir;
        }

        // Members are destroyed in reverse order, so the controller is torn down while this
        // installed context still exists.
        AppContext::Installation context {mac->platform()};
        std::unique_ptr<PointerController> controller;
    };

    // The notice must match this whole text, because Query::text is used to find it.
    const char* const notice = "Trackpad ve fareyi ayrı ayarlayabilmek için Irvo'nun kaydırma olaylarına erişmesi "
                               "gerekiyor (Erişilebilirlik izni).";

    TEST(GestureVideoTest, MoviePaths)
    {
        EXPECT_EQ(
            url(GestureVideo::mouse, true),
            "/System/Library/ExtensionKit/Extensions/MouseExtension.appex/Contents/Resources/Mouse-dark.mov");
        EXPECT_EQ(
            url(GestureVideo::trackpad, false),
            "/System/Library/ExtensionKit/Extensions/TrackpadExtension.appex/Contents/Resources/Trackpad.mov");
    }

    // Without trust, the notice appears and the status row is absent. A toggle still updates the
    // pointer preferences and stores them under their defaults key. Tapping the allow button
    // starts the controller's trust-polling timer.
    TEST_F(PointerViewTest, WithoutAccessibilityTheNoticeShowsAndTheRestStillWrites)
    {
        mac->privacy().setTrusted(false);
        auto h = page();
        EXPECT_TRUE(h->find(Query::text(notice)));
        EXPECT_FALSE(h->find(Query::id(std::string("status"))));
        h->find(Query::anchor("Yumuşak kaydırma")).find(Query::role(ui::Role::toggle)).toggle();
        EXPECT_TRUE(controller->pointer.peek().smoothScrolling);
        EXPECT_TRUE(mac->defaults().data(PointerController::pointerPreferencesKey));

        h->find(Query::id(std::string("allow"))).find(Query::role(ui::Role::button)).tap();
        EXPECT_TRUE(controller->hasTrustTimer());
    }

    TEST_F(PointerViewTest, TheStatusRowFollowsTheTap)
    {
        auto h = page();
        // No status row appears until something starts the tap. Here, changing a mouse axis starts
        // it.
        EXPECT_FALSE(h->find(Query::id(std::string("status")))) << "no tap runs yet";
        controller->setVerticalNatural(false, PointingDevice::mouse);
        settle(*h);
        EXPECT_TRUE(h->find(Query::text("Bir kez kaydırın")));
        // The tap lives on its own thread. Spinning until that thread's loop exists keeps the
        // simulated swipe from being sent before anything is listening.
        while (!controller->tapThread()->loop())
            std::this_thread::yield();
        // One second after a trackpad swipe, the row names the trackpad. Setting tapFailed then
        // swaps the row for an error line.
        mac->scrolling().trackpadSwipe(0, 20, 1);
        advance(1);
        h->update();
        auto status = h->find(Query::id(std::string("status")));
        EXPECT_TRUE(status.find(Query::text("Trackpad")));

        controller->tapFailed.set(true);
        h->update();
        EXPECT_FALSE(h->find(Query::id(std::string("status"))));
        EXPECT_TRUE(h->find(Query::textContaining("Kaydırma olayları yakalanamıyor.")));
    }

    TEST_F(PointerViewTest, AMouseSetApartFromTheSystemIsBadgedAndCanGoBack)
    {
        installMovies();
        auto h = page();
        settle(*h);
        // With no per-device change stored, the mouse section carries no badge. Its preview plays
        // the natural-scrolling chapter.
        EXPECT_FALSE(h->find(Query::id(std::string("mouse"))).find(Query::id(std::string("badge"))));
        ASSERT_TRUE(player(*h, "mouse"));
        EXPECT_EQ(player(*h, "mouse")->chapter(), "Scroll-Natural");

        // "Klasik" on the mouse's scroll direction.
        h->find(Query::id(std::string("mouse"))).find(Query::role(ui::Role::picker)).pick(ui::Tag(false));
        settle(*h);
        auto mouse = h->find(Query::id(std::string("mouse")));
        // Classic scrolling on the mouse differs from the system setting. That difference badges
        // the section and switches its preview to the plain Scroll chapter. The trackpad section
        // gets no reset button, since nothing of its own is stored.
        EXPECT_TRUE(mouse.find(Query::id(std::string("badge"))));
        EXPECT_EQ(player(*h, "mouse")->chapter(), "Scroll");
        EXPECT_FALSE(h->find(Query::id(std::string("trackpad"))).find(Query::id(std::string("reset"))));
        mouse.find(Query::id(std::string("reset"))).find(Query::role(ui::Role::button)).tap();
        settle(*h);
        // Reset clears the stored per-device preferences entirely, and the badge and reset button
        // both disappear with them.
        EXPECT_TRUE(controller->preferences.peek().empty());
        EXPECT_FALSE(h->find(Query::id(std::string("mouse"))).find(Query::id(std::string("badge"))));
        EXPECT_FALSE(h->find(Query::id(std::string("mouse"))).find(Query::id(std::string("reset"))));
    }

    TEST_F(PointerViewTest, SlidersShowOnlyWithTheirSwitchAndDefaultRemovesAButton)
    {
        auto h = page();
        // Each slider appears only while its switch is on. Turning off acceleration reveals the
        // pointer-speed slider. Turning on smooth scrolling reveals the scroll-speed slider, whose
        // value goes straight into the pointer preferences.
        EXPECT_FALSE(h->find(Query::id(std::string("Kaydırma hızı"))));
        EXPECT_FALSE(h->find(Query::id(std::string("Akıcılık"))));
        EXPECT_FALSE(h->find(Query::id(std::string("İşaretçi hızı"))));
        controller->updatePointer([](PointerPreferences& p) { p.disableAcceleration = true; });
        h->update();
        EXPECT_TRUE(h->find(Query::id(std::string("İşaretçi hızı"))));
        EXPECT_FALSE(h->find(Query::id(std::string("Kaydırma hızı"))));
        h->find(Query::anchor("Yumuşak kaydırma")).find(Query::role(ui::Role::toggle)).toggle();
        h->update();
        auto speed = h->find(Query::id(std::string("Kaydırma hızı"))).find(Query::role(ui::Role::slider));
        ASSERT_TRUE(speed);
        speed.setValue(2.0);
        EXPECT_DOUBLE_EQ(controller->pointer.peek().scrollSpeed, 2.0);

        // The back button's picker has the numeric id 3, and the buttons map uses the string "3"
        // as its key. Choosing the default title removes the entry instead of storing a default
        // value. As a result, the stored JSON holds no "3" key either.
        auto back = h->find(Query::id(int64_t(3)));
        back.pick(ui::Tag(ButtonAction::missionControl));
        EXPECT_EQ(controller->pointer.peek().action(MouseButton::back), ButtonAction::missionControl);
        h->update();
        h->find(Query::id(int64_t(3))).pickTitle("Varsayılan");
        EXPECT_FALSE(controller->pointer.peek().buttons.contains("3"));
        EXPECT_FALSE(base::toString(*mac->defaults().data(PointerController::pointerPreferencesKey)).contains("\"3\""));
    }

    TEST_F(PointerViewTest, PreviewsPlayTheirChapterOfAnInstalledMovieParsedOnce)
    {
        {
            auto h = page();
            settle(*h);
            // No movie on this Mac: the gesture's still frame, its first
            // finger left of the surface's middle, where the accent shows.
            auto still = h->find(Query::id(std::string("placeholder")));
            // When no movie is installed, each preview shows a still frame instead of a player.
            ASSERT_TRUE(still) << "no movie on this Mac";
            EXPECT_FALSE(player(*h, "trackpad"));
            const ui::Rect frame = still.frame();
            // The still is drawn at the preview's aspect ratio, scaled to fit its frame. A point
            // 12 preview units left of centre lands on the first finger. Its sampled colour must
            // be close to the light accent in blue and clearly bluer than red.
            const double scale
                = std::min(frame.width / LoopingPlayerView::width, frame.height / LoopingPlayerView::height);
            const ui::Color finger = h->render(2).colorAt({frame.midX() - 12 * scale, frame.midY()});
            const ui::Color accent = ui::Color::accent().resolved(ui::ColorScheme::light);
            EXPECT_LT(std::abs(finger.b - accent.b), 0.2) << "the finger is drawn";
            EXPECT_GT(finger.b - finger.r, 0.3) << "the finger is drawn";
        }
        installMovies();
        auto h = page(ui::ColorScheme::dark);
        settle(*h);
        auto* scroll = player(*h, "trackpad");
        ASSERT_TRUE(scroll);
        // In dark mode the trackpad preview uses the dark movie, loops, is muted, and shows two
        // touches half a second in.
        EXPECT_EQ(scroll->movie(), url(GestureVideo::trackpad, true));
        EXPECT_TRUE(scroll->isLooping());
        EXPECT_TRUE(scroll->player()->isMuted());
        advance(0.5);
        ASSERT_TRUE(scroll->player()->currentFrame());
        EXPECT_EQ(scroll->player()->currentFrame()->touches.size(), 2u);
        // Four previews of two movies: each movie read once.
        EXPECT_EQ(mac->movies().chapterLoads(url(GestureVideo::trackpad, true)), 1);
        EXPECT_EQ(mac->movies().chapterLoads(url(GestureVideo::mouse, true)), 1);
        EXPECT_TRUE(h->writePNG(outputDir() / "pointer-page-dark.png"));

        // A chapter the movie lacks leaves its player empty.
        LoopingPlayerView missing(&mac->platform().movies, url(GestureVideo::trackpad, true), "Pinch");
        // Running until idle lets the chapter lookup finish. The load count stays at one because
        // the chapter list comes from the cache rather than a second read of the movie.
        mac->runUntilIdle();
        EXPECT_FALSE(missing.isLooping());
        EXPECT_EQ(mac->movies().chapterLoads(url(GestureVideo::trackpad, true)), 1);

        // A light page built after the dark one picks the light movie file.
        auto light = page();
        settle(*light);
        EXPECT_EQ(player(*light, "trackpad")->movie(), url(GestureVideo::trackpad, false));
        EXPECT_TRUE(light->writePNG(outputDir() / "pointer-page-light.png"));
    }

} // namespace
} // namespace irvo::test
