/*
 * Puts a status item in the menu bar and keeps a pop-up-level panel whose content is a small
 * header and a text field, bound to this object's text and focus properties. Clicking the item
 * toggles the panel. open places the panel under the item's button, shows it transparent, makes it
 * key, focuses the field and fades it in. close clears the highlight and focus and fades the panel
 * out. The panel is ordered out only when the fade ends, and only if the object still exists and
 * the panel was not reopened meanwhile.
 */
#include "host/StandInItem.h"

#include "appkit/Panel.h"
#include "appkit/StatusItem.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/State.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo::host {

namespace {
    constexpr double panelWidth = 280;
    constexpr double fadeDuration = 0.15;

    // Holds pointers rather than references, so the defaulted equality compares which properties
    // are bound. m_text and m_fieldFocused are declared before m_panel, so they are destroyed
    // after the panel that reads them.
    struct StandInContent : ui::Component {
        StandInContent(base::Property<std::string>& text, base::Property<bool>& focused)
            : text(&text)
            , focused(&focused)
        {
        }
        base::Property<std::string>* text;
        base::Property<bool>* focused;
        bool operator==(const StandInContent&) const = default;

        ui::View body(ui::Context&) const override
        {
            using namespace ui;
            return VStack(
                       {.alignment = HAlign::leading, .spacing = 10},
                       {
                           HStack(
                               {.spacing = 6},
                               {
                                   SystemImage("waveform").foregroundStyle(Color::accent()),
                                   Text("Irvo").font(Font::headline()),
                               }),
                           TextField("Yazın", bind(*text)).focused(bind(*focused)),
                       })
                .padding(14)
                .frame(Frame {.width = panelWidth})
                .background(Color::windowBackground(), Shape {Shape::Kind::roundedRectangle, 12});
        }
    };
}

StandInItem::StandInItem(platform::Platform& platform)
    : m_platform(platform)
    , m_item(std::make_unique<ui::StatusItem>(platform))
    , m_panel(std::make_unique<ui::Panel>(
          platform, ui::PanelOptions {.level = platform::WindowLevel::popUpMenu, .canBecomeKey = true}))
{
    m_item->setImage("waveform", "Irvo");
    m_item->setAction([this] { toggle(); });
    m_panel->setContent(ui::View(StandInContent(m_text, m_fieldFocused)));
    m_panel->sizeToFitContent();
    // Cancel (Escape) goes through close, so the highlight, focus and m_open stay in step with the
    // panel.
    m_panel->onCancel = [this] { close(); };
}

StandInItem::~StandInItem() = default;

void StandInItem::toggle()
{
    if (m_open)
        close();
    else
        open();
}

void StandInItem::open()
{
    auto button = m_item->buttonFrame();
    // Without a button frame nothing opens, and m_open stays false.
    if (!button)
        return;
    m_open = true;
    m_item->setHighlighted(true);
    // Below the button, kept on the primary screen.
    const auto frame = m_panel->frame();
    const auto screens = m_platform.screens.screens();
    // The panel is centred under the button, then kept 8 points inside the primary screen. For
    // example, a 280-wide panel under a button centred at 1500 on a screen from 0 to 1512 starts
    // at x = 1360, which clamps to 1512 − 280 − 8 = 1224.
    double x = button->midX() - frame.width / 2;
    if (!screens.empty())
        x = std::clamp(x, screens[0].frame.minX() + 8, screens[0].frame.maxX() - frame.width - 8);
    m_panel->setFrameOrigin({x, button->minY() - 6 - frame.height});
    m_panel->setAlphaValue(0);
    m_panel->orderFrontRegardless();
    m_panel->makeKey();
    m_fieldFocused.set(true);
    m_panel->fade(1, fadeDuration);
}

void StandInItem::close()
{
    m_open = false;
    m_item->setHighlighted(false);
    m_fieldFocused.set(false);
    // If the panel is reopened before the fade ends, m_open is true again and the panel stays up.
    // The weak pointer expires with m_alive when the object is destroyed, which keeps the callback
    // from touching it.
    m_panel->fade(0, fadeDuration, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock() && !m_open)
            m_panel->orderOut();
    });
}

} // namespace irvo::host
