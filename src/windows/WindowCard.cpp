#include "windows/WindowCard.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "ui/Animation.h"
#include "ui/Canvas.h"
#include "ui/Views.h"
#include "windows/LiveWindowView.h"
#include "windows/WindowCatalog.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace irvo {

namespace windowcard_detail {
    constexpr double pictureRadius = 8;
    constexpr double shadowBlur = 4;
    constexpr double shadowDrop = 2;
    constexpr double shadowAlpha = 0.25;
    // How far the blur reaches past the shape, as the kit pads its shadows.
    constexpr double shadowReach = 10;

    // A rounded rectangle just big enough that its middle row and column are
    // untouched by the corners and the blur, blurred once: stretching those
    // rows draws the shadow of any larger rectangle exactly.
    struct ShadowTile {
        cairo_surface_t* surface = nullptr;
        int corner = 0; // pixels of each slice at the tile's edges
        int side = 0;
    };

    std::atomic<uint64_t> tilesMade {0};

    // Three box passes over the alpha channel, as the kit blurs.
    void blurAlpha(std::vector<float>& a, int side, int radius)
    {
        std::vector<float> line(static_cast<size_t>(side));
        const float width = float(2 * radius + 1);
        for (int pass = 0; pass < 3; ++pass)
            for (int axis = 0; axis < 2; ++axis)
                for (int k = 0; k < side; ++k) {
                    auto at = [&](int i) -> float& {
                        return axis == 0 ? a[size_t(k) * size_t(side) + size_t(i)]
                                         : a[size_t(i) * size_t(side) + size_t(k)];
                    };
                    for (int i = 0; i < side; ++i) {
                        float sum = 0;
                        for (int j = i - radius; j <= i + radius; ++j)
                            sum += (j >= 0 && j < side) ? at(j) : 0.f;
                        line[size_t(i)] = sum / width;
                    }
                    for (int i = 0; i < side; ++i)
                        at(i) = line[size_t(i)];
                }
    }

    ShadowTile makeTile(double scale)
    {
        const int reach = int(std::ceil(shadowReach * scale));
        const int radius = int(std::ceil(pictureRadius * scale));
        ShadowTile tile;
        tile.corner = reach + radius + reach;
        tile.side = 2 * tile.corner + 1;
        cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, tile.side, tile.side);
        cairo_t* cr = cairo_create(shape);
        const double extent = tile.side - 2 * reach;
        const double r = pictureRadius * scale;
        cairo_new_sub_path(cr);
        cairo_arc(cr, reach + extent - r, reach + r, r, -M_PI / 2, 0);
        cairo_arc(cr, reach + extent - r, reach + extent - r, r, 0, M_PI / 2);
        cairo_arc(cr, reach + r, reach + extent - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, reach + r, reach + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(shape);
        std::vector<float> alpha(size_t(tile.side) * size_t(tile.side));
        const int shapeStride = cairo_image_surface_get_stride(shape);
        const unsigned char* from = cairo_image_surface_get_data(shape);
        for (int y = 0; y < tile.side; ++y)
            for (int x = 0; x < tile.side; ++x)
                alpha[size_t(y) * size_t(tile.side) + size_t(x)] = from[y * shapeStride + x] / 255.f;
        cairo_surface_destroy(shape);
        blurAlpha(alpha, tile.side, std::max(1, int(std::lround(shadowBlur * scale / 2))));

        tile.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.side, tile.side);
        const int stride = cairo_image_surface_get_stride(tile.surface);
        unsigned char* to = cairo_image_surface_get_data(tile.surface);
        for (int y = 0; y < tile.side; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(to + y * stride);
            for (int x = 0; x < tile.side; ++x) {
                const float a = alpha[size_t(y) * size_t(tile.side) + size_t(x)] * float(shadowAlpha);
                row[x] = uint32_t(std::clamp(std::lround(a * 255.f), 0l, 255l)) << 24; // black, premultiplied
            }
        }
        cairo_surface_mark_dirty(tile.surface);
        ++tilesMade;
        return tile;
    }

    // One tile per display scale, kept for the process: a few kilobytes each.
    const ShadowTile& tileFor(double scale)
    {
        static std::mutex lock;
        // Never destroyed: the tiles' surfaces stay with the process.
        static auto& tiles = *new std::map<int, ShadowTile>;
        const std::lock_guard guard(lock);
        auto& tile = tiles[int(std::lround(scale * 4))];
        if (!tile.surface)
            tile = makeTile(scale);
        return tile;
    }

    // Pastes `tile` so that its shape covers `shape` (points): corners as they
    // are, edges and middle stretched.
    void drawShadow(ui::GraphicsContext& g, ui::Rect shape)
    {
        const double scale = std::max(g.displayScale(), 1.0);
        const ShadowTile& tile = tileFor(scale);
        const double reach = std::ceil(shadowReach * scale) / scale;
        const double corner = tile.corner / scale;
        const ui::Rect outer(shape.x - reach, shape.y - reach, shape.width + 2 * reach, shape.height + 2 * reach);
        // Smaller than the tile's corners: the whole tile, squeezed.
        const bool squeeze = outer.width < 2 * corner || outer.height < 2 * corner;
        const double xs[] = {outer.x, outer.x + corner, outer.maxX() - corner, outer.maxX()};
        const double ys[] = {outer.y, outer.y + corner, outer.maxY() - corner, outer.maxY()};
        const double us[] = {0, double(tile.corner), double(tile.corner + 1), double(tile.side)};
        cairo_t* cr = g.cairo();
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.surface);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        // On whole device pixels at the tile's scale, each slice is its tile
        // pixels as they are or one row or column of them repeated: taken
        // without filtering, and the middle, all one shade, as a plain fill.
        bool whole = !squeeze;
        for (double x : {outer.x, outer.maxX()})
            for (double y : {outer.y, outer.maxY()}) {
                double dx = x, dy = y;
                cairo_user_to_device(cr, &dx, &dy);
                whole = whole && dx == std::round(dx) && dy == std::round(dy);
            }
        cairo_matrix_t device;
        cairo_get_matrix(cr, &device);
        whole = whole && device.xy == 0 && device.yx == 0 && std::abs(device.xx - scale) < 1e-9
            && std::abs(device.yy - scale) < 1e-9;
        cairo_pattern_set_filter(pattern, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        const auto paste = [&](ui::Rect into, double u0, double v0, double u1, double v1) {
            if (into.width <= 0 || into.height <= 0)
                return;
            cairo_save(cr);
            if (whole && u1 - u0 == 1 && v1 - v0 == 1) {
                const auto* middle = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(tile.surface)
                    + size_t(v0) * size_t(cairo_image_surface_get_stride(tile.surface)));
                cairo_set_source_rgba(cr, 0, 0, 0, (middle[size_t(u0)] >> 24) / 255.0 * g.opacity());
                cairo_rectangle(cr, into.x, into.y, into.width, into.height);
                cairo_fill(cr);
                cairo_restore(cr);
                return;
            }
            cairo_matrix_t m;
            cairo_matrix_init_translate(&m, u0, v0);
            cairo_matrix_scale(&m, (u1 - u0) / into.width, (v1 - v0) / into.height);
            cairo_matrix_translate(&m, -into.x, -into.y);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, into.x, into.y, into.width, into.height);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, g.opacity());
            cairo_restore(cr);
        };
        if (squeeze) {
            paste(outer, 0, 0, tile.side, tile.side);
        } else {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    paste(
                        ui::Rect(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]), us[column],
                        us[row], us[column + 1], us[row + 1]);
        }
        cairo_pattern_destroy(pattern);
    }

    ui::View pictureStyle(ui::View picture)
    {
        return std::move(picture).clipShape(ui::RoundedRectangle(pictureRadius)).background(cardPictureShadow());
    }
}

using namespace windowcard_detail;

ui::View cardPictureShadow()
{
    return ui::Canvas(
               [](ui::GraphicsContext& g, ui::Size s) { drawShadow(g, ui::Rect(0, shadowDrop, s.width, s.height)); })
        .allowsHitTesting(false);
}

uint64_t cardShadowTilesMade() { return tilesMade.load(); }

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
