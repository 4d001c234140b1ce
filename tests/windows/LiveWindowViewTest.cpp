/*
 * Tests LiveWindowLayerView and WindowStream, which capture one window over and over through the
 * simulated screen capture. The view shows a placeholder until the first frame arrives, then the
 * latest frame. The fixture launches one app with two windows of different sizes and owns a 220 ×
 * 140 view. Captures are read back from the simulator's log with their request times, so pacing is
 * checked in whole milliseconds after a start time. The view captures only while it is in a
 * window, and configuring it with another window id restarts the loop.
 */
#include "WindowsFixture.h"

#include "appkit/Window.h"
#include "ui/Views.h"
#include "windows/LiveWindowView.h"
#include "windows/WindowStream.h"

namespace irvo::test {
namespace {

    class LiveWindowViewTest : public WindowsFixture {
    protected:
        LiveWindowViewTest()
        {
            app = launch("Editor");
            big = window(app, "big", {0, 0, 1000, 500});
            other = window(app, "other", {0, 0, 400, 300});
        }
        // Capture start times (ms since `from`) of one window.
        std::vector<int> captureTimes(uint32_t id, base::Duration from)
        {
            // Times are truncated to whole milliseconds by duration_cast.
            std::vector<int> out;
            for (const auto& c : mac->screenCapture().captures())
                if (c.windowID == id && c.requestedAt >= from)
                    out.push_back(
                        int(std::chrono::duration_cast<std::chrono::milliseconds>(c.requestedAt - from).count()));
            return out;
        }
        size_t captureCount() { return mac->screenCapture().captures().size(); }
        // A placeholder is recognised later only by its pixel width w; its size is w × w points.
        WindowImage placeholder(int w)
        {
            auto pixels = std::make_shared<platform::CapturedImage>();
            pixels->pixelWidth = w;
            return {pixels, {double(w), double(w)}};
        }

        int32_t app = 0;
        uint32_t big = 0, other = 0;
        // Built with the fixture, so each test starts with this view configured for nothing and
        // outside a window.
        LiveWindowLayerView view {mac->platform(), catalog, {220, 140}};
    };

    TEST_F(LiveWindowViewTest, SizesAndIntervals)
    {
        struct Case {
            platform::Size points;
            double maxPixels;
            platform::Size expected;
        };
        // Worked cases: 1000 × 500 is scaled by 440 / 1000 to 440 × 220. 100 × 50 is only doubled,
        // to 200 × 100, well short of 440. Each side is at least 2, so 0.5 and 1 both give 2 × 2.
        // 3000 × 7 scales to 440 × about 1.03, which is raised to 2.
        const Case cases[] {
            {{1000, 500}, 440, {440, 220}}, {{100, 50}, 440, {200, 100}}, // at most twice the window
            {{0.5, 0.5}, 440, {2, 2}},      {{1, 1}, 440, {2, 2}},        {{3000, 7}, 440, {440, 2}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(WindowStream::outputSize(c.points, c.maxPixels), c.expected);
        // The interval is 1000 / fps truncated, so 1000 / 15 = 66. Zero is treated like 1, giving
        // 1000.
        EXPECT_EQ(WindowStream::frameIntervalMilliseconds(15), 66);
        EXPECT_EQ(WindowStream::frameIntervalMilliseconds(10), 100);
        EXPECT_EQ(WindowStream::frameIntervalMilliseconds(1), 1000);
        EXPECT_EQ(WindowStream::frameIntervalMilliseconds(0), 1000);
    }

    TEST_F(LiveWindowViewTest, PacesFramesAndKeepsThePlaceholderUntilTheFirst)
    {
        mac->screenCapture().setLatency(base::seconds(0.02));
        view.configure(big, placeholder(7), 220, 15);
        // configure alone makes no stream; one appears only once the view is in a window.
        EXPECT_FALSE(view.stream()) << "not in a window yet";
        const auto t0 = mac->clock().uptime();
        view.moveToWindow(true);
        mac->runUntilIdle();
        ASSERT_TRUE(view.stream());
        EXPECT_EQ(view.contents()->pixels->pixelWidth, 7);
        EXPECT_FALSE(view.hasFrame());
        advance(0.3);
        // The first capture follows the window lookup, which takes the latency too.
        EXPECT_EQ(captureTimes(big, t0), (std::vector<int> {20, 86, 152, 218, 284}));
        EXPECT_TRUE(view.hasFrame());
        // 440 pixels wide, as outputSize gives for 1000 × 500 at a 440 limit.
        EXPECT_EQ(view.contents()->pixels->pixelWidth, 440);
        EXPECT_EQ(mac->screenCapture().captures().front().height, 220);

        // The same window again keeps the loop and the frame.
        auto* stream = view.stream().get();
        view.configure(big, placeholder(9), 220, 15);
        EXPECT_EQ(view.stream().get(), stream);
        EXPECT_EQ(view.contents()->pixels->pixelWidth, 440);

        // A slow capture is followed at once by the next; 10 per second is 100 ms.
        view.stop();
        // A 0.15 s latency is longer than the 100 ms interval for 10 fps, so captures start back
        // to back, 150 ms apart.
        mac->screenCapture().setLatency(base::seconds(0.15));
        LiveWindowLayerView cards(mac->platform(), catalog, {220, 140});
        cards.configure(other, std::nullopt, 220, 10);
        const auto t1 = mac->clock().uptime();
        cards.moveToWindow(true);
        advance(0.5);
        const auto times = captureTimes(other, t1);
        ASSERT_GE(times.size(), 3u);
        EXPECT_EQ(times[1] - times[0], 150);
        EXPECT_EQ(times[2] - times[1], 150);
    }

    TEST_F(LiveWindowViewTest, AnotherWindowStopsTheOldLoopAndShowsTheNewPlaceholder)
    {
        view.moveToWindow(true);
        view.configure(big, placeholder(7), 220, 15);
        advance(0.2);
        ASSERT_TRUE(view.hasFrame());
        view.configure(other, placeholder(9), 220, 15);
        // Switching windows drops the old frame at once and shows the new placeholder, width 9.
        EXPECT_FALSE(view.hasFrame());
        EXPECT_EQ(view.contents()->pixels->pixelWidth, 9);
        const auto t = mac->clock().uptime();
        advance(0.3);
        // No capture of the old window may follow the switch, while the new one is captured.
        EXPECT_TRUE(captureTimes(big, t).empty());
        EXPECT_FALSE(captureTimes(other, t).empty());
    }

    TEST_F(LiveWindowViewTest, NothingToCapture)
    {
        struct Case {
            const char* name;
            std::function<void()> setUp;
            uint32_t windowID;
        };
        // 4242 names no window the fixture created, so there is nothing to capture.
        const Case cases[] {
            {"window 0", [] {}, 0},
            {"no Screen Recording", [&] { mac->privacy().setScreenCapture(false); }, big},
            {"not shareable", [] {}, 4242},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.setUp();
            const auto before = captureCount();
            LiveWindowLayerView v(mac->platform(), catalog, {220, 140});
            v.configure(c.windowID, placeholder(5), 220, 15);
            v.moveToWindow(true);
            advance(0.5);
            EXPECT_EQ(captureCount(), before);
            EXPECT_EQ(v.contents()->pixels->pixelWidth, 5);
            // Screen Recording is granted again after each case so the next case starts with it.
            mac->privacy().setScreenCapture(true);
        }
    }

    TEST_F(LiveWindowViewTest, StopsOnLeavingItsWindowAndDuringTheLookup)
    {
        view.configure(big, std::nullopt, 220, 15);
        view.moveToWindow(true);
        advance(0.2);
        // Leaving the window halts captures for the next second; entering it again restarts them.
        view.moveToWindow(false);
        auto count = captureCount();
        advance(1);
        EXPECT_EQ(captureCount(), count);
        view.moveToWindow(true);
        advance(0.2);
        EXPECT_GT(captureCount(), count);

        // A stop while the window lookup is pending leaves no loop behind.
        view.stop();
        mac->screenCapture().setLatency(base::seconds(0.3)); // the lookup takes a while
        // A bare stream whose frame callback ignores every frame.
        auto stream = std::make_shared<WindowStream>(mac->platform(), catalog, [](const WindowImage&) {});
        advance(2); // past the shared fetch's lifetime
        // Started while the 0.3 s lookup is pending and stopped 0.1 s in. No capture may follow,
        // and the stream must not be left looping.
        stream->start(big, 440, 15);
        advance(0.1);
        stream->stop();
        count = captureCount();
        advance(1);
        EXPECT_EQ(captureCount(), count);
        EXPECT_FALSE(stream->isLooping());
    }

    TEST_F(LiveWindowViewTest, TheWrapperConfiguresAndStopsItsView)
    {
        // Built in a host, the view is in a window; taken out, it stops.
        ui::Window host(mac->platform(), {.title = "Önizleme"});
        // The wrapper is built as the host's content with window big, a width-3 placeholder, 220
        // and 15.
        host.setContent(LiveWindowView {big, placeholder(3), 220, 15}.view(mac->platform(), catalog, {220, 140}));
        host.makeKeyAndOrderFront();
        mac->runUntilIdle();
        advance(0.2);
        const auto count = captureCount();
        EXPECT_GT(count, 0u);
        // Replacing the content takes the view out of the window, after which the capture count
        // must stay put for a second.
        host.setContent(ui::Text("yok"));
        mac->runUntilIdle();
        advance(1);
        EXPECT_EQ(captureCount(), count);
    }

} // namespace
} // namespace irvo::test
