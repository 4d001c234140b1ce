#include "onboarding/OnboardingBackground.h"

#include "ui/BlurredSprite.h"
#include "ui/Canvas.h"
#include "ui/Views.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace irvo {

namespace onboarding_background_detail {

    // 2001-01-01T00:00:00Z in Unix seconds.
    constexpr double referenceEpoch = 978'307'200;
    constexpr double frameInterval = 1.0 / 30;

    ui::Color helloBase() { return ui::Color(0.09, 0.10, 0.14); }

} // namespace onboarding_background_detail

struct OnboardingBackground::Kept {
    ui::Bitmap group; // the glows alone, faded, small
    ui::Bitmap picture; // the glows on the plain colour, small
    ui::Bitmap half; // the same scaled up to half the window's pixels

    // Bitmaps of at least this size and of this scale, clear or not.
    static void fit(ui::Bitmap& b, int width, int height, double scale)
    {
        if (b && b.pixelWidth() >= width && b.pixelHeight() >= height && b.scale() == scale)
            return;
        b = ui::Bitmap::create(
            b ? std::max(width, b.pixelWidth()) : width, b ? std::max(height, b.pixelHeight()) : height, scale);
    }
};

double referenceSeconds(base::Date date)
{
    using namespace std::chrono;
    return duration<double>(date.time_since_epoch()).count() - onboarding_background_detail::referenceEpoch;
}

std::array<GlowBlob, 3> OnboardingBackground::blobs(double w, double h, double seconds)
{
    const double t = seconds * 0.28;
    return {
        GlowBlob {
            ui::Color(0.35, 0.55, 1.0),
            0.62 * w,
            {w * (0.22 + 0.10 * std::sin(t)), h * (1.02 + 0.03 * std::cos(1.4 * t))}},
        GlowBlob {
            ui::Color(0.62, 0.42, 1.0),
            0.58 * w,
            {w * (0.52 + 0.12 * std::sin(0.8 * t + 2)), h * (1.06 + 0.03 * std::sin(1.1 * t))}},
        GlowBlob {
            ui::Color(1.0, 0.45, 0.68),
            0.55 * w,
            {w * (0.80 + 0.10 * std::cos(0.9 * t + 1)), h * (1.02 + 0.04 * std::cos(1.2 * t + 1))}},
    };
}

ui::Color OnboardingBackground::baseColor(bool dark) { return dark ? ui::Color(0.09, 0.09, 0.10) : ui::Color::white(); }

void OnboardingBackground::drawFrame(ui::GraphicsContext& g, ui::Size size, bool dark, double seconds, Kept* kept)
{
    using namespace ui;
    Path all;
    all.addRect({0, 0, size.width, size.height});
    const Color base = baseColor(dark);
    const double opacity = dark ? 0.3 : 0.2;
    // The glows rise from the lower edge and fade out upwards: the group is
    // masked from clear at the top through 0.6 to full at the bottom, which
    // is taking away 1, 0.4 and 0 of it.
    const Paint fade = Paint::linear(
        Gradient {{{Color::black(), 0}, {Color(0, 0, 0, 0.4), 0.5}, {Color::clear(), 1}}}, UnitPoint::top(),
        UnitPoint::bottom());
    const auto glows = blobs(size.width, size.height, seconds);
    // The glows are blurred over tens of points and the fade is a gradient:
    // nothing in the group has an edge, so a sixteenth of the pixels does.
    constexpr double resolution = 0.25;
    std::array<BlurredSprite, 3> sprites;
    // The group only needs the part of the window the glows reach.
    double top = size.height;
    for (size_t i = 0; i < glows.size(); ++i) {
        const GlowBlob& blob = glows[i];
        sprites[i] = BlurredSprite::ellipse(
            {blob.size, blob.size * 0.62}, blob.color.opacity(opacity), blob.size * 0.22,
            g.displayScale() * resolution);
        top = std::min(top, blob.centre.y - blob.size * 0.31 - sprites[i].padding());
    }
    top = std::clamp(std::floor(top), 0.0, size.height);
    auto drawGroup = [&](GraphicsContext& group) {
        for (size_t i = 0; i < glows.size(); ++i)
            sprites[i].draw(group, glows[i].centre);
        group.setBlendMode(BlendMode::destinationOut);
        group.fill(all, fade);
    };

    cairo_t* cr = g.cairo();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = g.displayScale();
    // The reach in device pixels.
    double x0 = 0, y0 = top, x1 = size.width, y1 = size.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const int w = int(std::ceil((x1 - x0) * resolution)) + 2, h = int(std::ceil((y1 - y0) * resolution)) + 2;
    if (g.opacity() < 1 || m.xy != 0 || m.yx != 0 || m.xx != scale || m.yy != scale || x0 != std::round(x0)
        || y0 != std::round(y0) || w > 8192 || h > 8192) {
        // Faded, turned, resized or between pixels (never so in the window):
        // the group laid on the colour where it stands.
        g.fill(all, base);
        Path reach;
        reach.addRect({0, top, size.width, size.height - top});
        g.clip(reach);
        g.drawLayer(drawGroup, resolution);
        return;
    }
    if (w <= 2 || h <= 2) {
        g.fill(all, base);
        return;
    }
    Kept own;
    Kept& small = kept ? *kept : own;
    const double fine = scale * resolution;
    Kept::fit(small.group, w, h, fine);
    Kept::fit(small.picture, w, h, fine);
    Kept::fit(small.half, 2 * w, 2 * h, scale / 2);
    {
        // Points to the small pixels, whose top left is the reach's.
        cairo_matrix_t toSmall;
        cairo_matrix_init_scale(&toSmall, resolution, resolution);
        cairo_matrix_translate(&toSmall, -x0, -y0);
        cairo_matrix_multiply(&toSmall, &m, &toSmall);
        cairo_t* gc = cairo_create(small.group.surface());
        cairo_set_operator(gc, CAIRO_OPERATOR_CLEAR);
        cairo_paint(gc);
        cairo_set_operator(gc, CAIRO_OPERATOR_OVER);
        cairo_set_matrix(gc, &toSmall);
        GraphicsContext group(gc, g.colorScheme(), fine);
        drawGroup(group);
        cairo_destroy(gc);
    }
    // The rows the faded glows leave untouched at the top are the plain
    // colour, and so is what scaling them up gives.
    int clearRows = 0;
    {
        cairo_surface_flush(small.group.surface());
        const unsigned char* data = cairo_image_surface_get_data(small.group.surface());
        const int stride = cairo_image_surface_get_stride(small.group.surface());
        for (; clearRows < h; ++clearRows) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(clearRows) * size_t(stride));
            if (std::any_of(row, row + w, [](uint32_t pixel) { return pixel != 0; }))
                break;
        }
    }
    // Scaled up to half the pixels, a row blends the two small rows nearest
    // to it, so the glows show from a row and a half above the first small
    // row with any (a row more keeps clear of rounding); above lies the
    // colour alone.
    const int plainHalfRows = std::max(0, 2 * clearRows - 2);
    const int plainRows = std::min(2 * plainHalfRows, int(y1 - y0));
    {
        double left = 0, bottom = y0 + plainRows;
        cairo_device_to_user(cr, &left, &bottom);
        Path above;
        above.addRect({0, 0, size.width, bottom});
        g.fill(above, base);
    }
    {
        cairo_t* pc = cairo_create(small.picture.surface());
        cairo_set_source_rgba(pc, base.r, base.g, base.b, base.a);
        cairo_paint(pc);
        cairo_set_source_surface(pc, small.group.surface(), 0, 0);
        cairo_paint(pc);
        cairo_destroy(pc);
    }
    // Where the glows show, the small picture, opaque, replaces the window's
    // pixels as it is scaled up: the same picture as laying the glows on the
    // colour at full size, for a fraction of the work. It is scaled up
    // smoothly to half the pixels, and from there each pixel is doubled: so
    // smooth a picture has nothing a doubled pixel could show.
    auto upscale = [](cairo_t* to, cairo_surface_t* from, double factor, cairo_filter_t filter, double fromRow,
                      double width, double height) {
        cairo_rectangle(to, 0, fromRow, width, height - fromRow);
        cairo_clip(to);
        cairo_scale(to, factor, factor);
        cairo_set_source_surface(to, from, 0, 0);
        // The edge pixels stand for what lies beyond them: no clear seeps in.
        cairo_pattern_set_extend(cairo_get_source(to), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(to), filter);
        cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
        cairo_paint(to);
    };
    {
        cairo_t* hc = cairo_create(small.half.surface());
        upscale(hc, small.picture.surface(), 2, CAIRO_FILTER_BILINEAR, plainHalfRows, 2 * w, 2 * h);
        cairo_destroy(hc);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, x0, y0);
    upscale(cr, small.half.surface(), 2, CAIRO_FILTER_NEAREST, plainRows, x1 - x0, y1 - y0);
    cairo_restore(cr);
}

ui::View OnboardingBackground::body(ui::Context& cx) const
{
    using namespace ui;
    const bool isDark = dark || cx.colorScheme() == ColorScheme::dark;
    // The pixels live as long as this build of the view.
    auto kept = std::make_shared<Kept>();
    return TimelineView(
        TimelineSchedule::animation(onboarding_background_detail::frameInterval),
        [isDark, kept](const TimelineContext& time) -> View {
            const double seconds = referenceSeconds(time.date);
            return Canvas([isDark, seconds, kept](GraphicsContext& g, Size size) {
                drawFrame(g, size, isDark, seconds, kept.get());
            });
        });
}

std::array<HelloBackground::Cloud, 3> HelloBackground::clouds(double w, double h, double seconds)
{
    const double t = seconds * 0.25;
    return {
        Cloud {ui::Color(0.55, 0.66, 0.86), {0.9 * w, 0.55 * h}, {w * (0.25 + 0.05 * std::sin(t)), 0.12 * h}},
        Cloud {ui::Color(0.93, 0.62, 0.38), {0.8 * w, 0.5 * h}, {w * (0.78 + 0.05 * std::cos(0.8 * t)), 0.18 * h}},
        Cloud {ui::Color(0.78, 0.18, 0.32), {1.2 * w, 0.42 * h}, {w * (0.50 + 0.06 * std::sin(0.7 * t + 1)), 0.48 * h}},
    };
}

ui::View HelloBackground::body(ui::Context&) const
{
    using namespace ui;
    using onboarding_background_detail::helloBase;
    return TimelineView(
        TimelineSchedule::animation(onboarding_background_detail::frameInterval),
        [](const TimelineContext& time) -> View {
            const double seconds = referenceSeconds(time.date);
            return Canvas([seconds](GraphicsContext& g, Size size) {
                Path all;
                all.addRect({0, 0, size.width, size.height});
                g.fill(all, helloBase());
                // The three clouds are blurred together; each is blurred once
                // here, which looks the same for shapes that barely overlap in
                // their cores.
                for (const Cloud& cloud : clouds(size.width, size.height, seconds))
                    BlurredSprite::ellipse(cloud.size, cloud.color, 90, g.displayScale()).draw(g, cloud.centre);
                g.fill(
                    all,
                    Paint::linear(
                        Gradient {{{helloBase().opacity(0), 0}, {helloBase(), 1}}}, UnitPoint::center(),
                        UnitPoint::bottom()));
            });
        });
}

} // namespace irvo
