/*
 * Builds the views of a window card: the picture (a live view over a still thumbnail, the
 * thumbnail alone, or the app's icon), the title row, the selection frame and the hover buttons.
 * Still pictures are drawn by a canvas. When its transform is the plain display scale, it copies a
 * bitmap already scaled and rounded to the exact device pixels, kept in a process-wide LRU cache.
 * Under any other transform it resamples the captured pixels through a rounded clip on every draw.
 * A card's aspect ratio comes from its thumbnail or, failing that, from the window frame the
 * catalog reports when the card appears.
 */
#include "windows/WindowCard.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "appkit/WindowChrome.h"
#include "base/LruCache.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "ui/Animation.h"
#include "ui/BitmapPixels.h"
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
    // Used for the corners of both still and live pictures.
    constexpr double pictureRadius = 8;
    // The picture's shadow: black at 25 %, blurred 4 points, 2 points down.
    constexpr ui::chrome::ShadowStyle pictureShadow {.radius = 4, .offsetY = 2, .opacity = 0.25, .cornerRadius = 8};

    // A card's picture: rounded by itself (see windowImageView), over its shadow.
    ui::View pictureStyle(ui::View picture) { return std::move(picture).background(cardPictureShadow()); }

    // Window pictures scaled and rounded for the device pixels they show in,
    // by source pixels, size and corner: a panel of cards, drawn again as it
    // opens, copies each one instead of resampling it through a rounded
    // clip. An entry keeps its source weakly, so pixels freed and their
    // address reused are never taken for the old ones.
    struct Fitted {
        std::weak_ptr<const platform::CapturedImage> source;
        ui::Bitmap picture;
    };
    using FittedKey = std::tuple<const void*, int, int, int>;
    struct FittedPictures {
        // Bounded to 64 entries and 16 MiB (16 << 20 bytes) of pixels, each entry weighed by its
        // bitmap's bytes.
        base::LruCache<FittedKey, Fitted> entries {
            64, size_t(16) << 20, [](const Fitted& f) { return ui::pixelBytes(f.picture); }};
        // Lets a shared sweep drop the entries not used since the mark it passes. The lambda
        // captures this, so the registration lives and dies with the cache it sweeps.
        base::CacheSweepRegistration sweep {
            [this](uint64_t usedBefore) { return entries.dropUnusedBefore(usedBefore); }};
    };
    FittedPictures& fittedPictures()
    {
        // Built on first use and shared by every card of every panel.
        static FittedPictures cache;
        return cache;
    }

    // Wraps the captured pixels as a cairo ARGB32 surface without copying them, with a stride of
    // four bytes per pixel. The image must outlive the surface, which both callers destroy right
    // after painting. The const_cast only satisfies cairo's signature, since the surface is used
    // as a source.
    cairo_surface_t* surfaceOf(const platform::CapturedImage& image)
    {
        return cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
            image.pixelWidth, image.pixelHeight, image.pixelWidth * 4);
    }

    // `image` scaled into `size` (points), its corners rounded by `radius`.
    void paintScaled(cairo_t* cr, const platform::CapturedImage& image, ui::Size size, double radius)
    {
        cairo_save(cr);
        // The clip is set before scaling, so `radius` is in points.
        if (radius > 0) {
            ui::chrome::roundedRect(cr, ui::Rect(0, 0, size.width, size.height), radius);
            cairo_clip(cr);
        }
        cairo_surface_t* surface = surfaceOf(image);
        // Maps pixels onto points: a 1600 × 1000 capture in a 200 × 125 point frame scales by
        // 0.125 on each axis.
        cairo_scale(cr, size.width / image.pixelWidth, size.height / image.pixelHeight);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        // Destroying after the restore only drops this reference; the pattern set as the source
        // released its own reference at the restore.
        cairo_surface_destroy(surface);
    }

    // `image` scaled to fill a bitmap of w × h pixels, its corners cut round
    // by `radius` pixels: copied through a bilinear filter where it shrinks by
    // less than half (a thumbnail into its card), then only the four corners
    // cleared, so that no pixel goes through a clip.
    void fill(cairo_t* cr, const platform::CapturedImage& image, int w, int h, double radius)
    {
        cairo_surface_t* surface = surfaceOf(image);
        const double sx = double(w) / image.pixelWidth, sy = double(h) / image.pixelHeight;
        cairo_save(cr);
        cairo_scale(cr, sx, sy);
        // SOURCE replaces the new bitmap's pixels, alpha included, instead of blending over them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface, 0, 0);
        // PAD repeats the edge pixels past the image, so filtering at the borders does not fade
        // the outermost row and column toward transparent.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        // Bilinear when both axes keep at least half their pixels; the GOOD filter for stronger
        // shrinks.
        cairo_pattern_set_filter(
            cairo_get_source(cr), std::min(sx, sy) >= 0.5 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
        if (radius <= 0)
            return;
        // The radius is capped at half the shorter side: radius 16 in a 20 × 30 bitmap becomes 10,
        // so each corner square is then ceil(10) = 10 pixels wide.
        const double r = std::min({radius, w / 2.0, h / 2.0});
        const int corner = int(std::ceil(r));
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // Within each corner square, the full rectangle and the rounded one are filled together
        // under even-odd, so only the region outside the rounded edge is cleared. The middle of
        // the bitmap is never touched.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (const auto& [x, y] : {std::pair {0, 0}, {w - corner, 0}, {0, h - corner}, {w - corner, h - corner}}) {
            cairo_save(cr);
            cairo_rectangle(cr, x, y, corner, corner);
            cairo_clip(cr);
            cairo_rectangle(cr, 0, 0, w, h);
            ui::chrome::roundedRect(cr, ui::Rect(0, 0, w, h), r);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_restore(cr);
    }

    const ui::Bitmap& fitted(const std::shared_ptr<const platform::CapturedImage>& image, int w, int h, double radius)
    {
        auto& cache = fittedPictures().entries;
        // Keyed by the pixels' address, the bitmap size and the radius in quarter pixels: 8 points
        // at display scale 2 gives 16 pixels and a key of 64. A hit also needs the weak source to
        // still lock to the same image, so an address reused by newer pixels misses.
        const FittedKey key {image.get(), w, h, int(std::lround(radius * 4))};
        if (Fitted* kept = cache.find(key); kept && kept->source.lock() == image)
            return kept->picture;
        // One bitmap pixel per device pixel.
        ui::Bitmap picture = ui::Bitmap::create(w, h, 1);
        cairo_t* cr = cairo_create(picture.surface());
        fill(cr, *image, w, h, radius);
        cairo_destroy(cr);
        // Flushed so that the pixels drawn through cairo are complete before the bitmap is handed
        // out as a source.
        cairo_surface_flush(picture.surface());
        // Null when the cache refuses the entry, as it does for one bitmap heavier than the whole
        // byte bound.
        if (Fitted* kept = cache.insert(key, Fitted {image, picture}))
            return kept->picture;
        // Over the bound alone: drawn this once and not kept.
        static ui::Bitmap unkept;
        // The returned reference holds these pixels until the next refused bitmap replaces them.
        unkept = std::move(picture);
        return unkept;
    }
}

using namespace windowcard_detail;

ui::View cardPictureShadow()
{
    // The display scale is taken as at least 1, and the context's opacity is passed on to the
    // shadow.
    return ui::Canvas([](ui::GraphicsContext& g, ui::Size s) {
               ui::chrome::drawShadow(
                   g.cairo(), ui::Rect(0, 0, s.width, s.height), pictureShadow, std::max(g.displayScale(), 1.0),
                   g.opacity());
           })
        .allowsHitTesting(false);
}

ui::View windowImageView(const WindowImage& image, double cornerRadius)
{
    // The lambda keeps its own share of the pixels, so they stay alive as long as the view does.
    auto pixels = image.pixels;
    // Height floored at 1 so that an empty size does not divide by zero.
    const double aspect = image.size.width / std::max(image.size.height, 1.0);
    return ui::Canvas([pixels, cornerRadius](ui::GraphicsContext& g, ui::Size s) {
               if (!pixels || pixels->pixelWidth <= 0 || pixels->pixelHeight <= 0 || s.width <= 0 || s.height <= 0)
                   return;
               cairo_t* cr = g.cairo();
               cairo_matrix_t m;
               cairo_get_matrix(cr, &m);
               const double scale = g.displayScale();
               const int w = int(std::lround(s.width * scale)), h = int(std::lround(s.height * scale));
               // The fast copy needs a transform that is the display scale alone, with no
               // rotation, skew or extra scaling, and a bitmap of 1 to 4096 pixels a side. A card
               // picture of 180 × 126 points at scale 2 asks for 360 × 252.
               if (m.xy != 0 || m.yx != 0 || std::abs(m.xx - scale) > 1e-9 || std::abs(m.yy - scale) > 1e-9 || w < 1
                   || h < 1 || w > 4096 || h > 4096) {
                   // Turned or resized (an animation): resampled as it goes.
                   paintScaled(cr, *pixels, s, cornerRadius);
                   return;
               }
               // At the nearest whole device pixel, copied as it is.
               double x = 0, y = 0;
               // The view's origin in device space, rounded below so that the bitmap's pixels land
               // on whole device pixels.
               cairo_user_to_device(cr, &x, &y);
               const ui::Bitmap& picture = fitted(pixels, w, h, cornerRadius * scale);
               cairo_save(cr);
               // Identity, so the bitmap is painted one pixel per device pixel with no further
               // resampling.
               cairo_identity_matrix(cr);
               cairo_set_source_surface(cr, picture.surface(), std::round(x), std::round(y));
               // The context's opacity is applied at paint time, since the cached bitmap is shared
               // at full opacity.
               if (g.opacity() < 1)
                   cairo_paint_with_alpha(cr, g.opacity());
               else
                   cairo_paint(cr);
               cairo_restore(cr);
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
    // A thumbnail's own size decides first. The aspect state, filled from the window frame when
    // the card appears, is used only without a thumbnail.
    if (thumbnail)
        return thumbnail->size.width / std::max(thumbnail->size.height, 1.0);
    return aspect.get();
}

WindowCard::Preview WindowCard::preview() const
{
    // Live also needs a known aspect ratio, since the live picture is fitted to it; a minimized
    // window never goes live.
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
        // The live view's space is the card less 10 points of padding on each side, the 8-point
        // spacing and the 16-point title row, so 200 × 170 gives 180 × 126.
        const Size inner {size.width - 20, size.height - 20 - 8 - 16};
        // The still stays underneath the live view, so something shows before live frames arrive:
        // the thumbnail, or a faint grey rounded rectangle when there is none.
        View still = thumbnail ? windowImageView(*thumbnail, pictureRadius)
                               : View(RoundedRectangle(pictureRadius).fill(Color(0.5, 0.5, 0.5, 0.18)));
        View live = LiveWindowView {
            .windowID = window.id,
            .placeholder = thumbnail,
            .maxDimension = std::max(size.width, size.height),
            .framesPerSecond = 10,
        }
                        .view(platform, catalog, inner);
        // The live layer is clipped to the same rounded rectangle as the still, and the stack is
        // fitted to the ratio.
        picture = pictureStyle(ZStack({std::move(still), std::move(live).clipShape(RoundedRectangle(pictureRadius))})
                                   .aspectRatio(ratio, ContentMode::fit))
                      .id("live");
    } else if (kind == Preview::thumbnail) {
        picture = pictureStyle(windowImageView(*thumbnail, pictureRadius))
                      .transition(Transition::opacity())
                      .id("thumbnail");
    }
    View preview;
    if (kind == Preview::icon) {
        // The icon shown alone is dimmed to 60 % for a minimized window.
        preview = appIconView(icon).frame(64, 64).opacity(window.isMinimized ? 0.6 : 1).id("icon");
    } else {
        // With a picture, a 30-point app badge sits at its bottom-trailing corner.
        preview = std::move(picture).overlay(
            appIconView(icon).frame(30, 30).offset(4, 6).id("badge"), Alignment::bottomTrailing());
    }

    std::vector<View> titleItems;
    if (window.isMinimized)
        titleItems.push_back(SystemImage("minus.circle.fill")
                                 .font(Font::system(10))
                                 .foregroundStyle(Paint(Color::secondary()))
                                 .id("minimized"));
    // An untitled window shows its app's name instead.
    titleItems.push_back(Text(window.title.empty() ? window.appName : window.title)
                             .font(Font::system(12, FontWeight::medium))
                             .lineLimit(1)
                             .truncationMode(TruncationMode::middle)
                             .id("title"));

    View buttons;
    // Buttons appear only under the pointer and only when a handler is set; options() gives a
    // minimized window no minimize handler.
    if (hovering.get() && (onMinimize || onClose)) {
        std::vector<View> items;
        if (onMinimize)
            items.push_back(View(CardButton("minus", L("Küçült"), onMinimize)));
        if (onClose)
            items.push_back(View(CardButton("xmark", L("Kapat"), onClose)));
        // Padded 6 points into the card's top-trailing corner, fading in and out.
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
            // Fetched once: a later appearance keeps the first ratio, and a frame with zero height
            // leaves it unset.
            if (aspectState.get())
                return;
            if (auto frame = catalog.frame(number); frame && frame->height > 0)
                aspectState.set(frame->width / frame->height);
        });
}

ui::View CardButton::body(ui::Context&) const
{
    using namespace ui;
    // Only the close symbol turns white on red under the pointer.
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
