#include "ui/Backdrop.h"

#include "ui/Node.h"

#include <cairo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace irvo::ui {

namespace backdrop_detail {

    thread_local int scopeDepth = 0;
    std::atomic<uint64_t> generations {0};
    const cairo_user_data_key_t recordKey {};

    MaterialRecord* recordOf(cairo_surface_t* surface)
    {
        return surface ? static_cast<MaterialRecord*>(cairo_surface_get_user_data(surface, &recordKey)) : nullptr;
    }

    bool isArgbImage(cairo_surface_t* s)
    {
        return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE
            && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    }

    // Averages the f × f blocks of [x0, x1) × [y0, y1) of an ARGB image into
    // `out`, one pixel a block; a block cut by the area's edge averages the
    // pixels it has. Two channels share a 32-bit word while summing (at most
    // 64 × 255 each), so a pixel costs a few integer operations.
    template <int F>
    void downscale(
        const unsigned char* data, size_t stride, int x0, int y0, int x1, int y1, unsigned char* out, size_t outStride,
        std::vector<uint32_t>& sums)
    {
        const int w = (x1 - x0 + F - 1) / F;
        const int fullBlocks = (x1 - x0) / F;
        const int tail = (x1 - x0) - fullBlocks * F;
        sums.assign(size_t(w) * 2, 0);
        for (int by = y0, j = 0; by < y1; by += F, ++j) {
            const int rows = std::min(F, y1 - by);
            std::fill(sums.begin(), sums.end(), 0u);
#if defined(__SSE2__)
            if constexpr (F % 4 == 0) {
                // Four pixels a load; the sums stay apart in their 16-bit
                // fields (at most 16 × 255 per lane before the lanes are added).
                struct Lanes {
                    __m128i even, odd;
                };
                thread_local std::vector<Lanes> lanes;
                lanes.assign(size_t(fullBlocks), Lanes {_mm_setzero_si128(), _mm_setzero_si128()});
                const __m128i mask = _mm_set1_epi32(0x00ff00ff);
                for (int y = by; y < by + rows; ++y) {
                    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride) + x0;
                    Lanes* l = lanes.data();
                    for (int i = 0; i < fullBlocks; ++i, row += F, ++l) {
                        __m128i even = l->even, odd = l->odd;
                        for (int k = 0; k < F; k += 4) {
                            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
                            even = _mm_add_epi32(even, _mm_and_si128(v, mask));
                            odd = _mm_add_epi32(odd, _mm_and_si128(_mm_srli_epi32(v, 8), mask));
                        }
                        l->even = even;
                        l->odd = odd;
                    }
                    uint32_t* s = sums.data() + size_t(fullBlocks) * 2;
                    for (int k = 0; k < tail; ++k) {
                        s[0] += row[k] & 0x00ff00ffu;
                        s[1] += (row[k] >> 8) & 0x00ff00ffu;
                    }
                }
                auto add = [](__m128i v) {
                    alignas(16) uint32_t part[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(part), v);
                    return part[0] + part[1] + part[2] + part[3];
                };
                for (size_t i = 0; i < lanes.size(); ++i) {
                    sums[i * 2] = add(lanes[i].even);
                    sums[i * 2 + 1] = add(lanes[i].odd);
                }
            } else
#endif
                for (int y = by; y < by + rows; ++y) {
                    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride) + x0;
                    uint32_t* s = sums.data();
                    for (int i = 0; i < fullBlocks; ++i, row += F, s += 2) {
                        uint32_t even = 0, odd = 0;
                        for (int k = 0; k < F; ++k) {
                            even += row[k] & 0x00ff00ffu;
                            odd += (row[k] >> 8) & 0x00ff00ffu;
                        }
                        s[0] += even;
                        s[1] += odd;
                    }
                    for (int k = 0; k < tail; ++k) {
                        s[0] += row[k] & 0x00ff00ffu;
                        s[1] += (row[k] >> 8) & 0x00ff00ffu;
                    }
                }
            auto* o = reinterpret_cast<uint32_t*>(out + size_t(j) * outStride);
            for (int i = 0; i < w; ++i) {
                const uint32_t count = uint32_t(rows * (i < fullBlocks ? F : tail));
                const uint32_t half = count / 2;
                const uint32_t even = sums[size_t(i) * 2], odd = sums[size_t(i) * 2 + 1];
                const uint32_t b = ((even & 0xffffu) + half) / count, r = ((even >> 16) + half) / count;
                const uint32_t g = ((odd & 0xffffu) + half) / count, a = ((odd >> 16) + half) / count;
                o[i] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }

    void downscale(
        int f, const unsigned char* data, size_t stride, int x0, int y0, int x1, int y1, unsigned char* out,
        size_t outStride, std::vector<uint32_t>& sums)
    {
        switch (f) {
        case 1:
            return downscale<1>(data, stride, x0, y0, x1, y1, out, outStride, sums);
        case 2:
            return downscale<2>(data, stride, x0, y0, x1, y1, out, outStride, sums);
        case 4:
            return downscale<4>(data, stride, x0, y0, x1, y1, out, outStride, sums);
        default:
            return downscale<8>(data, stride, x0, y0, x1, y1, out, outStride, sums);
        }
    }

    // Moves each colour away from the pixel's grey by `amount` (premultiplied).
    void saturate(cairo_surface_t* s, double amount)
    {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const float k = float(amount);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const float a = float(p >> 24), r = float((p >> 16) & 255), g = float((p >> 8) & 255),
                            b = float(p & 255);
                const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
                auto channel = [&](float c) { return uint32_t(std::clamp(l + (c - l) * k, 0.0f, a) + 0.5f); };
                row[x] = (p & 0xff000000u) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
            }
        }
        cairo_surface_mark_dirty(s);
    }

    bool samePixels(const Bitmap& a, const Bitmap& b)
    {
        if (!a || !b || a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return false;
        const int sa = cairo_image_surface_get_stride(a.surface()), sb = cairo_image_surface_get_stride(b.surface());
        const unsigned char* da = cairo_image_surface_get_data(a.surface());
        const unsigned char* db = cairo_image_surface_get_data(b.surface());
        const size_t rowBytes = size_t(a.pixelWidth()) * 4;
        for (int y = 0; y < a.pixelHeight(); ++y)
            if (std::memcmp(da + size_t(y) * size_t(sa), db + size_t(y) * size_t(sb), rowBytes) != 0)
                return false;
        return true;
    }

} // namespace backdrop_detail

using namespace backdrop_detail;

MaterialBackdropScope::MaterialBackdropScope() { ++scopeDepth; }
MaterialBackdropScope::~MaterialBackdropScope() { --scopeDepth; }

bool materialBackdropActive() { return scopeDepth > 0; }

void beginMaterialRecord(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return;
    MaterialRecord* record = recordOf(surface);
    if (!record) {
        auto owned = std::make_unique<MaterialRecord>();
        if (cairo_surface_set_user_data(
                surface, &recordKey, owned.get(), [](void* p) { delete static_cast<MaterialRecord*>(p); })
            != CAIRO_STATUS_SUCCESS)
            return;
        record = owned.release();
    }
    record->backdrop = scopeDepth > 0;
    record->generation = ++generations;
    record->regions.clear();
}

const MaterialRecord* materialRecord(cairo_surface_t* surface) { return recordOf(surface); }

bool fillMaterialOverBackdrop(cairo_t* cr, const Path& path, Material material, ColorScheme scheme, double alpha)
{
    cairo_surface_t* target = cairo_get_target(cr);
    MaterialRecord* record = recordOf(target);
    if (!record || !record->backdrop || !isArgbImage(target))
        return false;
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha <= 0)
        return true;
    // The fill's coverage, clipped as the fill is, in an alpha image as large as
    // what it reaches: the group has the clip's extents, and its device offset
    // places it in the picture.
    cairo_save(cr);
    tracePath(cr, path);
    cairo_clip(cr);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(cairo_get_group_target(cr), &ox, &oy);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_paint(cr);
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_restore(cr);
    cairo_surface_t* coverage = nullptr;
    Bitmap mask;
    if (cairo_pattern_get_surface(group, &coverage) == CAIRO_STATUS_SUCCESS
        && cairo_surface_get_type(coverage) == CAIRO_SURFACE_TYPE_IMAGE
        && cairo_image_surface_get_format(coverage) == CAIRO_FORMAT_A8)
        mask = Bitmap(coverage, 1);
    cairo_pattern_destroy(group);
    if (!mask || mask.pixelWidth() <= 0 || mask.pixelHeight() <= 0)
        return false;

    // Where the picture already has content (a window's own background), the
    // material lies over that, not over the screen: no backdrop shows there.
    const int x0 = int(std::lround(-ox)), y0 = int(std::lround(-oy));
    cairo_surface_flush(target);
    cairo_surface_flush(mask.surface());
    const unsigned char* tdata = cairo_image_surface_get_data(target);
    const size_t tstride = size_t(cairo_image_surface_get_stride(target));
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    unsigned char* mdata = cairo_image_surface_get_data(mask.surface());
    const size_t mstride = size_t(cairo_image_surface_get_stride(mask.surface()));
    uint64_t covered = 0, open = 0;
    for (int y = 0; y < mask.pixelHeight(); ++y) {
        unsigned char* m = mdata + size_t(y) * mstride;
        const int ty = y0 + y;
        for (int x = 0; x < mask.pixelWidth(); ++x) {
            if (!m[x])
                continue;
            const int tx = x0 + x;
            uint32_t beneath = 255;
            if (ty >= 0 && ty < th && tx >= 0 && tx < tw)
                beneath = reinterpret_cast<const uint32_t*>(tdata + size_t(ty) * tstride)[tx] >> 24;
            covered += m[x];
            m[x] = static_cast<unsigned char>((uint32_t(m[x]) * (255 - beneath) + 127) / 255);
            open += m[x];
        }
    }
    cairo_surface_mark_dirty(mask.surface());
    if (covered == 0)
        return true;
    if (open * 20 < covered)
        return false; // over the picture's own content: the plain colour
    record->regions.push_back({material, scheme, x0, y0, mask});

    const Color tint = materialLook(material, scheme).tint;
    tracePath(cr, path);
    cairo_set_source_rgba(cr, tint.r, tint.g, tint.b, tint.a * alpha);
    cairo_fill(cr);
    return true;
}

// ---- BackdropCache -------------------------------------------------------------

struct BackdropCache::Entry {
    // Where, in the screen's pixels, the backdrop was taken, and at what reduction.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int factor = 0;
    double radius = 0;
    double saturation = 1;
    // The reduced backdrop the blur was made from, and this frame's, to compare.
    Bitmap source;
    Bitmap candidate;
    Bitmap blurred;
    uint64_t blurSerial = 0;
    // Where the region's mask lies on the screen this frame, and whether it shows.
    int rx = 0, ry = 0;
    bool visible = false;
    // The blurred backdrop at full size through the mask, for a fading window.
    Bitmap composed;
    uint64_t composedGeneration = 0;
    uint64_t composedBlur = 0;
    int composedX = 0, composedY = 0;
    std::vector<uint32_t> sums;

    // Draws the blurred backdrop through `mask` on `c`, whose pixel (0, 0) is
    // the screen's (originX, originY): scaled back up, smoothly.
    void draw(cairo_t* c, const Bitmap& mask, int originX, int originY) const
    {
        cairo_save(c);
        cairo_identity_matrix(c);
        cairo_translate(c, x0 - originX, y0 - originY);
        cairo_scale(c, factor, factor);
        cairo_set_source_surface(c, blurred.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
        cairo_identity_matrix(c);
        cairo_mask_surface(c, mask.surface(), rx - originX, ry - originY);
        cairo_restore(c);
    }
};

BackdropCache::BackdropCache() = default;
BackdropCache::~BackdropCache() = default;
BackdropCache::BackdropCache(BackdropCache&&) noexcept = default;
BackdropCache& BackdropCache::operator=(BackdropCache&&) noexcept = default;

void BackdropCache::compose(
    cairo_t* cr, const Bitmap& picture, const MaterialRecord& record, int x, int y, double alpha, double scale)
{
    cairo_surface_t* screen = cairo_get_target(cr);
    if (!picture || !isArgbImage(screen) || alpha <= 0 || scale <= 0) {
        m_entries.clear();
        m_combined = {};
        return;
    }
    const int sw = cairo_image_surface_get_width(screen), sh = cairo_image_surface_get_height(screen);
    cairo_surface_flush(screen);
    // Every region blurs the screen as it is beneath the window.
    bool changed = m_entries.size() != record.regions.size();
    m_entries.resize(record.regions.size());
    for (size_t i = 0; i < record.regions.size(); ++i) {
        if (!m_entries[i])
            m_entries[i] = std::make_unique<Entry>();
        changed = update(*m_entries[i], record.regions[i], screen, sw, sh, x, y, scale) || changed;
    }

    auto paint = [&](const Bitmap& b, int left, int top, double opacity) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, b.surface(), left, top);
        if (opacity >= 1)
            cairo_paint(cr);
        else
            cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
    };
    if (alpha < 1) {
        // Fading: the backdrop and the picture each fade, as two layers do.
        m_combined = {};
        for (size_t i = 0; i < m_entries.size(); ++i) {
            Entry& e = *m_entries[i];
            if (!e.visible)
                continue;
            const Bitmap& mask = record.regions[i].mask;
            if (!e.composed || e.composedGeneration != record.generation || e.composedBlur != e.blurSerial
                || e.composedX != e.rx || e.composedY != e.ry || e.composed.pixelWidth() != mask.pixelWidth()
                || e.composed.pixelHeight() != mask.pixelHeight()) {
                e.composed = Bitmap::create(mask.pixelWidth(), mask.pixelHeight(), 1);
                cairo_t* c = cairo_create(e.composed.surface());
                e.draw(c, mask, e.rx, e.ry);
                cairo_destroy(c);
                cairo_surface_flush(e.composed.surface());
                e.composedGeneration = record.generation;
                e.composedBlur = e.blurSerial;
                e.composedX = e.rx;
                e.composedY = e.ry;
            }
            paint(e.composed, e.rx, e.ry, alpha);
        }
        paint(picture, x, y, alpha);
        return;
    }
    // Opaque, the backdrops and the picture are kept as one, painted in one pass.
    for (auto& e : m_entries)
        e->composed = {};
    const int pw = picture.pixelWidth(), ph = picture.pixelHeight();
    if (changed || !m_combined || m_combinedGeneration != record.generation || m_combinedX != x || m_combinedY != y
        || m_combined.pixelWidth() != pw || m_combined.pixelHeight() != ph) {
        if (!m_combined || m_combined.pixelWidth() != pw || m_combined.pixelHeight() != ph)
            m_combined = Bitmap::create(pw, ph, picture.scale());
        cairo_t* c = cairo_create(m_combined.surface());
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i]->visible)
                m_entries[i]->draw(c, record.regions[i].mask, x, y);
        cairo_set_source_surface(c, picture.surface(), 0, 0);
        cairo_paint(c);
        cairo_destroy(c);
        cairo_surface_flush(m_combined.surface());
        m_combinedGeneration = record.generation;
        m_combinedX = x;
        m_combinedY = y;
    }
    paint(m_combined, x, y, 1);
}

bool BackdropCache::update(
    Entry& e, const MaterialRegion& region, cairo_surface_t* screen, int sw, int sh, int x, int y, double scale)
{
    const int rx = x + region.x, ry = y + region.y;
    const int rw = region.mask.pixelWidth(), rh = region.mask.pixelHeight();
    const int vx0 = std::max(0, rx), vy0 = std::max(0, ry);
    const int vx1 = std::min(sw, rx + rw), vy1 = std::min(sh, ry + rh);
    const bool moved = e.rx != rx || e.ry != ry;
    e.rx = rx;
    e.ry = ry;
    if (vx0 >= vx1 || vy0 >= vy1 || !region.mask) {
        const bool was = e.visible;
        e.visible = false;
        return was;
    }

    // A blur of standard deviation σ is taken at 1/f of the pixels, f the
    // largest power of two up to 8 that leaves σ at least six of them: the
    // picture is blurred anyway, and a fraction of the pixels is a fraction of
    // the work. It samples 2σ around the region, as far as the screen goes,
    // on a grid fixed to the screen so that an unchanged backdrop reduces to
    // the very same pixels.
    const MaterialLook look = materialLook(region.material, region.scheme);
    const double sigma = look.blurRadius * scale;
    int f = 1;
    while (f < 8 && f * 2 * 6 <= sigma)
        f *= 2;
    const int margin = int(std::ceil(2 * sigma));
    const int x0 = std::max(0, (vx0 - margin) / f * f), y0 = std::max(0, (vy0 - margin) / f * f);
    const int x1 = std::min(sw, (vx1 + margin + f - 1) / f * f), y1 = std::min(sh, (vy1 + margin + f - 1) / f * f);
    const int w = (x1 - x0 + f - 1) / f, h = (y1 - y0 + f - 1) / f;

    if (!e.candidate || e.candidate.pixelWidth() != w || e.candidate.pixelHeight() != h)
        e.candidate = Bitmap::create(w, h, 1);
    downscale(
        f, cairo_image_surface_get_data(screen), size_t(cairo_image_surface_get_stride(screen)), x0, y0, x1, y1,
        cairo_image_surface_get_data(e.candidate.surface()),
        size_t(cairo_image_surface_get_stride(e.candidate.surface())), e.sums);
    cairo_surface_mark_dirty(e.candidate.surface());
    const bool wasVisible = std::exchange(e.visible, true);
    if (e.blurred && e.x0 == x0 && e.y0 == y0 && e.x1 == x1 && e.y1 == y1 && e.factor == f && e.radius == sigma
        && e.saturation == look.saturation && samePixels(e.source, e.candidate))
        return moved || !wasVisible;
    std::swap(e.source, e.candidate);
    e.x0 = x0, e.y0 = y0, e.x1 = x1, e.y1 = y1, e.factor = f;
    e.radius = sigma;
    e.saturation = look.saturation;
    if (!e.blurred || e.blurred.pixelWidth() != w || e.blurred.pixelHeight() != h)
        e.blurred = Bitmap::create(w, h, 1);
    cairo_t* c = cairo_create(e.blurred.surface());
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, e.source.surface(), 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    // Three box passes stand for a Gaussian of half the radius given.
    blurImageSurface(e.blurred.surface(), 2 * sigma / f);
    saturate(e.blurred.surface(), look.saturation);
    ++e.blurSerial;
    ++m_blurs;
    return true;
}

} // namespace irvo::ui
