/*
 * Keeps the latest capture of a rectangle of the screen behind a panel, as a property and as a
 * cached bitmap. `start` turns the panel-relative rectangle into display points and launches a
 * coroutine on the main loop. The coroutine checks the display, builds a filter that leaves out
 * the panel's window, and shoots once per `interval`. It reaches the lens only through a weak
 * pointer to `m_self`, so a shot that lands after the destructor has nowhere to go. `start` and
 * `stop` both cancel the loop and drop the image and its drawn copy first.
 */
#include "siri/ScreenLens.h"

#include "appkit/Window.h"
#include "base/Clock.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace irvo {

// `m_self` holds `this` in shared ownership only so the loop can keep a `weak_ptr` to it.
ScreenLens::ScreenLens(platform::Platform& platform)
    : m_platform(platform)
    , m_self(std::make_shared<ScreenLens*>(this))
{
}

ScreenLens::~ScreenLens()
{
    m_task.cancel();
    // Resetting `m_self` expires every weak pointer the loop holds, so a capture callback that
    // completes later finds no lens to write to.
    m_self.reset();
}

void ScreenLens::start(const ui::Window& panel, platform::Rect viewRect)
{
    // The old loop is cancelled first, so two loops never write `image` at once.
    m_task.cancel();
    m_task = {};
    forgetImage();
    // Without capture permission this returns with the image already forgotten and no task
    // running.
    if (!m_platform.privacy.preflightScreenCaptureAccess())
        return;
    auto screen = panel.screen();
    if (!screen)
        return;
    rect = viewRect;
    scale = screen->backingScaleFactor;
    const platform::Rect frame = panel.frame();
    // x is the panel's left edge relative to the screen's, plus the view's x. y subtracts the
    // panel's maxY from the screen's maxY, which gives the panel top's distance from the screen
    // top, plus the view's downward y. Example: screen maxY 1080, panel maxY 1000, view y 10 gives
    // y = 90.
    const platform::Rect area(
        frame.minX() - screen->frame.minX() + viewRect.minX(), screen->frame.maxY() - frame.maxY() + viewRect.minY(),
        viewRect.width, viewRect.height);
    m_task = base::launch(
        m_platform.mainLoop,
        captureLoop(
            m_platform, m_self, Target {screen->number, panel.windowNumber(), area, screen->backingScaleFactor}));
}

void ScreenLens::stop()
{
    m_task.cancel();
    m_task = {};
    forgetImage();
}

void ScreenLens::forgetImage()
{
    if (image.peek())
        image = nullptr;
    // The drawn copy too: a lens at rest holds no picture of the screen.
    m_bitmapSource.reset();
    m_bitmap = {};
}

base::Task<void> ScreenLens::captureLoop(platform::Platform& platform, std::weak_ptr<ScreenLens*> self, Target target)
{
    using Shot = base::Result<std::shared_ptr<const platform::CapturedImage>>;
    auto content = co_await base::awaitCallback<base::Result<platform::ShareableContent>>(
        [&platform](std::function<void(base::Result<platform::ShareableContent>)> done) {
            platform.screenCapture.shareableContent(false, true, std::move(done));
        });
    // With no content, or with the display missing from it, the loop ends before its first shot.
    if (!content || std::ranges::find(content->displays, target.display) == content->displays.end())
        co_return;
    // The island is never captured into its own lens.
    platform::DisplayCaptureFilter filter {target.display, {}};
    for (const auto& w : content->windows)
        if (w.windowID == target.window)
            filter.excludingWindows.push_back(w.windowID);
    platform::CaptureConfiguration configuration;
    configuration.sourceRect = target.area;
    // Pixel size is points times scale, truncated by int: 200×50 points at scale 2 gives 400×100.
    configuration.width = int(target.scale * target.area.width);
    configuration.height = int(target.scale * target.area.height);
    configuration.showsCursor = false;
    // (Awaits stay out of compound conditions: g++ 12 mishandles them.)
    const bool cancelledEarly = co_await base::isCancelled();
    if (cancelledEarly)
        co_return;
    auto shoot = [&platform, filter, configuration](std::function<void(Shot)> done) {
        platform.screenCapture.captureDisplay(filter, configuration, std::move(done));
    };
    for (;;) {
        const base::Duration began = platform.clock.uptime();
        Shot shot = co_await base::awaitCallback<Shot>(shoot);
        // A shot that finishes after cancellation is dropped. A failed shot is skipped, and the
        // loop goes on.
        const bool cancelled = co_await base::isCancelled();
        if (shot && !cancelled)
            if (auto lens = self.lock())
                (*lens)->image = *shot;
        const base::Duration spent = platform.clock.uptime() - began;
        // Only the remaining time is slept: a 20 ms shot is followed by 46 ms of sleep, and a shot
        // over 66 ms is followed by the next shot at once.
        if (spent < interval)
            co_await base::sleepFor(interval - spent);
        const bool done = co_await base::isCancelled();
        if (done)
            co_return;
    }
}

ui::Bitmap ScreenLens::bitmap() const
{
    const auto& shot = image.get();
    if (!shot || shot->pixelWidth <= 0 || shot->pixelHeight <= 0)
        return {};
    // The copy is rebuilt only when the shot object or the scale changes.
    if (shot != m_bitmapSource || m_bitmap.scale() != scale.peek()) {
        m_bitmap = ui::Bitmap::create(shot->pixelWidth, shot->pixelHeight, scale.peek());
        cairo_surface_t* surface = m_bitmap.surface();
        // Cairo needs a flush before its pixel data is written directly, and `mark_dirty`
        // afterwards.
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Source rows start `pixelWidth` elements of `pixels` apart. Each row copies `pixelWidth ×
        // 4` bytes into a destination row placed at cairo's stride, which may be wider.
        for (int y = 0; y < shot->pixelHeight; ++y)
            std::memcpy(
                data + y * stride, shot->pixels.data() + size_t(y) * size_t(shot->pixelWidth),
                size_t(shot->pixelWidth) * 4);
        cairo_surface_mark_dirty(surface);
        m_bitmapSource = shot;
    }
    return m_bitmap;
}

} // namespace irvo
