#include "host/CapturePainter.h"
#include "appkit/Compositor.h"
#include "sim/Mac.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstring>

using namespace irvo;
using namespace irvo::platform;

namespace {

// With the painter installed, a display capture shows the desktop picture the
// screen shows, where no window lies: not a flat gradient.
struct CapturePainterTest : test::MacFixture { };

TEST_F(CapturePainterTest, DisplayCapturesShowTheScreensWallpaper)
{
    mac->privacy().setScreenCapture(true);
    ui::Compositor compositor(mac->platform());
    host::CapturePainter painter(mac->screenCapture(), compositor);
    // The lower left of the built-in screen: desktop only.
    const Rect source(20, 720, 200, 120);
    std::optional<base::Result<std::shared_ptr<const CapturedImage>>> got;
    mac->screenCapture().captureDisplay(
        {1, {}}, {.width = 200, .height = 120, .sourceRect = source}, [&](auto result) { got = std::move(result); });
    mac->runUntilIdle();
    ASSERT_TRUE(got && *got && **got);
    const CapturedImage& shot = ***got;
    auto screen = compositor.renderScreen(1);
    cairo_surface_flush(screen.surface());
    const auto* data = cairo_image_surface_get_data(screen.surface());
    const int stride = cairo_image_surface_get_stride(screen.surface());
    for (auto [x, y] : {std::pair {10, 10}, std::pair {190, 110}, std::pair {100, 60}}) {
        SCOPED_TRACE(x);
        uint32_t want = 0;
        std::memcpy(&want, data + (int(source.y) + y) * stride + (int(source.x) + x) * 4, 4);
        const uint32_t pixel = shot.pixels[size_t(y) * 200 + size_t(x)];
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((pixel >> shift) & 255), int((want >> shift) & 255), 3);
    }
}

} // namespace
