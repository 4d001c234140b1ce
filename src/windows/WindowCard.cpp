#include "windows/WindowCard.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "appkit/WindowChrome.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "ui/Animation.h"
#include "ui/Canvas.h"
#include "ui/Views.h"
#include "windows/LiveWindowView.h"
#include "windows/WindowCatalog.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace irvo {

namespace windowcard_detail {
    constexpr double pictureRadius = 8;
    // The picture's shadow: black at 25 %, blurred 4 points, 2 points down.
    constexpr ui::chrome::ShadowStyle pictureShadow {.radius = 4, .offsetY = 2, .opacity = 0.25, .cornerRadius = 8};

    ui::View pictureStyle(ui::View picture)
    {
        return std::move(picture).clipShape(ui::RoundedRectangle(pictureRadius)).background(cardPictureShadow());
    }
}

using namespace windowcard_detail;

ui::View cardPictureShadow()
{
    return ui::Canvas([](ui::GraphicsContext& g, ui::Size s) {
               ui::chrome::drawShadow(
                   g.cairo(), ui::Rect(0, 0, s.width, s.height), pictureShadow, std::max(g.displayScale(), 1.0),
                   g.opacity());
           })
        .allowsHitTesting(false);
}

ui::View windowImageView(const WindowImage& image)
{
    auto pixels = image.pixels;
    const double aspect = image.size.width / std::max(image.size.height, 1.0);
    return ui::Canvas([pixels](ui::GraphicsContext& g, ui::Size s) {
               if (!pixels || pixels->pixelWidth <= 0 || pixels->pixelHeight <= 0)
                   return;
               cairo_t* cr = g.cairo();
               cairo_surface_t* surface = cairo_image_surface_create_for_data(
                   reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels->pixels.data())), CAIRO_FORMAT_ARGB32,
                   pixels->pixelWidth, pixels->pixelHeight, pixels->pixelWidth * 4);
               cairo_save(cr);
               cairo_scale(cr, s.width / pixels->pixelWidth, s.height / pixels->pixelHeight);
               cairo_set_source_surface(cr, surface, 0, 0);
               cairo_paint(cr);
               cairo_restore(cr);
               cairo_surface_destroy(surface);
           })
        .aspectRatio(aspect, ui::ContentMode::fit);
}

ui::View appIconView(const platform::AppIcon& icon)
{
    return ui::Canvas([icon](ui::GraphicsContext& g, ui::Size s) {
        ui::desktop::drawAppIcon(g.cairo(), ui::Rect(0, 0, s.width, s.height), icon);
    });
}

std::optional<double> WindowCard::pictureAspect() const
{
    if (thumbnail)
        return thumbnail->size.width / std::max(thumbnail->size.height, 1.0);
    return aspect.get();
}

WindowCard::Preview WindowCard::preview() const
{
    if (isLive && !window.isMinimized && pictureAspect())
        return Preview::live;
    return thumbnail ? Preview::thumbnail : Preview::icon;
}

ui::View WindowCard::body(ui::Context& cx) const
{
    using namespace ui;
    auto& platform = cx.env<platform::Platform>();
    auto& catalog = cx.env<WindowCatalog>();
    const platform::AppIcon icon = window.icon(platform.workspace);

    View picture;
    const Preview kind = preview();
    if (kind == Preview::live) {
        const double ratio = *pictureAspect();
        const Size inner {size.width - 20, size.height - 20 - 8 - 16};
        View still = thumbnail ? windowImageView(*thumbnail) : View(Color(0.5, 0.5, 0.5, 0.18));
        View live = LiveWindowView {
            .windowID = window.id,
            .placeholder = thumbnail,
            .maxDimension = std::max(size.width, size.height),
            .framesPerSecond = 10,
        }
                        .view(platform, catalog, inner);
        picture
            = pictureStyle(ZStack({std::move(still), std::move(live)}).aspectRatio(ratio, ContentMode::fit)).id("live");
    } else if (kind == Preview::thumbnail) {
        picture = pictureStyle(windowImageView(*thumbnail)).transition(Transition::opacity()).id("thumbnail");
    }
    View preview;
    if (kind == Preview::icon) {
        preview = appIconView(icon).frame(64, 64).opacity(window.isMinimized ? 0.6 : 1).id("icon");
    } else {
        preview = std::move(picture).overlay(
            appIconView(icon).frame(30, 30).offset(4, 6).id("badge"), Alignment::bottomTrailing());
    }

    std::vector<View> titleItems;
    if (window.isMinimized)
        titleItems.push_back(SystemImage("minus.circle.fill")
                                 .font(Font::system(10))
                                 .foregroundStyle(Paint(Color::secondary()))
                                 .id("minimized"));
    titleItems.push_back(Text(window.title.empty() ? window.appName : window.title)
                             .font(Font::system(12, FontWeight::medium))
                             .lineLimit(1)
                             .truncationMode(TruncationMode::middle)
                             .id("title"));

    View buttons;
    if (hovering.get() && (onMinimize || onClose)) {
        std::vector<View> items;
        if (onMinimize)
            items.push_back(View(CardButton("minus", L("Küçült"), onMinimize)));
        if (onClose)
            items.push_back(View(CardButton("xmark", L("Kapat"), onClose)));
        buttons = HStack({.spacing = 4}, std::move(items)).padding(6).transition(Transition::opacity()).id("buttons");
    }

    auto hover = hovering;
    auto aspectState = aspect;
    const uint32_t number = window.id;
    return VStack(
               {.spacing = 8},
               {
                   std::move(preview).frame(Frame {.maxWidth = infinity, .maxHeight = infinity}),
                   HStack({.spacing = 4}, std::move(titleItems)).frame(Frame {.height = 16}),
               })
        .padding(10)
        .frame(size.width, size.height)
        .background(RoundedRectangle(16).fill(
            isSelected ? Paint(Color::accent().opacity(0.28)) : Paint(Color::primary().opacity(0.0001))))
        .overlay(RoundedRectangle(16).strokeBorder(isSelected ? Color::accent().opacity(0.9) : Color::clear(), 2))
        .overlay(std::move(buttons), Alignment::topTrailing())
        .contentShape(RoundedRectangle(16))
        .onHover([hover](bool inside) { withAnimation(Animation::easeOut(0.12), [&] { hover.set(inside); }); })
        .onAppear([aspectState, &catalog, number] {
            if (aspectState.get())
                return;
            if (auto frame = catalog.frame(number); frame && frame->height > 0)
                aspectState.set(frame->width / frame->height);
        });
}

ui::View CardButton::body(ui::Context&) const
{
    using namespace ui;
    const bool alarm = hovering.get() && symbol == "xmark";
    auto hover = hovering;
    View circle = alarm ? View(Circle().fill(Color::red())) : View(Circle().fill(Paint::material(Material::regular)));
    View label = SystemImage(symbol)
                     .font(Font::system(10, FontWeight::bold))
                     .foregroundStyle(alarm ? Paint(Color::white()) : Paint(Color::primary()))
                     .frame(22, 22)
                     .background(std::move(circle))
                     .shadow(Color(0, 0, 0, 0.2), 2, 0, 1);
    return Button(std::move(label), action)
        .buttonStyle(ButtonStyle::plain)
        .help(help)
        .onHover([hover](bool inside) { hover.set(inside); })
        .id(symbol);
}

} // namespace irvo
