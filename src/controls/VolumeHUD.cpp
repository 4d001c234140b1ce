/*
 * Shows the heads-up panel for level changes. show writes the new content into a HUDModel, whose
 * properties the panel's HUDView reads. On first use it makes the panel, then positions it, fades
 * it in when it is not fully up, and schedules a hide work item on the main loop. Each show
 * cancels the previous hide item and bumps a shared counter, so a fade-out that ends after a newer
 * show leaves the panel on screen.
 */
#include "controls/VolumeHUD.h"

#include "app/AppContext.h"
#include "app/Localization.h"
#include "appkit/Panel.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "controls/BoostStyle.h"
#include "controls/PercentText.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Views.h"

#include <algorithm>
#include <cassert>

namespace irvo {

using namespace ui;

// What the HUD shows; the panel's view reads it and redraws when it changes.
struct HUDModel {
    base::Property<std::optional<Bitmap>> image;
    base::Property<std::optional<std::string>> symbol;
    base::Property<std::string> title;
    base::Property<std::optional<float>> value;
    base::Property<float> maximum {1.0f};
    base::Property<bool> muted {false};
};

// Example: a value of 0.5 on a maximum of 1.5 in a 240-point bar fills 80 points; 0.01 on 1 in 240
// points would be 2.4 and is raised to 6.
double hudBarFillLength(float value, float maximum, double width)
{
    // The negated test also sends a value that is not a number to 0.
    if (!(value > 0))
        return 0;
    double fraction = double(value) / double(maximum);
    if (!(fraction > 0)) // a maximum of 0 or below, or not a number
        fraction = 0;
    else if (fraction > 1)
        fraction = 1;
    // The 6-point floor applies even when width itself is under 6.
    return std::max(width * fraction, 6.0);
}

namespace {
    struct HUDBar : Component {
        HUDBar(float value, float maximum)
            : value(value)
            , maximum(maximum)
        {
        }
        float value;
        float maximum;

        bool operator==(const HUDBar&) const = default;
        View body(Context&) const override
        {
            // The fill depends on the width the bar is given, which only the geometry reader
            // knows.
            return GeometryReader([value = value, maximum = maximum](const GeometryProxy& proxy) {
                       const double w = proxy.size.width;
                       const double fill = hudBarFillLength(value, maximum, w);
                       // Maps a level to its x position on the full track, so the gradient's stops
                       // line up with levels on the whole scale rather than the filled part: level
                       // 1 on a maximum of 1.5 in 240 points sits at 160.
                       auto stops = BoostStyle::fillStops(Color::primary(), maximum, fill, [w, maximum](float level) {
                           return w * double(level) / double(maximum);
                       });
                       return ZStack(
                           Alignment::leading(),
                           {
                               Capsule().fill(Color::primary().opacity(0.12)).frame(w, 6).id("track"),
                               Capsule()
                                   .fill(Paint::linear(
                                       Gradient {std::move(stops)}, UnitPoint::leading(), UnitPoint::trailing()))
                                   .frame(fill, 6)
                                   .id("fill"),
                           });
                   })
                .frame(Frame {.height = 6});
        }
    };

    struct HUDView : Component {
        explicit HUDView(HUDModel& model)
            : model(&model)
        {
        }
        // A pointer, so equality compares which model is shown, not its contents; the HUD owns the
        // model and keeps it alive.
        HUDModel* model;

        bool operator==(const HUDView&) const = default;
        View body(Context&) const override
        {
            const auto& image = model->image.get();
            const auto& value = model->value.get();
            const bool muted = model->muted.get();
            // An image wins over a symbol; with neither, the default speaker symbol is used.
            View icon = image ? View(Image(*image).resizable().frame(30, 30))
                              : View(SystemImage(model->symbol.get().value_or("speaker.wave.2.fill"))
                                         .font(Font::system(18, FontWeight::medium))
                                         .foregroundStyle(Color::secondary()));
            Children titleRow {
                // A long title takes the row up to the level text before it is cut.
                Text(model->title.get())
                    .font(Font::system(13, FontWeight::semibold))
                    .lineLimit(1)
                    .layoutPriority(1)
                    .id("title"),
                Spacer(),
            };
            View bar = EmptyView();
            if (value) {
                const float v = *value;
                // Example: 1.2 is orange, 1.6 is red, and 1.0005 stays secondary, as does any
                // level when muted.
                Color tint = muted ? Color::secondary()
                    : v > 1.5f     ? Color::red()
                    : v > 1.001f   ? Color::orange()
                                   : Color::secondary();
                titleRow.push_back(Text(muted ? L("Sessiz") : percentText(v))
                                       .font(Font::system(12).monospacedDigit())
                                       .foregroundStyle(tint)
                                       .contentTransition(ContentTransition::numericText)
                                       .fixedSize()
                                       .id("level"));
                // Muted draws an empty bar but keeps the maximum.
                bar = View(HUDBar(muted ? 0.0f : v, model->maximum.get())).id("bar");
            }
            Children column {HStack(std::move(titleRow)), std::move(bar)};
            // One rounded shape both backs and outlines the view, with the radius the panel is
            // given for its shadow.
            const Shape shape {Shape::Kind::roundedRectangle, VolumeHUD::cornerRadius};
            return HStack(
                       {.spacing = 12},
                       {
                           std::move(icon).frame(30, 30).id("icon"),
                           VStack({.alignment = HAlign::leading, .spacing = 6}, std::move(column)),
                       })
                .padding(Edges::horizontal, 16)
                .frame(VolumeHUD::width, VolumeHUD::height)
                .background(Paint::material(Material::regular), shape)
                .overlay(ShapeView(shape).strokeBorder(Color::white().opacity(0.08), 1))
                .withAnimation(Animation::spring(0.2, 0.85, 0), Tag(value));
        }
    };
}

VolumeHUD::VolumeHUD(platform::Platform& platform)
    : m_platform(platform)
    , m_model(std::make_unique<HUDModel>())
{
}

// Cancels a pending hide so it does not run after the HUD is gone.
VolumeHUD::~VolumeHUD()
{
    if (m_hideWork)
        m_hideWork->cancel();
}

VolumeHUD& VolumeHUD::shared()
{
    auto* hud = AppContext::instance<VolumeHUD>([](platform::Platform& p) { return std::make_shared<VolumeHUD>(p); });
    // Checked only in builds where assert is active.
    assert(hud && "VolumeHUD::shared needs an installed AppContext");
    return *hud;
}

void VolumeHUD::show(
    std::optional<Bitmap> image, std::optional<std::string> symbol, std::string title, std::optional<float> value,
    float maximum, bool muted)
{
    // The count after this call; the hide item compares it with the shared counter to tell whether
    // a later show came.
    const uint64_t shows = ++*m_shows;
    m_model->image.set(std::move(image));
    m_model->symbol.set(std::move(symbol));
    m_model->title.set(std::move(title));
    m_model->value.set(value);
    m_model->maximum.set(maximum);
    m_model->muted.set(muted);

    // Made once; later calls reuse the panel and its view, which follows the model.
    if (!m_panel) {
        m_panel = std::make_shared<Panel>(
            m_platform,
            PanelOptions {
                .contentSize = {width, height},
                .styleMask = WindowStyle::nonactivatingPanel,
                .level = platform::WindowLevel::status,
                .opaque = false,
                .hasShadow = true,
                .backgroundColor = Color::clear(),
                .ignoresMouseEvents = true,
                .collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::stationary
                    | CollectionBehavior::fullScreenAuxiliary,
            });
        m_panel->setContent(HUDView(*m_model));
        // The compositor shapes a window's shadow by its corner radius (a Mac
        // follows the content's alpha): give it the view's rounded shape.
        m_panel->setContentCornerRadius(cornerRadius);
    }
    position(*m_panel);

    // A panel that is hidden, or mid-fade, restarts from transparent; one that is fully up only
    // gets its new content.
    if (!m_panel->isVisible() || m_panel->alphaValue() < 1) {
        m_panel->setAlphaValue(0);
        m_panel->orderFrontRegardless();
        m_panel->fade(1, fadeInDuration);
    }

    // Only the latest show's timer may start a fade-out.
    if (m_hideWork)
        m_hideWork->cancel();
    // Weak captures let the panel and the counter go with the HUD while the item is still queued.
    std::weak_ptr<Panel> weakPanel = m_panel;
    std::weak_ptr<uint64_t> counter = m_shows;
    m_hideWork = base::WorkItem::make([weakPanel, shows, counter] {
        auto panel = weakPanel.lock();
        if (!panel)
            return;
        panel->fade(0, fadeOutDuration, [weakPanel, shows, counter] {
            // A show during the fade-out raised the panel again: it stays.
            auto p = weakPanel.lock();
            auto latest = counter.lock();
            // Both the unchanged count and a fully transparent panel are required; if the HUD or
            // the panel is gone, nothing is done.
            if (p && latest && *latest == shows && p->alphaValue() == 0)
                p->orderOut();
        });
    });
    m_platform.mainLoop.postAfter(base::seconds(hideDelay), m_hideWork);
}

void VolumeHUD::position(Panel& panel)
{
    auto screen = m_platform.screens.mainScreen();
    if (!screen)
        return;
    const auto visible = screen->visibleFrame;
    const auto frame = panel.frame();
    // Puts the panel's right edge 12 points inside the visible frame's maxX and its top 10 points
    // below maxY; with no main screen the panel keeps its old place.
    panel.setFrameOrigin({visible.maxX() - frame.width - 12, visible.maxY() - frame.height - 10});
}

} // namespace irvo
