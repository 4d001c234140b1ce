/*
 * Implements Bitmap as a shared handle to a cairo image surface, traces Paths into cairo, runs a
 * three-pass box blur in place on ARGB images, and provides GraphicsContext, which draws on a
 * cairo context. GraphicsContext resolves every paint against its colour scheme, tint and opacity
 * in setSource; fill, stroke and text then trace and paint. A material fill first offers itself to
 * the backdrop. Layers are drawn by layerPicture into an offscreen image in device pixels,
 * filtered (blur, alpha threshold) by what the body requested, and pasted back by paintLayer. The
 * blur keeps scratch memory per thread, which a cache sweep may release.
 */
#include "ui/Canvas.h"

#include "base/CacheSweep.h"
#include "ui/Backdrop.h"
#include "ui/Node.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace irvo::ui {

// ---- Bitmap ---------------------------------------------------------------------

Bitmap::Bitmap(cairo_surface_t* surface, double scale)
    : m_scale(scale)
{
    // The Bitmap takes its own reference, so callers that created the surface still release
    // theirs, as create and loadPNG do. A null surface gives an empty bitmap.
    if (surface)
        m_surface = std::shared_ptr<cairo_surface_t>(cairo_surface_reference(surface), cairo_surface_destroy);
}

Bitmap Bitmap::create(int w, int h, double scale)
{
    // Sizes below 1 become 1, so a zero or negative request still gives a 1 × 1 surface, and
    // pixelWidth reports 1.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    Bitmap b(s, scale);
    cairo_surface_destroy(s);
    return b;
}

Bitmap Bitmap::loadPNG(const std::filesystem::path& path, double scale)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns an error surface rather than null. It is released and an empty
    // bitmap is returned.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    Bitmap b(s, scale);
    cairo_surface_destroy(s);
    return b;
}

bool Bitmap::isUniquelyHeld() const
{
    // A surface counts as unique only when no other Bitmap shares the pointer and cairo holds no
    // other reference either, such as a context or pattern made on it.
    return m_surface && m_surface.use_count() == 1 && cairo_surface_get_reference_count(m_surface.get()) == 1;
}

int Bitmap::pixelWidth() const { return m_surface ? cairo_image_surface_get_width(m_surface.get()) : 0; }
int Bitmap::pixelHeight() const { return m_surface ? cairo_image_surface_get_height(m_surface.get()) : 0; }

Color Bitmap::pixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return Color::clear();
    // The flush makes pending drawing visible in memory before the read.
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    int stride = cairo_image_surface_get_stride(m_surface.get());
    // ARGB32 stores each pixel as one native 32-bit word with alpha in the top byte. The colour is
    // premultiplied, so each channel is divided by alpha. For example, alpha 128 and red 64 give a
    // ≈ 0.502 and r ≈ 0.251 / 0.502 = 0.5.
    uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    double a = ((px >> 24) & 255) / 255.0;
    // A fully transparent pixel has no colour to recover, and dividing by zero is avoided.
    if (a == 0)
        return Color(0, 0, 0, 0);
    return Color(((px >> 16) & 255) / 255.0 / a, ((px >> 8) & 255) / 255.0 / a, (px & 255) / 255.0 / a, a);
}

bool Bitmap::writePNG(const std::filesystem::path& path) const
{
    if (!m_surface)
        return false;
    // create_directories throws on failure, since no error_code is passed.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    return cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- Paths and blur -------------------------------------------------------------

void tracePath(cairo_t* cr, const Path& path)
{
    // new_path discards any earlier path. A quad reads cairo's current point, so it must follow a
    // move or another segment.
    cairo_new_path(cr);
    const auto& pts = path.points();
    size_t i = 0;
    // `i` walks the points in step with the ops. A move or line uses one point, a quad two, a
    // cubic three, and a close none.
    for (auto op : path.ops()) {
        switch (op) {
        case Path::Op::move:
            cairo_move_to(cr, pts[i].x, pts[i].y);
            ++i;
            break;
        case Path::Op::line:
            cairo_line_to(cr, pts[i].x, pts[i].y);
            ++i;
            break;
        case Path::Op::quad: {
            double x0 = 0, y0 = 0;
            cairo_get_current_point(cr, &x0, &y0);
            Point c = pts[i], to = pts[i + 1];
            // The quadratic becomes the equivalent cubic, whose control points lie two thirds of
            // the way from each end toward the quad's control point. From (0, 0) with control (3,
            // 0) to (3, 3), the cubic's controls are (2, 0) and (3, 1).
            cairo_curve_to(
                cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), to.x + 2.0 / 3 * (c.x - to.x),
                to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
            i += 2;
            break;
        }
        case Path::Op::cubic:
            cairo_curve_to(cr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
            i += 3;
            break;
        case Path::Op::close:
            cairo_close_path(cr);
            break;
        }
    }
}

namespace canvas_blur_detail {

    // floor(sum / width) for window sums of at most 255 × width, in float:
    // half a step above the sum keeps the product clear of the next integer
    // by far more than float's error for any width under ten thousand.
    struct Divide {
        float inverse;
        float half;
        unsigned char operator()(uint32_t sum) const
        {
            // With width 5, inverse is 0.2 and half is 0.1. A sum of 14 gives 2.9, truncated to 2
            // = floor(14 / 5), and a sum of 15 gives 3.1, truncated to 3.
            return static_cast<unsigned char>(int(float(int(sum)) * inverse + half));
        }
    };

#if defined(__SSE2__)
    // A pixel's four channels as four 32-bit lanes, and back.
    inline __m128i widen(const unsigned char* p)
    {
        int32_t bits;
        std::memcpy(&bits, p, 4);
        const __m128i zero = _mm_setzero_si128();
        // Each byte is zero-extended to 16 and then 32 bits. Lane 0 holds the pixel's first byte
        // in memory.
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
    }
    inline __m128i quotient(__m128i sum, const Divide& d)
    {
        // The truncating conversion floors, because every lane is non-negative, matching Divide's
        // scalar form.
        return _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(d.inverse)), _mm_set1_ps(d.half)));
    }
    inline void narrow(unsigned char* p, __m128i lanes)
    {
        // The packs saturate, but a quotient never exceeds 255, so no clamping occurs.
        const __m128i words = _mm_packs_epi32(lanes, lanes);
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &bits, 4);
    }
    struct Window {
        __m128i sum;
    };
#else
    struct Window {
        uint32_t sum[4];
    };
#endif

    // One box pass along a line of pixels:
    // out[i] = floor(sum of in[clamp(k)] for k in [i - r, i + r] / (2r + 1)),
    // per channel, the edge pixels standing in for those beyond.
    void boxLine(const unsigned char* in, unsigned char* out, int count, int r, const Divide& divide)
    {
        // Positions are clamped, so positions past either end repeat the edge pixel. `count` must
        // be at least 1.
        auto at = [&](int i) { return in + size_t(std::clamp(i, 0, count - 1)) * 4; };
#if defined(__SSE2__)
        __m128i sum = _mm_setzero_si128();
        // Primes the window for output 0: 2r + 1 pixels centred on 0, with the left half all
        // copies of pixel 0.
        for (int i = -r; i <= r; ++i)
            sum = _mm_add_epi32(sum, widen(at(i)));
        for (int i = 0; i < count; ++i) {
            narrow(out + size_t(i) * 4, quotient(sum, divide));
            // Slides the window one pixel: the pixel at i + r + 1 enters and the one at i - r
            // leaves. On the last step this reads past the end, but the clamp keeps the read in
            // the line.
            sum = _mm_add_epi32(sum, _mm_sub_epi32(widen(at(i + r + 1)), widen(at(i - r))));
        }
#else
        uint32_t sum[4] = {};
        for (int i = -r; i <= r; ++i)
            for (int c = 0; c < 4; ++c)
                sum[c] += at(i)[c];
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c) {
                out[size_t(i) * 4 + c] = divide(sum[c]);
                // The byte difference can be negative. Adding it to the unsigned sum wraps, yet
                // the total stays exact because the true window sum is never negative.
                sum[c] += at(i + r + 1)[c] - at(i - r)[c];
            }
#endif
    }

    // The same pass down every column at once, row by row, so that it reads
    // memory in order: one running window per pixel of a row.
    void boxColumns(
        const unsigned char* in, size_t inStride, unsigned char* out, size_t outStride, int width, int rows, int r,
        const Divide& divide, std::vector<Window>& windows)
    {
        // One zeroed window per column. The vector is reused across passes and calls, so memory is
        // allocated only when a row grows wider.
        windows.assign(size_t(width), Window {});
        Window* w = windows.data();
        // Rows are clamped just like pixels in boxLine: rows above the top and below the bottom
        // repeat the edge rows.
        auto row = [&](int y) { return in + size_t(std::clamp(y, 0, rows - 1)) * inStride; };
#if defined(__SSE2__)
        for (int i = -r; i <= r; ++i) {
            const unsigned char* src = row(i);
            for (int x = 0; x < width; ++x)
                w[x].sum = _mm_add_epi32(w[x].sum, widen(src + size_t(x) * 4));
        }
        const __m128i zero = _mm_setzero_si128();
        for (int y = 0; y < rows; ++y) {
            unsigned char* o = out + size_t(y) * outStride;
            const unsigned char* add = row(y + r + 1);
            const unsigned char* sub = row(y - r);
            int x = 0;
            // Four pixels at a time: sixteen bytes in, sixteen out.
            for (; x + 4 <= width; x += 4) {
                const __m128i q0 = quotient(w[x].sum, divide), q1 = quotient(w[x + 1].sum, divide);
                const __m128i q2 = quotient(w[x + 2].sum, divide), q3 = quotient(w[x + 3].sum, divide);
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(o + size_t(x) * 4),
                    _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3)));
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + size_t(x) * 4));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + size_t(x) * 4));
                const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
                const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
                // Differences of bytes fit 16 signed bits; widen them with their sign.
                const __m128i dLow = _mm_sub_epi16(aLow, bLow), dHigh = _mm_sub_epi16(aHigh, bHigh);
                // Unpacking a difference with itself and shifting right by 16 sign-extends each
                // 16-bit difference to 32 bits. The low half of dLow belongs to pixel x, the high
                // half of dHigh to x + 3.
                w[x].sum = _mm_add_epi32(w[x].sum, _mm_srai_epi32(_mm_unpacklo_epi16(dLow, dLow), 16));
                w[x + 1].sum = _mm_add_epi32(w[x + 1].sum, _mm_srai_epi32(_mm_unpackhi_epi16(dLow, dLow), 16));
                w[x + 2].sum = _mm_add_epi32(w[x + 2].sum, _mm_srai_epi32(_mm_unpacklo_epi16(dHigh, dHigh), 16));
                w[x + 3].sum = _mm_add_epi32(w[x + 3].sum, _mm_srai_epi32(_mm_unpackhi_epi16(dHigh, dHigh), 16));
            }
            // The remaining zero to three pixels of the row go one at a time.
            for (; x < width; ++x) {
                narrow(o + size_t(x) * 4, quotient(w[x].sum, divide));
                w[x].sum
                    = _mm_add_epi32(w[x].sum, _mm_sub_epi32(widen(add + size_t(x) * 4), widen(sub + size_t(x) * 4)));
            }
        }
#else
        for (int i = -r; i <= r; ++i)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    w[x].sum[c] += row(i)[size_t(x) * 4 + c];
        for (int y = 0; y < rows; ++y) {
            unsigned char* o = out + size_t(y) * outStride;
            const unsigned char* add = row(y + r + 1);
            const unsigned char* sub = row(y - r);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const size_t k = size_t(x) * 4 + size_t(c);
                    o[k] = divide(w[x].sum[c]);
                    // As in boxLine, a negative difference wraps the unsigned sum but leaves it
                    // exact.
                    w[x].sum[c] += uint32_t(add[k]) - uint32_t(sub[k]);
                }
        }
#endif
    }

    // Scratch kept per thread, as timelines blur on every frame; but not the
    // scratch of a rare large blur, which would stay for the life of the
    // thread, nor what no blur used since a sweep's mark.
    struct Scratch {
        // 2 MiB: a copy buffer grown beyond this is freed when its blur ends.
        static constexpr size_t kept = size_t(2) << 20;
        std::mutex mutex; // the sweep runs on another thread than the blurs
        std::vector<unsigned char> copy;
        std::vector<Window> windows;
        uint64_t used = 0;
        // The sweep frees the scratch only when no blur has marked it used since `usedBefore`, and
        // returns how many bytes it freed.
        base::CacheSweepRegistration sweep {[this](uint64_t usedBefore) -> size_t {
            const std::lock_guard lock(mutex);
            if (used >= usedBefore)
                return 0;
            const size_t bytes = copy.capacity() + windows.capacity() * sizeof(Window);
            // Swapping with an empty vector releases the capacity, which clear() would keep.
            std::vector<unsigned char>().swap(copy);
            std::vector<Window>().swap(windows);
            return bytes;
        }};
    };
    Scratch& blurScratch()
    {
        thread_local Scratch scratch;
        return scratch;
    }

} // namespace canvas_blur_detail

void blurImageSurface(cairo_surface_t* surface, double radius)
{
    using namespace canvas_blur_detail;
    // Radii from 0.5 up to just under 3 all round to r = 1. Below 0.5 the surface is left
    // untouched.
    if (radius < 0.5)
        return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (w <= 0 || h <= 0)
        return;
    // Three box passes of width ~ radius approximate a Gaussian of sigma ~ radius / 2.
    // Wider than a few thousand pixels it is a flat wash anyway.
    int r = std::clamp(int(std::lround(radius / 2)), 1, 4000);
    const float width = float(2 * r + 1);
    const Divide divide {1.0f / width, 0.5f / width};
    Scratch& scratch = blurScratch();
    // The lock is held for the whole blur, so a sweep on another thread cannot free `copy` or
    // `windows` mid-pass.
    const std::lock_guard lock(scratch.mutex);
    // Stamping the current epoch keeps the next sweep from freeing this scratch.
    scratch.used = base::cacheEpoch();
    auto& copy = scratch.copy;
    auto& windows = scratch.windows;
    const size_t rowBytes = size_t(w) * 4;
    // `copy` holds packed rows of w × 4 bytes, not the surface's stride.
    copy.resize(rowBytes * size_t(h));
    // Runs on every way out of the function. Only `copy` is capped here; `windows` is freed only
    // by the sweep.
    struct Release {
        std::vector<unsigned char>& copy;
        ~Release()
        {
            if (copy.capacity() > Scratch::kept)
                std::vector<unsigned char>().swap(copy);
        }
    } release {copy};
    // Each round blurs rows from the surface into `copy`, then columns from `copy` back into the
    // surface. After three rounds in both directions the surface holds the result.
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < h; ++y)
            boxLine(data + size_t(y) * size_t(stride), copy.data() + size_t(y) * rowBytes, w, r, divide);
        boxColumns(copy.data(), rowBytes, data, size_t(stride), w, h, r, divide, windows);
    }
    cairo_surface_mark_dirty(surface);
}

// ---- GraphicsContext --------------------------------------------------------------

GraphicsContext::GraphicsContext(cairo_t* cr, ColorScheme scheme, double scale)
    : m_cr(cr)
    , m_scheme(scheme)
    , m_scale(scale)
{
    // Text, symbols and foreground paints use this colour until a caller replaces it, as
    // layerPicture does for its sub-context.
    m_foreground = Color::primary().resolved(scheme);
}

Color GraphicsContext::resolve(const Color& c) const
{
    // An accent colour takes the tint when one is set, keeping the alpha the colour asked for.
    if (c.sys == Color::System::accent && m_tint)
        return m_tint->resolved(m_scheme).opacity(c.a);
    return c.resolved(m_scheme);
}

void GraphicsContext::setSource(const Paint& paint, const Rect& b, double extra)
{
    // Context opacity, the caller's extra factor and the paint's alpha multiply together into
    // every colour or stop's alpha.
    double alpha = m_opacity * extra * paint.alpha();
    auto stops = [&](cairo_pattern_t* pat) {
        for (auto& s : paint.gradient().stops) {
            Color c = resolve(s.color);
            cairo_pattern_add_color_stop_rgba(pat, s.location, c.r, c.g, c.b, c.a * alpha);
        }
    };
    switch (paint.kind()) {
    case Paint::Kind::color: {
        Color c = resolve(paint.color());
        cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a * alpha);
        break;
    }
    case Paint::Kind::foreground:
        cairo_set_source_rgba(m_cr, m_foreground.r, m_foreground.g, m_foreground.b, m_foreground.a * alpha);
        break;
    // The material colour comes from the scheme alone, not through resolve, so a tint does not
    // change it.
    case Paint::Kind::material: {
        Color c = materialColor(paint.materialKind(), m_scheme);
        cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a * alpha);
        break;
    }
    case Paint::Kind::linear: {
        // The gradient's ends are unit points placed within `b`; fill and stroke pass the path's
        // bounds.
        Point a = paint.start().in(b), e = paint.end().in(b);
        cairo_pattern_t* pat = cairo_pattern_create_linear(a.x, a.y, e.x, e.y);
        stops(pat);
        cairo_set_source(m_cr, pat);
        cairo_pattern_destroy(pat);
        break;
    }
    case Paint::Kind::radial: {
        Point c = paint.start().in(b);
        // Both circles share the start point. startRadius and endRadius are absolute radii, not
        // fractions of `b`.
        cairo_pattern_t* pat = cairo_pattern_create_radial(c.x, c.y, paint.startRadius(), c.x, c.y, paint.endRadius());
        stops(pat);
        cairo_set_source(m_cr, pat);
        cairo_pattern_destroy(pat);
        break;
    }
    case Paint::Kind::angular: {
        // A conic sweep as a mesh of thin sectors.
        Point c = paint.start().in(b);
        // The radius reaches the farthest corner of `b` from the centre, plus one, so the sectors
        // cover all of `b`. For b = (0, 0, 100, 50) and c = (25, 25) it is hypot(75, 25) + 1 ≈
        // 80.06.
        double radius = std::hypot(std::max(c.x - b.x, b.maxX() - c.x), std::max(c.y - b.y, b.maxY() - c.y)) + 1;
        cairo_pattern_t* pat = cairo_pattern_create_mesh();
        auto colorAt = [&](double t) {
            const auto& st = paint.gradient().stops;
            // Before the first stop the colour is the first stop's, past the last it is the last
            // stop's, and between stops it is interpolated. The 1e-9 floor keeps two stops at the
            // same location from dividing by zero.
            if (st.empty())
                return Color::clear();
            if (t <= st.front().location)
                return resolve(st.front().color);
            for (size_t i = 1; i < st.size(); ++i)
                if (t <= st[i].location) {
                    double f = (t - st[i - 1].location) / std::max(1e-9, st[i].location - st[i - 1].location);
                    return lerp(resolve(st[i - 1].color), resolve(st[i].color), f);
                }
            return resolve(st.back().color);
        };
        // 64 sectors of 5.625° each. Colour varies linearly across a sector, so a stop that falls
        // inside one is smoothed over.
        const int sectors = 64;
        // startRadius serves here as the sweep's starting angle, in degrees.
        double start = paint.startRadius() * std::numbers::pi / 180;
        for (int i = 0; i < sectors; ++i) {
            double t0 = double(i) / sectors, t1 = double(i + 1) / sectors;
            double a0 = start + t0 * 2 * std::numbers::pi, a1 = start + t1 * 2 * std::numbers::pi;
            Color c0 = colorAt(t0), c1 = colorAt(t1);
            cairo_mesh_pattern_begin_patch(pat);
            cairo_mesh_pattern_move_to(pat, c.x, c.y);
            cairo_mesh_pattern_line_to(pat, c.x + radius * std::cos(a0), c.y + radius * std::sin(a0));
            cairo_mesh_pattern_line_to(pat, c.x + radius * std::cos(a1), c.y + radius * std::sin(a1));
            cairo_mesh_pattern_line_to(pat, c.x, c.y);
            // The start edge takes c0 and the end edge c1. The centre appears twice, as corners 0
            // and 3, making each patch a triangle.
            cairo_mesh_pattern_set_corner_color_rgba(pat, 0, c0.r, c0.g, c0.b, c0.a * alpha);
            cairo_mesh_pattern_set_corner_color_rgba(pat, 1, c0.r, c0.g, c0.b, c0.a * alpha);
            cairo_mesh_pattern_set_corner_color_rgba(pat, 2, c1.r, c1.g, c1.b, c1.a * alpha);
            cairo_mesh_pattern_set_corner_color_rgba(pat, 3, c1.r, c1.g, c1.b, c1.a * alpha);
            cairo_mesh_pattern_end_patch(pat);
        }
        cairo_set_source(m_cr, pat);
        cairo_pattern_destroy(pat);
        break;
    }
    }
}

// Returns early when the backdrop recorded the region and drew the tint. Otherwise the material
// falls through to its plain colour below.
void GraphicsContext::fill(const Path& path, const Paint& paint)
{
    // On the screen a material shows the blurred backdrop through its tint.
    if (paint.kind() == Paint::Kind::material
        && fillMaterialOverBackdrop(m_cr, path, paint.materialKind(), m_scheme, m_opacity * paint.alpha()))
        return;
    tracePath(m_cr, path);
    setSource(paint, path.bounds());
    cairo_fill(m_cr);
}

void GraphicsContext::stroke(const Path& path, const Paint& paint, const StrokeStyle& style)
{
    tracePath(m_cr, path);
    setSource(paint, path.bounds());
    cairo_set_line_width(m_cr, style.lineWidth);
    cairo_set_line_cap(
        m_cr,
        style.cap == LineCap::round        ? CAIRO_LINE_CAP_ROUND
            : style.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(
        m_cr,
        style.join == LineJoin::round       ? CAIRO_LINE_JOIN_ROUND
            : style.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                            : CAIRO_LINE_JOIN_MITER);
    // The dash is cleared after the stroke so later strokes are solid. Width, cap and join stay
    // set on the context.
    if (!style.dash.empty())
        cairo_set_dash(m_cr, style.dash.data(), int(style.dash.size()), style.dashPhase);
    cairo_stroke(m_cr);
    cairo_set_dash(m_cr, nullptr, 0, 0);
}

void GraphicsContext::drawText(
    const std::string& text, Point at, const Font& font, const Paint& paint, UnitPoint anchor)
{
    // A single line of unbounded width. `anchor` picks which point of the text's box lands on
    // `at`: a 40 × 10 line anchored at (0.5, 1) to (100, 50) starts at (80, 40).
    TextStyle style;
    style.font = font;
    style.lineLimit = 1;
    auto layout = TextLayout::make(text, style, infinity);
    Size s = layout->size();
    Point origin {at.x - s.width * anchor.x, at.y - s.height * anchor.y};
    // Gradient and material paints draw text in the foreground colour.
    Color c = paint.kind() == Paint::Kind::color ? resolve(paint.color()) : m_foreground;
    layout->draw(m_cr, origin, c.opacity(m_opacity * paint.alpha()));
}

Size GraphicsContext::measureText(const std::string& text, const Font& font) const { return measureLine(text, font); }

void GraphicsContext::drawImage(const Bitmap& image, const Rect& into, double opacity)
{
    if (!image || into.width <= 0 || into.height <= 0)
        return;
    cairo_save(m_cr);
    cairo_translate(m_cr, into.x, into.y);
    // Scales the image's pixel size to exactly fill `into`, whatever the image's own scale.
    cairo_scale(m_cr, into.width / image.pixelWidth(), into.height / image.pixelHeight());
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(m_cr, opacity * m_opacity);
    cairo_restore(m_cr);
}

void GraphicsContext::drawSymbol(const std::string& name, const Rect& into, const Paint& paint)
{
    Color c = paint.kind() == Paint::Kind::color ? resolve(paint.color()) : m_foreground;
    c = c.opacity(m_opacity * paint.alpha());
    drawSymbolInto(m_cr, name, into, c, c.opacity(0.5), FontWeight::regular);
}

void GraphicsContext::translate(double dx, double dy) { cairo_translate(m_cr, dx, dy); }
void GraphicsContext::scaleBy(double sx, double sy) { cairo_scale(m_cr, sx, sy); }
void GraphicsContext::rotate(double degrees) { cairo_rotate(m_cr, degrees * std::numbers::pi / 180); }
void GraphicsContext::clip(const Path& path)
{
    tracePath(m_cr, path);
    cairo_clip(m_cr);
}

// The operator stays set on the cairo context for all later drawing until changed.
void GraphicsContext::setBlendMode(BlendMode mode)
{
    m_blend = mode;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (mode) {
    case BlendMode::normal:
        break;
    case BlendMode::plusLighter:
        op = CAIRO_OPERATOR_ADD;
        break;
    case BlendMode::multiply:
        op = CAIRO_OPERATOR_MULTIPLY;
        break;
    case BlendMode::screen:
        op = CAIRO_OPERATOR_SCREEN;
        break;
    case BlendMode::overlay:
        op = CAIRO_OPERATOR_OVERLAY;
        break;
    case BlendMode::destinationOut:
        op = CAIRO_OPERATOR_DEST_OUT;
        break;
    }
    cairo_set_operator(m_cr, op);
}

// Filters are only recorded. layerPicture reads them from the sub-context its body drew in and
// applies them once the body returns.
void GraphicsContext::addBlurFilter(double radius) { m_blurFilter = radius; }
void GraphicsContext::addAlphaThresholdFilter(double minimum, const Color& color)
{
    m_thresholdFilter = std::pair {minimum, color};
}

void GraphicsContext::drawLayer(const std::function<void(GraphicsContext&)>& body, double resolution)
{
    // Draw into a device-sized image (or a fraction of it), run the filters,
    // composite it back.
    resolution = std::clamp(resolution, 0.05, 1.0);
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    cairo_save(m_cr);
    // Clip extents read under the identity matrix are in device pixels.
    cairo_identity_matrix(m_cr);
    cairo_clip_extents(m_cr, &dx1, &dy1, &dx2, &dy2);
    cairo_restore(m_cr);
    const int x = int(std::floor(dx1)), y = int(std::floor(dy1));
    // Two pixels of margin cover partially covered edges. A clip from x 10.5 to 110.2 at
    // resolution 0.5 gives x = 10 and w = ceil(49.85) + 2 = 52.
    const int w = int(std::ceil((dx2 - dx1) * resolution)) + 2, h = int(std::ceil((dy2 - dy1) * resolution)) + 2;
    // An empty clip, or a layer wider or taller than 8192 pixels, draws nothing.
    if (w <= 2 || h <= 2 || w > 8192 || h > 8192)
        return;
    paintLayer(layerPicture(body, x, y, w, h, resolution), x, y, resolution);
}

void GraphicsContext::drawLayer(LayerCache& kept, const Rect& area, const std::function<void(GraphicsContext&)>& body)
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // All four corners are transformed, so a turned area still gets a device box that covers it.
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (Point corner :
         {area.origin(), Point {area.maxX(), area.minY()}, Point {area.minX(), area.maxY()},
          Point {area.maxX(), area.maxY()}}) {
        cairo_matrix_transform_point(&m, &corner.x, &corner.y);
        x1 = std::min(x1, corner.x), y1 = std::min(y1, corner.y);
        x2 = std::max(x2, corner.x), y2 = std::max(y2, corner.y);
    }
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const int x = int(std::floor(x1)), y = int(std::floor(y1));
    const int w = int(std::ceil(x2 - x1)) + 2, h = int(std::ceil(y2 - y1)) + 2;
    if (w <= 2 || h <= 2 || w > 8192 || h > 8192)
        return;
    // Moved by whole device pixels it is the same picture, drawn elsewhere.
    const Color fg = m_foreground;
    // Components of -1 mark "no tint" in the key.
    const Color tint = m_tint.value_or(Color(-1, -1, -1, -1));
    // The key holds the linear part of the matrix, only the fractional part of its translation,
    // and the layer's offset from the whole-pixel translation. A move by whole device pixels
    // therefore leaves it equal: x0 going from 10.25 to 13.25 keeps 0.25, and x - floor(x0) moves
    // with it.
    const std::array<double, 22> placement {
        m.xx,
        m.yx,
        m.xy,
        m.yy,
        m.x0 - std::floor(m.x0),
        m.y0 - std::floor(m.y0),
        area.x,
        area.y,
        area.width,
        area.height,
        x - std::floor(m.x0),
        y - std::floor(m.y0),
        double(m_scheme),
        m_scale,
        fg.r,
        fg.g,
        fg.b,
        fg.a,
        tint.r,
        tint.g,
        tint.b,
        tint.a};
    // Nothing of what `body` draws is in the key, so a matching placement reuses the old picture
    // without calling `body`.
    if (!kept.picture || kept.placement != placement) {
        kept.picture = layerPicture(body, x, y, w, h, 1);
        kept.placement = placement;
        // Only `area` of it shows: cut there once, so that each drawing clips
        // to whole pixels at most, which cairo does without a mask.
        cairo_t* cr = cairo_create(kept.picture.surface());
        cairo_translate(cr, -x, -y);
        cairo_transform(cr, &m);
        cairo_rectangle(cr, area.x, area.y, area.width, area.height);
        // Even-odd over the area and the whole layer clears everything in the layer outside the
        // area.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Flushes the cleared pixels before the picture is used as a source.
        cairo_surface_flush(kept.picture.surface());
    }
    paintLayer(kept.picture, x, y, 1);
}

Bitmap GraphicsContext::layerPicture(
    const std::function<void(GraphicsContext&)>& body, int x, int y, int w, int h, double resolution)
{
    // The sub-context's scale is display scale × resolution, so blur radii and text sizes follow
    // the smaller layer.
    Bitmap layer = Bitmap::create(w, h, m_scale * resolution);
    cairo_t* lc = cairo_create(layer.surface());
    cairo_set_tolerance(lc, cairo_get_tolerance(m_cr));
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // Order matters: points first go through the caller's matrix, then move so device (x, y)
    // becomes the layer's corner, and are finally scaled down by `resolution`.
    cairo_scale(lc, resolution, resolution);
    cairo_translate(lc, -x, -y);
    cairo_transform(lc, &m);
    GraphicsContext sub(lc, m_scheme, m_scale * resolution);
    // Foreground and tint carry over, but opacity does not: paintLayer applies it once, to the
    // whole layer.
    sub.m_foreground = m_foreground;
    sub.m_tint = m_tint;
    body(sub);
    cairo_destroy(lc);
    // The blur radius, given in points, becomes layer pixels.
    if (sub.m_blurFilter > 0)
        blurImageSurface(layer.surface(), sub.m_blurFilter * m_scale * resolution);
    if (sub.m_thresholdFilter) {
        cairo_surface_flush(layer.surface());
        unsigned char* data = cairo_image_surface_get_data(layer.surface());
        int stride = cairo_image_surface_get_stride(layer.surface());
        auto [minimum, color] = *sub.m_thresholdFilter;
        Color c = resolve(color);
        // Pixels whose alpha byte reaches the limit become the solid premultiplied colour; all
        // others become transparent. A minimum of 0.5 gives a limit of 127.
        auto limit = static_cast<uint32_t>(std::clamp(minimum, 0.0, 1.0) * 255);
        uint32_t a = uint32_t(c.a * 255);
        uint32_t keep = (a << 24) | (uint32_t(c.r * c.a * 255) << 16) | (uint32_t(c.g * c.a * 255) << 8)
            | uint32_t(c.b * c.a * 255);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                row[x] = (row[x] >> 24) >= limit ? keep : 0;
        }
        cairo_surface_mark_dirty(layer.surface());
    }
    return layer;
}

void GraphicsContext::paintLayer(const Bitmap& layer, int x, int y, double resolution)
{
    cairo_save(m_cr);
    // Under the identity matrix, each layer pixel covers 1 / resolution device pixels, starting at
    // (x, y).
    cairo_identity_matrix(m_cr);
    cairo_translate(m_cr, x, y);
    cairo_scale(m_cr, 1 / resolution, 1 / resolution);
    cairo_set_source_surface(m_cr, layer.surface(), 0, 0);
    cairo_paint_with_alpha(m_cr, m_opacity);
    cairo_restore(m_cr);
}

} // namespace irvo::ui
