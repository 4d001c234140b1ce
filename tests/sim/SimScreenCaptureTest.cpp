/*
 * Tests the simulated screen-capture service for single windows and for whole displays. The
 * fixture closes every existing window, grants screen capture, and takes the Finder's pid to own
 * the windows the tests add. A painter set with setWindowPainter supplies each window's picture
 * and records every size it is asked for. window() and display() start a capture, run the loop
 * until idle and return its single answer. The tests check that failures are reported before any
 * painting and that a set latency delays the answer.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace irvo;
using platform::CapturedImage;
using platform::Rect;

namespace {

class ScreenCaptureTest : public test::MacFixture {
protected:
    ScreenCaptureTest()
    {
        // Only the windows each test makes.
        for (const auto& w : server().windowList(platform::WindowListOption::all))
            mac->appWindows().close(w.number);
        mac->privacy().setScreenCapture(true);
        // The fixture depends on that process existing in the default scenario, because the
        // optional pid is dereferenced directly.
        pid = *mac->workspace().pid("com.apple.finder");
    }

    sim::SimWindowServer& server() { return mac->windowServer(); }
    sim::SimScreenCapture& capture() { return mac->screenCapture(); }

    // Builds a w × h image of one colour with w·h row-major pixels; for example, 300 × 200 gives
    // 60000 entries.
    static std::shared_ptr<const CapturedImage> solid(int w, int h, uint32_t colour)
    {
        auto image = std::make_shared<CapturedImage>();
        image->pixelWidth = w;
        image->pixelHeight = h;
        image->pixels.assign(size_t(w) * size_t(h), colour);
        return image;
    }
    // A painter that paints each window in one colour and notes what it was asked.
    void paintSolid(std::map<uint32_t, uint32_t> colours)
    {
        // The colours are captured by value. Every request is recorded, and windows without a
        // colour get nullptr, so the capture draws them itself.
        capture().setWindowPainter([this, colours](uint32_t id, int w, int h) {
            asked.push_back({id, w, h});
            auto c = colours.find(id);
            return c == colours.end() ? nullptr : solid(w, h, c->second);
        });
    }

    base::Result<std::shared_ptr<const CapturedImage>> window(uint32_t id, int w, int h)
    {
        std::optional<base::Result<std::shared_ptr<const CapturedImage>>> got;
        // The completion runs from the loop, so the loop must reach idle before got is read. If no
        // answer came, the test fails and a placeholder error is returned instead.
        capture().captureWindow(id, {.width = w, .height = h}, [&](auto result) { got = std::move(result); });
        mac->runUntilIdle();
        EXPECT_TRUE(got);
        return got ? std::move(*got) : base::fail("test", "no answer");
    }
    std::shared_ptr<const CapturedImage> display(platform::DisplayCaptureFilter filter, Rect source, double scale)
    {
        std::optional<base::Result<std::shared_ptr<const CapturedImage>>> got;
        // The pixel size is the source rectangle times scale; for example, 800 × 400 at scale 2
        // asks for 1600 × 800.
        capture().captureDisplay(
            std::move(filter),
            {.width = int(source.width * scale), .height = int(source.height * scale), .sourceRect = source},
            [&](auto result) { got = std::move(result); });
        mac->runUntilIdle();
        EXPECT_TRUE(got && *got);
        return got && *got ? **got : nullptr;
    }
    // Reads pixel (x, y) as row y times the width plus x. There is no bounds check, so callers
    // must stay inside the image.
    static uint32_t at(const CapturedImage& image, int x, int y)
    {
        return image.pixels[size_t(y) * size_t(image.pixelWidth) + size_t(x)];
    }

    // One painter request: the window number and the pixel size that was asked for.
    struct Ask {
        uint32_t id;
        int width, height;
        bool operator==(const Ask&) const = default;
    };
    std::vector<Ask> asked;
    int32_t pid = 0;
};

TEST_F(ScreenCaptureTest, AWindowShowsWhatThePainterDrawsAtTheAskedSize)
{
    const uint32_t id = server().addAppWindow(pid, "Downloads", Rect(100, 100, 600, 400));
    paintSolid({{id, 0xFF336699u}});
    // Asking for 300 × 200 of a 600 × 400 window gives an image of exactly that size, and the
    // painter is asked for that size once.
    auto shot = window(id, 300, 200);
    ASSERT_TRUE(shot && *shot);
    EXPECT_EQ((*shot)->pixelWidth, 300);
    EXPECT_EQ((*shot)->pixelHeight, 200);
    EXPECT_EQ(at(**shot, 150, 100), 0xFF336699u);
    EXPECT_EQ(asked, (std::vector<Ask> {{id, 300, 200}}));
}

TEST_F(ScreenCaptureTest, WithoutAPictureAWindowShowsItsFlatColour)
{
    const uint32_t id = server().addAppWindow(pid, "Downloads", Rect(100, 100, 600, 400));
    // Three ways of having no usable picture. In each, the capture falls back to the window's face
    // colour under a light title bar.
    struct Case {
        const char* name;
        sim::SimScreenCapture::WindowPainter painter;
    } cases[] = {
        {"no painter", nullptr},
        {"a painter with nothing to draw", [](uint32_t, int, int) { return nullptr; }},
        {"a picture of the wrong size", [](uint32_t, int, int) { return solid(10, 10, 0xFF000000u); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture().setWindowPainter(c.painter);
        // A 10 × 10 picture does not fit the requested 120 × 80, so it is treated as no picture at
        // all.
        auto shot = window(id, 120, 80);
        ASSERT_TRUE(shot && *shot);
        EXPECT_EQ((*shot)->pixelWidth, 120);
        // At the top-left of the window, (60, 60) lies below the title bar and (60, 2) lies inside
        // it.
        EXPECT_EQ(at(**shot, 60, 60), sim::SimScreenCapture::faceColor(id));
        EXPECT_EQ(at(**shot, 60, 2), 0xFFE8E8E8u); // its title bar
    }
}

TEST_F(ScreenCaptureTest, FailuresComeBeforeAnyPainting)
{
    const uint32_t id = server().addAppWindow(pid, "Downloads", Rect(100, 100, 600, 400));
    paintSolid({{id, 0xFF336699u}});
    // Each failure cause is set, checked and undone before the next one, so every error comes from
    // one cause.
    mac->appWindows().setMinimized(id, true);
    EXPECT_EQ(window(id, 60, 40).error().code, "capture.window");
    mac->appWindows().setMinimized(id, false);
    capture().setCaptureFails(id, true);
    EXPECT_EQ(window(id, 60, 40).error().code, "capture.window");
    capture().setCaptureFails(id, false);
    mac->privacy().setScreenCapture(false);
    EXPECT_EQ(window(id, 60, 40).error().code, "capture.denied");
    // No request reached the painter during any of the failures.
    EXPECT_TRUE(asked.empty());

    // The answer still takes the set time.
    mac->privacy().setScreenCapture(true);
    capture().setLatency(base::seconds(0.2));
    bool answered = false;
    // With a 0.2 s latency, the callback must not run at 0.19 s and must run once the clock
    // reaches 0.2 s.
    capture().captureWindow(id, {.width = 60, .height = 40}, [&](auto) { answered = true; });
    advance(0.19);
    EXPECT_FALSE(answered);
    advance(0.01);
    EXPECT_TRUE(answered);
}

TEST_F(ScreenCaptureTest, ADisplayShowsThePaintedWindowsInPlaceBackToFront)
{
    const uint32_t back = server().addAppWindow(pid, "Back", Rect(100, 100, 200, 100));
    const uint32_t front = server().addAppWindow(pid, "Front", Rect(200, 150, 200, 100));
    const uint32_t left = server().addAppWindow(pid, "Left out", Rect(500, 100, 100, 100));
    // sharingNone keeps this window out of captures. It is ordered front because created windows
    // start off screen, so it would otherwise show.
    const uint32_t hidden
        = server().createWindow({.title = "Private", .frame = Rect(600, 100, 100, 100), .sharingNone = true});
    server().orderFront(hidden);
    // Half covered by a half-transparent window.
    const uint32_t glass = server().addAppWindow(pid, "Glass", Rect(100, 300, 100, 50));
    server().setAlpha(glass, 0.5);
    paintSolid(
        {{back, 0xFFFF0000u}, {front, 0xFF0000FFu}, {left, 0xFF00FF00u}, {hidden, 0xFFFFFF00u}, {glass, 0xFFFFFFFFu}});

    const uint32_t screen = mac->screens().screens().front().number;
    // The filter names the display and excludes the left window by number. The source is 800 × 400
    // points at scale 2, so point (x, y) is pixel (2x, 2y).
    auto shot = display({screen, {left}}, Rect(0, 0, 800, 400), 2);
    ASSERT_TRUE(shot);
    // (150, 120) lies only in the back window, which spans x 100–300 and y 100–200, left of the
    // front window's x 200.
    EXPECT_EQ(at(*shot, 2 * 150, 2 * 120), 0xFFFF0000u); // the back window alone
    // (250, 160) lies in both windows, and the window added later is drawn over the earlier one.
    EXPECT_EQ(at(*shot, 2 * 250, 2 * 160), 0xFF0000FFu); // the front one over it
    // The desktop shows where the excluded window and the one that refuses sharing are.
    const uint32_t desktop = at(*shot, 2 * 90, 2 * 150);
    EXPECT_EQ(at(*shot, 2 * 550, 2 * 150), desktop);
    EXPECT_EQ(at(*shot, 2 * 650, 2 * 150), desktop);
    // Half white over the desktop.
    const uint32_t under = at(*shot, 2 * 90, 2 * 320), blended = at(*shot, 2 * 150, 2 * 320);
    // The glass window spans x 100–200, so pixel x 300 is inside it and pixel x 180 is outside.
    // Half-transparent white over the desktop gives about (under + 255) / 2 in the low byte,
    // within 1 for rounding.
    EXPECT_NEAR(int(blended & 0xFF), (int(under & 0xFF) + 255) / 2, 1);
    // Each window painted at its size in the capture's pixels, and only those that show.
    EXPECT_EQ(asked, (std::vector<Ask> {{back, 400, 200}, {front, 400, 200}, {glass, 200, 100}}));
}

} // namespace
