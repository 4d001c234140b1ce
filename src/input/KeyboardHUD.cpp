/*
 * Drives the keyboard card. `show` builds a non-activating status panel once, which hosts a view
 * reading the shared model; it then updates the model's symbol and title, places the panel and
 * restarts the hide countdown. The model's two flags choose the card's look. Entering first snaps
 * `isShown` off without animation, then a posted spring turns it on. `hide` sets `isLeaving`
 * before animating `isShown` off, so the card keeps its size and only fades, and a later step
 * orders the panel out. Each deferred closure holds a weak pointer to `m_alive` and does nothing
 * once the HUD is destroyed.
 */
#include "input/KeyboardHUD.h"

#include "app/AppContext.h"
#include "appkit/Panel.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Animation.h"
#include "ui/Views.h"

#include <cassert>
#include <limits>

namespace irvo {

using namespace ui;

namespace keyboard_hud_detail {
    // Holds the model by pointer, so equality compares only that pointer; what the card shows
    // comes from the model's properties read in `body`.
    struct KeyboardHUDView : Component {
        explicit KeyboardHUDView(KeyboardHUDModel& model)
            : model(&model)
        {
        }
        KeyboardHUDModel* model;

        bool operator==(const KeyboardHUDView&) const = default;
        View body(Context&) const override
        {
            // The three cases: entering (neither flag) gives scale 1.2 at opacity 0, shown gives
            // 1.0 at 1, and leaving gives 1.0 at 0. So the spring shrinks the card from 1.2 to
            // 1.0, while the fade-out keeps it at full size.
            const bool shown = model->isShown.get();
            const bool leaving = model->isLeaving.get();
            const Shape shape {Shape::Kind::roundedRectangle, 18};
            // The outer frame lets the card's container fill the whole panel; `position` relies on
            // the card sitting in the panel's middle.
            constexpr double unlimited = std::numeric_limits<double>::infinity();
            return HStack(
                       {.spacing = 12},
                       {
                           SystemImage(model->symbol.get())
                               .font(Font::system(18, FontWeight::medium))
                               .foregroundStyle(Color::secondary())
                               .contentTransition(ContentTransition::symbolReplace)
                               .frame(30, 30)
                               .id("symbol"),
                           Text(model->title.get())
                               .font(Font::system(13, FontWeight::semibold))
                               .lineLimit(1)
                               .contentTransition(ContentTransition::opacity)
                               .id("title"),
                           Spacer(),
                       })
                .padding(Edges::horizontal, 16)
                .frame(KeyboardHUD::cardWidth, KeyboardHUD::cardHeight)
                .background(Paint::material(Material::regular), shape)
                .overlay(ShapeView(shape).strokeBorder(Color::white().opacity(0.08), 1))
                .shadow(Color::black().opacity(0.15), 10, 0, 4)
                // It enters by shrinking from 1.2 and leaves by fading only.
                .scaleEffect(shown || leaving ? 1.0 : 1.2)
                .opacity(shown ? 1 : 0)
                .id("card")
                .frame(Frame {.maxWidth = unlimited, .maxHeight = unlimited});
        }
    };
}

KeyboardHUD::KeyboardHUD(platform::Platform& platform)
    : m_platform(platform)
    , m_model(std::make_unique<KeyboardHUDModel>())
{
}

KeyboardHUD::~KeyboardHUD()
{
    // The pending hide is cancelled; its closure would also find `m_alive` gone.
    if (m_hideWork)
        m_hideWork->cancel();
}

KeyboardHUD& KeyboardHUD::shared()
{
    // Made through the app context's factory on first use; later calls get the same instance.
    auto* hud
        = AppContext::instance<KeyboardHUD>([](platform::Platform& p) { return std::make_shared<KeyboardHUD>(p); });
    assert(hud && "KeyboardHUD::shared needs an installed AppContext");
    return *hud;
}

void KeyboardHUD::show(std::string symbol, std::string title)
{
    // The panel is made on the first show and kept. It never activates, ignores the mouse and
    // joins every space, so it cannot take focus or clicks from the app underneath.
    if (!m_panel) {
        m_panel = std::make_shared<Panel>(
            m_platform,
            PanelOptions {
                .contentSize = {panelWidth, panelHeight},
                .styleMask = WindowStyle::nonactivatingPanel,
                .level = platform::WindowLevel::status,
                .opaque = false,
                .hasShadow = false,
                .backgroundColor = Color::clear(),
                .ignoresMouseEvents = true,
                .collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::stationary
                    | CollectionBehavior::ignoresCycle | CollectionBehavior::fullScreenAuxiliary,
            });
        // The view keeps a pointer into `m_model`, which is why the model must outlive the panel.
        m_panel->setContent(keyboard_hud_detail::KeyboardHUDView(*m_model));
    }
    // A card already on screen only changes its symbol and title without entering again. For
    // example, two Caps Lock presses within 1.3 s update the text in place.
    const bool alreadyShown = m_panel->isVisible() && m_model->isShown.peek();
    m_model->symbol.set(std::move(symbol));
    m_model->title.set(std::move(title));
    position(*m_panel);
    m_panel->orderFrontRegardless();
    if (!alreadyShown) {
        // Reset without animation to the entering state (scale 1.2, opacity 0), even when a
        // fade-out is in progress.
        withoutAnimation([this] {
            m_model->isLeaving.set(false);
            m_model->isShown.set(false);
        });
        // The spring runs on a later turn of the main loop, after the reset above has been
        // applied; it is skipped if the HUD is gone by then.
        m_platform.mainLoop.post([this, alive = std::weak_ptr(m_alive)] {
            if (!alive.lock())
                return;
            withAnimation(Animation::spring(0.32, 0.78, 0), [this] { m_model->isShown.set(true); });
        });
    }
    // Each show restarts the countdown: shows at 0 s and 1 s hide the card at 2.3 s, not 1.3 s.
    if (m_hideWork)
        m_hideWork->cancel();
    m_hideWork = base::WorkItem::make([this, alive = std::weak_ptr(m_alive)] {
        if (alive.lock())
            hide();
    });
    m_platform.mainLoop.postAfter(base::seconds(hideDelay), m_hideWork);
}

void KeyboardHUD::hide()
{
    withoutAnimation([this] { m_model->isLeaving.set(true); });
    withAnimation(Animation::easeOut(fadeOut), [this] { m_model->isShown.set(false); });
    // The 0.4 s delay outlasts the 0.35 s fade, so the panel leaves only after the card is
    // invisible.
    m_platform.mainLoop.postAfter(base::seconds(orderOutDelay), [this, alive = std::weak_ptr(m_alive)] {
        // A show in between brought the card back: the panel stays.
        if (alive.lock() && !m_model->isShown.peek() && m_panel)
            m_panel->orderOut();
    });
}

// Example with the panel at 417 × 123.2 and the card at 290 × 64: the side margins are 63.5 and
// 29.6. The origin x is maxX − 290 − 12 − 63.5, which puts the card's right edge 12 inside the
// visible frame's right edge. Its top edge sits 10 below the visible top.
void KeyboardHUD::position(Panel& panel)
{
    auto screen = m_platform.screens.mainScreen();
    // With no main screen the panel stays at its current origin.
    if (!screen)
        return; // keeps its last place
    const auto visible = screen->visibleFrame;
    const auto frame = panel.frame();
    panel.setFrameOrigin(
        {visible.maxX() - cardWidth - 12 - (frame.width - cardWidth) / 2,
         visible.maxY() - cardHeight - 10 - (frame.height - cardHeight) / 2});
}

} // namespace irvo
