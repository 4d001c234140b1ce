/*
 * Shows a chosen window full size and in place: a dimmed, transparent-to-clicks overlay covers
 * that window's screen, and a live view of the window is drawn over its last picture. `show` takes
 * the window's frame from the catalog, picks a screen that holds it, and turns the frame into the
 * overlay's top-left coordinates. It then writes the frame and picture into the shared `Content`
 * that `PeekView` reads, sets up the live view, and fades the panel in. `hide` reverses these
 * steps. The panel is made on the first `show`. `BackgroundCursor` keeps one process-wide flag and
 * sets a window-server connection property at most once.
 */
#include "windows/WindowPeek.h"

#include "appkit/Panel.h"
#include "base/Observation.h"
#include "platform/Platform.h"
#include "platform/PrivateWindowCalls.h"
#include "platform/Screens.h"
#include "ui/LayerView.h"
#include "ui/Views.h"
#include "windows/LiveWindowView.h"
#include "windows/OverlayPanel.h"
#include "windows/WindowCard.h"
#include "windows/WindowCatalog.h"

#include <algorithm>

namespace irvo {

// What the overlay shows: where the window lies and its last picture.
struct WindowPeek::Content {
    // The window's place in overlay points, with the origin at the top left.
    base::Property<platform::Rect> frame;
    base::Property<std::optional<WindowImage>> placeholder;
};

namespace peek_detail {
    struct PeekView : ui::Component {
        explicit PeekView(std::shared_ptr<WindowPeek::Content> content, std::shared_ptr<LiveWindowLayerView> live)
            : content(std::move(content))
            , live(std::move(live))
        {
        }
        std::shared_ptr<WindowPeek::Content> content;
        std::shared_ptr<LiveWindowLayerView> live;

        // The body reads `Content` each time it is built. The placeholder sits under the live
        // layer in the stack, so the last picture shows until live frames cover it.
        ui::View body(ui::Context&) const override
        {
            using namespace ui;
            const auto frame = content->frame.get();
            const auto placeholder = content->placeholder.get();
            auto view = live;
            View picture = ZStack({
                placeholder ? windowImageView(*placeholder) : View(),
                Representable<LiveWindowLayerView>([view] { return view; }),
            });
            // Black at `dimming` opacity fills the whole screen, and the picture is sized to the
            // frame and moved to its origin.
            return ZStack(
                Alignment::topLeading(),
                {
                    View(Color(0, 0, 0, WindowPeek::dimming)),
                    std::move(picture)
                        .frame(frame.width, frame.height)
                        .opacity(WindowPeek::liveAlpha)
                        .offset(frame.x, frame.y)
                        .id("live"),
                });
        }
    };
}

using namespace peek_detail;

WindowPeek::WindowPeek(
    platform::Platform& platform, WindowCatalog& catalog, std::shared_ptr<LiveWindowLayerView> liveView)
    : m_platform(platform)
    , m_catalog(catalog)
    , m_liveView(std::move(liveView))
    , m_content(std::make_shared<Content>())
{
}

WindowPeek::~WindowPeek()
{
    *m_alive = false;
    if (m_liveView)
        m_liveView->stop();
}

void WindowPeek::makePanel()
{
    m_panel = makeOverlayPanel(m_platform, level, "");
    // The panel starts transparent, so the first `show` fades it in from zero.
    m_panel->setAlphaValue(0);
    m_panel->setContent(ui::View(PeekView(m_content, m_liveView)));
}

void WindowPeek::show(const WindowInfo& window, std::optional<WindowImage> placeholder)
{
    // Showing the same window again does nothing, even if that window has moved since.
    if (m_current == window.id)
        return;
    // `m_current` is set before the screen check; if no screen is found, `hide` clears it again.
    m_current = window.id;
    // A minimized window gets no frame and so hides the peek.
    auto frame = window.isMinimized ? std::nullopt : m_catalog.frame(window.id);
    std::optional<platform::ScreenInfo> screen;
    // The first screen that intersects the frame is used, even when the window spans several
    // screens.
    if (frame)
        for (const auto& s : m_platform.screens.screens())
            if (s.frame.intersects(*frame)) {
                screen = s;
                break;
            }
    if (!screen) {
        hide(true);
        return;
    }
    if (!m_panel)
        makePanel();
    m_panel->setFrame(screen->frame, false);
    // The overlay's content is top-left: flip within the screen.
    m_liveFrame
        = platform::Rect(frame->x - screen->frame.x, screen->frame.maxY() - frame->maxY(), frame->width, frame->height);
    // For example, on a screen at (0, 0) that is 1000 points high, a window at (100, 600) sized
    // 400×300 has maxY 900, so its overlay frame is (100, 100, 400, 300).
    m_content->frame.set(m_liveFrame);
    m_content->placeholder.set(placeholder);
    // The live view gets the window, its placeholder and the frame's longer side.
    m_liveView->configure(window.id, placeholder, std::max(frame->width, frame->height), 15);
    // When the panel is already fully shown, only the content changes and there is no new fade.
    if (m_panel->isVisible() && m_panel->alphaValue() >= 1)
        return;
    m_panel->orderFrontRegardless();
    m_panel->fade(1, 0.15);
}

void WindowPeek::hide(bool animated)
{
    // Clearing `m_current` lets a later `show` of the same window take effect.
    m_current.reset();
    m_liveView->stop();
    m_liveView->configure(0, std::nullopt, 0, 0);
    m_content->placeholder.set(std::nullopt);
    // The content is cleared even when the panel was never made or is already hidden.
    if (!m_panel || !m_panel->isVisible())
        return;
    if (!animated) {
        m_panel->setAlphaValue(0);
        m_panel->orderOut();
        return;
    }
    // The fade's completion comes whether or not the peek still exists.
    m_panel->fade(0, 0.12, [this, alive = std::weak_ptr<bool>(m_alive)] {
        // The alpha check keeps the panel on screen if a `show` began fading it back in before
        // this fade ended.
        if (alive.lock() && m_panel && m_panel->alphaValue() <= 0)
            m_panel->orderOut();
    });
}

// ---- Background cursor --------------------------------------------------------------

namespace {
    // One flag for the whole process, shared by every `Platform`.
    bool backgroundCursorEnabled = false;
}

void BackgroundCursor::enable(platform::Platform& platform)
{
    if (backgroundCursorEnabled)
        return;
    // The flag is set before the lookups, so a failed lookup is not tried again.
    backgroundCursorEnabled = true;
    auto& calls = platform.privateWindowCalls;
    auto connection = calls.lookUpDefaultConnection();
    auto setProperty = calls.lookUpSetConnectionProperty();
    if (!connection || !setProperty)
        return;
    // The result of setting the property is ignored.
    const int32_t cid = connection();
    (void)setProperty(cid, cid, "SetsCursorInBackground", true);
}

bool BackgroundCursor::isEnabled() { return backgroundCursorEnabled; }

void BackgroundCursor::resetForTesting() { backgroundCursorEnabled = false; }

} // namespace irvo
