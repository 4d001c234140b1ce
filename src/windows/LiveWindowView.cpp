/*
 * Drives a layer view that shows a live capture of one window. configure records the window and
 * capture settings, start opens a WindowStream whose frames replace the placeholder in m_contents,
 * and stop ends the stream. Capture follows the view's presence in a window through
 * viewDidMoveToWindow, and the declarative wrapper reapplies its values at each build. The shared
 * m_alive flag, cleared in the destructor, lets frame callbacks that arrive late find the view
 * gone.
 */
#include "windows/LiveWindowView.h"

#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "windows/WindowStream.h"

namespace irvo {

LiveWindowLayerView::LiveWindowLayerView(platform::Platform& platform, WindowCatalog& catalog, ui::Size size)
    : ui::LayerView(size)
    , m_platform(platform)
    , m_catalog(catalog)
{
}

LiveWindowLayerView::~LiveWindowLayerView()
{
    *m_alive = false;
    stop();
}

void LiveWindowLayerView::configure(
    uint32_t windowID, std::optional<WindowImage> placeholder, double maxDimension, int framesPerSecond)
{
    // A new window number drops the old stream and its frame, so the placeholder shows until the
    // new window's first frame; the same number keeps a running stream even when size or rate
    // change.
    if (windowID != m_windowID) {
        stop();
        m_windowID = windowID;
        m_hasFrame = false;
    }
    m_maxDimension = maxDimension;
    m_framesPerSecond = framesPerSecond;
    if (!m_hasFrame)
        m_contents = std::move(placeholder);
    if (isInWindow())
        start();
}

void LiveWindowLayerView::start()
{
    // No capture when a stream already runs, no window is set (0), or screen capture access is not
    // granted.
    if (m_stream || m_windowID == 0 || !m_platform.privacy.preflightScreenCaptureAccess())
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_stream = std::make_shared<WindowStream>(m_platform, m_catalog, [this, alive](const WindowImage& frame) {
        if (auto a = alive.lock(); !a || !*a)
            return;
        m_hasFrame = true;
        m_contents = frame;
    });
    // Example: maxDimension 220 at the default scale 2 asks the stream for 440 pixels.
    const double scale = m_backingScale.value_or(2);
    // Started from the main loop, as a task of its own would be.
    m_platform.mainLoop.post([stream = std::weak_ptr<WindowStream>(m_stream), id = m_windowID,
                              pixels = m_maxDimension * scale, fps = m_framesPerSecond] {
        // Through the weak pointer, a stop() or reconfigure before this task runs cancels the
        // start, because the stream is then gone or stopped.
        if (auto s = stream.lock(); s && !s->isStopped())
            s->start(id, pixels, fps);
    });
}

void LiveWindowLayerView::stop()
{
    if (!m_stream)
        return;
    m_stream->stop();
    m_stream.reset();
}

void LiveWindowLayerView::viewDidMoveToWindow()
{
    if (isInWindow())
        start();
    else
        stop();
}

ui::View LiveWindowView::view(platform::Platform& platform, WindowCatalog& catalog, ui::Size size) const
{
    return ui::Representable<LiveWindowLayerView>(
        [&platform, &catalog, size] { return std::make_shared<LiveWindowLayerView>(platform, catalog, size); },
        [values = *this](LiveWindowLayerView& v) {
            v.configure(values.windowID, values.placeholder, values.maxDimension, values.framesPerSecond);
        });
}

} // namespace irvo
