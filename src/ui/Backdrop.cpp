#include "ui/Backdrop.h"

#include "base/ParallelFor.h"
#include "ui/BitmapPixels.h"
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

    // Below this many pixels, a pixel loop is not worth a second thread.
    constexpr int minimumPixelsApart = 1 << 17;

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
        size_t outStride)
    {
        // Rows of blocks apart go to rows of the result apart: two halves at once.
        const int rows = (y1 - y0 + f - 1) / f;
        const int width = std::max(1, x1 - x0);
        base::parallelFor(0, rows, std::max(1, minimumPixelsApart / (width * f)), [&](int j0, int j1) {
            std::vector<uint32_t> sums;
            const int from = y0 + j0 * f, to = std::min(y1, y0 + j1 * f);
            unsigned char* o = out + size_t(j0) * outStride;
            switch (f) {
            case 1:
                return downscale<1>(data, stride, x0, from, x1, to, o, outStride, sums);
            case 2:
                return downscale<2>(data, stride, x0, from, x1, to, o, outStride, sums);
            case 4:
                return downscale<4>(data, stride, x0, from, x1, to, o, outStride, sums);
            default:
                return downscale<8>(data, stride, x0, from, x1, to, o, outStride, sums);
            }
        });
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

    // Two premultiplied ARGB pixels, a 16-bit lane per channel: enough room
    // for a channel times a weight, so that blending is a few vector operations.
    using Pixels2 = uint16_t __attribute__((vector_size(16)));
    using Bytes8 = uint8_t __attribute__((vector_size(8)));

    inline Pixels2 load2(const uint32_t* p)
    {
        Bytes8 b;
        std::memcpy(&b, p, sizeof b);
        return __builtin_convertvector(b, Pixels2);
    }
    inline void store2(uint32_t* p, Pixels2 v)
    {
        const Bytes8 b = __builtin_convertvector(v, Bytes8);
        std::memcpy(p, &b, sizeof b);
    }
    inline Pixels2 load1(uint32_t p)
    {
        const uint32_t two[2] = {p, 0};
        return load2(two);
    }
    inline uint32_t first(Pixels2 v)
    {
        uint32_t two[2];
        store2(two, v);
        return two[0];
    }
    // x / 255, rounded, for x up to 255 × 255.
    inline Pixels2 div255(Pixels2 x)
    {
        x += 128;
        return (x + (x >> 8)) >> 8;
    }
    inline Pixels2 alphas(Pixels2 v) { return __builtin_shuffle(v, Pixels2 {3, 3, 3, 3, 7, 7, 7, 7}); }
    inline Pixels2 over(Pixels2 source, Pixels2 dest) { return source + div255(dest * (255 - alphas(source))); }
    inline Pixels2 weights(unsigned a, unsigned b)
    {
        return Pixels2 {uint16_t(a), uint16_t(a), uint16_t(a), uint16_t(a),
                        uint16_t(b), uint16_t(b), uint16_t(b), uint16_t(b)};
    }

    // Where a pixel of the full-size backdrop samples the reduced one, f
    // times smaller (f a power of two up to 8): between reduced pixels `i0`
    // and `i1` (clamped at the edges), weighted `w1` sixteenths to `i1`. Pixel
    // t of the full size is at (t + ½) / f − ½ reduced.
    struct Tap {
        int i0, i1;
        unsigned w1;
    };
    inline Tap tapAt(int t, int f, int count)
    {
        const int n = 2 * t + 1 - f;
        const int i = n >= 0 ? n / (2 * f) : -((-n + 2 * f - 1) / (2 * f));
        const unsigned w1 = unsigned(n - 2 * f * i) * unsigned(8 / f);
        return {std::clamp(i, 0, count - 1), std::clamp(i + 1, 0, count - 1), w1};
    }

    // The two reduced rows of `data` that a full-size row lies between (`v`),
    // mixed for reduced columns [c0, c1] into `out`: 16 times their value,
    // four channels a column.
    inline void mixRows(const unsigned char* data, size_t stride, const Tap& v, int c0, int c1, uint16_t* out)
    {
        const auto* r0 = reinterpret_cast<const uint32_t*>(data + size_t(v.i0) * stride);
        const auto* r1 = reinterpret_cast<const uint32_t*>(data + size_t(v.i1) * stride);
        for (int c = c0; c <= c1; ++c, out += 4) {
            const uint32_t a = r0[c], b = r1[c];
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = uint16_t(((a >> (8 * ch)) & 255) * (16 - v.w1) + ((b >> (8 * ch)) & 255) * v.w1);
        }
    }
    // Full-size pixels from a row so mixed (`row` indexed by reduced column):
    // two, at taps `t0` and `t1`, or one.
    inline Pixels2 widen(const uint16_t* row, const Tap& t0, const Tap& t1)
    {
        auto pair = [row](int a, int b) {
            uint16_t both[8];
            std::memcpy(both, row + size_t(a) * 4, 8);
            std::memcpy(both + 4, row + size_t(b) * 4, 8);
            Pixels2 p;
            std::memcpy(&p, both, sizeof p);
            return p;
        };
        return (pair(t0.i0, t1.i0) * weights(16 - t0.w1, 16 - t1.w1) + pair(t0.i1, t1.i1) * weights(t0.w1, t1.w1) + 128)
            >> 8;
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
    const int mw = mask.pixelWidth();
    // Outside the picture counts as covered.
    auto shut = [&](unsigned char* m, int from, int to) {
        for (int x = from; x < to; ++x)
            covered += std::exchange(m[x], 0);
    };
    for (int y = 0; y < mask.pixelHeight(); ++y) {
        unsigned char* m = mdata + size_t(y) * mstride;
        const int ty = y0 + y;
        if (ty < 0 || ty >= th) {
            shut(m, 0, mw);
            continue;
        }
        const int xa = std::clamp(-x0, 0, mw), xb = std::clamp(tw - x0, xa, mw);
        shut(m, 0, xa);
        shut(m, xb, mw);
        const uint32_t* row = reinterpret_cast<const uint32_t*>(tdata + size_t(ty) * tstride);
        int x = xa;
        // Eight at a time where the picture has nothing yet, as under a
        // window's background: the mask stays as it is.
        for (; x + 8 <= xb; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, m + x, 8);
            if (!eight)
                continue;
            const uint32_t* t = row + (x0 + x);
            const uint32_t beneath = t[0] | t[1] | t[2] | t[3] | t[4] | t[5] | t[6] | t[7];
            if (beneath >> 24 == 0) {
                const uint64_t pairs = (eight & 0x00ff00ff00ff00ffull) + ((eight >> 8) & 0x00ff00ff00ff00ffull);
                const uint64_t sum = (pairs * 0x0001000100010001ull) >> 48;
                covered += sum;
                open += sum;
                continue;
            }
            for (int k = x; k < x + 8; ++k) {
                const uint32_t v = m[k];
                covered += v;
                m[k] = static_cast<unsigned char>((v * (255 - (row[x0 + k] >> 24)) + 127) / 255);
                open += m[k];
            }
        }
        for (; x < xb; ++x) {
            const uint32_t v = m[x];
            covered += v;
            m[x] = static_cast<unsigned char>((v * (255 - (row[x0 + x] >> 24)) + 127) / 255);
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
    // What the caller said lay beneath when the source was last read (0: unknown).
    uint64_t beneath = 0;
    // Where the region's mask lies on the screen this frame, and whether it shows.
    int rx = 0, ry = 0;
    bool visible = false;
    // The blurred backdrop back at full size over the screen pixels
    // [fx0, fx1) × [fy0, fy1), made once per blur: a frame whose picture
    // changed over the same backdrop only masks and blends it.
    std::vector<uint32_t> full;
    int fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
    uint64_t fullSerial = 0;
    // The frames the current blur was composed in: the first works the
    // backdrop out pixel by pixel as it blends, as a window that appears or
    // moves needs it once; from the second on it is kept at full size.
    uint64_t framesSerial = 0;
    int frames = 0;
    // Composing without the full size: the taps of the mask's columns.
    std::vector<Tap> taps;

    // The full-size backdrop over the mask's box, brought up to date: each
    // pixel mixes the four reduced ones it lies between.
    void enlarge(int mx0, int my0, int mx1, int my1)
    {
        if (!full.empty() && fullSerial == blurSerial && fx0 == mx0 && fy0 == my0 && fx1 == mx1 && fy1 == my1)
            return;
        fx0 = mx0, fy0 = my0, fx1 = mx1, fy1 = my1;
        fullSerial = blurSerial;
        const int w = mx1 - mx0, bw = blurred.pixelWidth(), bh = blurred.pixelHeight();
        full.assign(size_t(w) * size_t(my1 - my0), 0);
        cairo_surface_flush(blurred.surface());
        const unsigned char* data = cairo_image_surface_get_data(blurred.surface());
        const size_t stride = size_t(cairo_image_surface_get_stride(blurred.surface()));
        std::vector<Tap> taps(static_cast<size_t>(w));
        for (int sx = mx0; sx < mx1; ++sx)
            taps[size_t(sx - mx0)] = tapAt(sx - x0, factor, bw);
        std::vector<uint16_t> mixed(size_t(bw) * 4);
        for (int sy = my0; sy < my1; ++sy) {
            mixRows(data, stride, tapAt(sy - y0, factor, bh), 0, bw - 1, mixed.data());
            uint32_t* out = full.data() + size_t(sy - my0) * size_t(w);
            int i = 0;
            for (; i + 1 < w; i += 2)
                store2(out + i, widen(mixed.data(), taps[size_t(i)], taps[size_t(i) + 1]));
            if (i < w)
                out[i] = first(widen(mixed.data(), taps[size_t(i)], taps[size_t(i)]));
        }
    }
};

size_t BackdropCache::bytes() const
{
    size_t n = pixelBytes(m_layer);
    for (const auto& e : m_entries)
        n += pixelBytes(e->source) + pixelBytes(e->candidate) + pixelBytes(e->blurred)
            + e->full.capacity() * sizeof(uint32_t) + e->taps.capacity() * sizeof(Tap);
    return n;
}

BackdropCache::BackdropCache() = default;
BackdropCache::~BackdropCache() = default;
BackdropCache::BackdropCache(BackdropCache&&) noexcept = default;
BackdropCache& BackdropCache::operator=(BackdropCache&&) noexcept = default;

void BackdropCache::compose(
    cairo_t* cr, const Bitmap& picture, const MaterialRecord& record, int x, int y, double alpha, double scale,
    uint64_t beneath)
{
    cairo_surface_t* screen = cairo_get_target(cr);
    if (!picture || !isArgbImage(screen) || !isArgbImage(picture.surface()) || alpha <= 0 || scale <= 0) {
        m_entries.clear();
        return;
    }
    const int sw = cairo_image_surface_get_width(screen), sh = cairo_image_surface_get_height(screen);
    cairo_surface_flush(screen);
    // Every region blurs the screen as it is beneath the window.
    m_entries.resize(record.regions.size());
    for (size_t i = 0; i < record.regions.size(); ++i) {
        if (!m_entries[i])
            m_entries[i] = std::make_unique<Entry>();
        Entry& e = *m_entries[i];
        update(e, record.regions[i], screen, sw, sh, x, y, scale, beneath);
        if (e.framesSerial != e.blurSerial) {
            e.framesSerial = e.blurSerial;
            e.frames = 0;
        }
        ++e.frames;
    }
    alpha = std::min(alpha, 1.0);
    const PixelBox window {x, y, x + picture.pixelWidth(), y + picture.pixelHeight()};

    // Straight into the screen where it may be painted: the clip's rectangles.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = clip->status == CAIRO_STATUS_SUCCESS;
    std::vector<PixelBox> boxes;
    for (int i = 0; whole && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const PixelBox b {int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height)};
        whole = b.x0 == r.x && b.y0 == r.y && b.x1 == r.x + r.width && b.y1 == r.y + r.height;
        boxes.push_back(b);
    }
    cairo_rectangle_list_destroy(clip);
    if (whole) {
        Target target {
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(screen)),
            size_t(cairo_image_surface_get_stride(screen)) / 4, 0, 0};
        for (PixelBox b : boxes) {
            b = b.intersected(window).intersected({0, 0, sw, sh});
            if (b.isEmpty())
                continue;
            blend(target, b, picture, record, x, y, alpha, true);
            cairo_surface_mark_dirty_rectangle(screen, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        }
        return;
    }
    // A clip of another shape: through a layer the size of the window, as
    // cairo paints. Fading, the backdrop and the picture each fade, as two layers do.
    const int pw = picture.pixelWidth(), ph = picture.pixelHeight();
    if (!m_layer || m_layer.pixelWidth() != pw || m_layer.pixelHeight() != ph)
        m_layer = Bitmap::create(pw, ph, 1);
    cairo_surface_flush(m_layer.surface());
    unsigned char* data = cairo_image_surface_get_data(m_layer.surface());
    const int stride = cairo_image_surface_get_stride(m_layer.surface());
    std::memset(data, 0, size_t(stride) * size_t(ph));
    Target layer {reinterpret_cast<uint32_t*>(data), size_t(stride) / 4, x, y};
    blend(layer, window, picture, record, x, y, 1, alpha >= 1);
    cairo_surface_mark_dirty(m_layer.surface());
    auto paint = [&](const Bitmap& b) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, b.surface(), x, y);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    };
    paint(m_layer);
    if (alpha < 1)
        paint(picture);
}

void BackdropCache::blend(
    const Target& target, const PixelBox& box, const Bitmap& picture, const MaterialRecord& record, int x, int y,
    double alpha, bool withPicture)
{
    cairo_surface_flush(picture.surface());
    const auto* pic = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture.surface()));
    const size_t picStride = size_t(cairo_image_surface_get_stride(picture.surface())) / 4;
    const unsigned fade = unsigned(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));

    // The regions that show in the box, with their full-size backdrops.
    struct Layer {
        Entry* e;
        const unsigned char* mask;
        size_t maskStride;
        int mx0, mx1; // the mask's columns in the box, in screen pixels
        int my1; // the mask's last row + 1, in screen pixels
        bool kept; // the full-size backdrop is kept
        int c0, c1; // else: the reduced columns the taps read
        size_t row; // and where the row's mix of them starts in a row's scratch
        const unsigned char* blurred;
        size_t blurredStride;
        int blurredHeight;
    };
    std::vector<Layer> layers;
    for (size_t i = 0; i < m_entries.size() && i < record.regions.size(); ++i) {
        Entry& e = *m_entries[i];
        const Bitmap& mask = record.regions[i].mask;
        if (!e.visible || !e.blurred || !mask)
            continue;
        Layer l {};
        l.e = &e;
        l.mx0 = std::max(box.x0, e.rx);
        l.mx1 = std::min(box.x1, e.rx + mask.pixelWidth());
        if (l.mx0 >= l.mx1 || std::max(box.y0, e.ry) >= std::min(box.y1, e.ry + mask.pixelHeight()))
            continue;
        cairo_surface_flush(mask.surface());
        l.mask = cairo_image_surface_get_data(mask.surface());
        l.maskStride = size_t(cairo_image_surface_get_stride(mask.surface()));
        l.my1 = e.ry + mask.pixelHeight();
        l.kept = e.frames > 1;
        if (l.kept) {
            e.enlarge(e.rx, e.ry, e.rx + mask.pixelWidth(), l.my1);
        } else {
            cairo_surface_flush(e.blurred.surface());
            l.blurred = cairo_image_surface_get_data(e.blurred.surface());
            l.blurredStride = size_t(cairo_image_surface_get_stride(e.blurred.surface()));
            l.blurredHeight = e.blurred.pixelHeight();
            e.taps.resize(size_t(l.mx1 - l.mx0));
            for (int sx = l.mx0; sx < l.mx1; ++sx)
                e.taps[size_t(sx - l.mx0)] = tapAt(sx - e.x0, e.factor, e.blurred.pixelWidth());
            l.c0 = e.taps.front().i0;
            l.c1 = e.taps.back().i1;
        }
        layers.push_back(l);
    }

    // For one row of the screen, composing without the full size: each
    // region's two reduced rows it lies between, mixed, at 16 times their value.
    size_t scratchSize = 0;
    for (Layer& l : layers)
        if (!l.kept) {
            l.row = scratchSize;
            scratchSize += size_t(l.c1 - l.c0 + 1) * 4;
        }

    // One region's blurred backdrop through its mask, faded, over the row:
    // kept at full size, or each pixel mixing the two reduced columns it lies
    // between in the row's mix.
    struct Reader {
        const unsigned char* m;
        const uint32_t* full;
        const Tap* taps;
        const uint16_t* row;
        Pixels2 at2(int sx) const { return full ? load2(full + sx) : widen(row, taps[sx], taps[sx + 1]); }
        Pixels2 at1(int sx) const { return full ? load1(full[sx]) : widen(row, taps[sx], taps[sx]); }
    };
    // Row `sy` of a region's mask and backdrop, by screen column.
    auto reader = [](const Layer& l, int sy, uint16_t* scratch) {
        const Entry& e = *l.e;
        return Reader {
            l.mask + size_t(sy - e.ry) * l.maskStride - e.rx,
            l.kept ? e.full.data() + size_t(sy - e.fy0) * size_t(e.fx1 - e.fx0) - e.fx0 : nullptr,
            e.taps.data() - l.mx0, scratch + l.row - size_t(l.c0) * 4};
    };
    // The columns of row `sy` where a region's backdrop is worked out (none
    // where the picture hides it wholly, at either end, when `trim`), with the
    // two reduced rows the row lies between mixed for them. Empty: none.
    auto prepare = [&](const Layer& l, const uint32_t* picRow, int sy, bool trim, uint16_t* scratch) {
        Entry& e = *l.e;
        int from = l.mx0, to = l.mx1;
        if (trim) {
            while (from < to && (picRow[from] >> 24) == 255)
                ++from;
            while (to > from && (picRow[to - 1] >> 24) == 255)
                --to;
        }
        if (from < to && !l.kept) {
            const int c0 = e.taps[size_t(from - l.mx0)].i0, c1 = e.taps[size_t(to - 1 - l.mx0)].i1;
            mixRows(
                l.blurred, l.blurredStride, tapAt(sy - e.y0, e.factor, l.blurredHeight), c0, c1,
                scratch + l.row + size_t(c0 - l.c0) * 4);
        }
        return std::pair {from, to};
    };

    auto backdrop
        = [&](const Layer& l, uint32_t* out, const uint32_t* hides, int sy, int from, int to, uint16_t* scratch) {
              const Reader r = reader(l, sy, scratch);
              const unsigned char* m = r.m;
              auto coverage = [&](int sx) { return (unsigned(m[sx]) * fade + 127) / 255; };
              int sx = from;
              for (; sx + 1 < to; sx += 2) {
                  // Where the picture hides it wholly, the backdrop is not worked out.
                  if (hides && (hides[sx] & hides[sx + 1]) >> 24 == 255)
                      continue;
                  const unsigned k0 = coverage(sx), k1 = coverage(sx + 1);
                  if (k0 == 0 && k1 == 0)
                      continue;
                  const Pixels2 b = div255(r.at2(sx) * weights(k0, k1));
                  store2(out + sx, over(b, load2(out + sx)));
              }
              if (sx < to) {
                  const unsigned k = coverage(sx);
                  if (k == 0)
                      return;
                  const Pixels2 b = div255(r.at1(sx) * weights(k, 0));
                  out[sx] = first(over(b, load1(out[sx])));
              }
          };
    // The window's picture, faded, over the row.
    auto window = [&](const uint32_t* from, uint32_t* out, int count) {
        int i = 0;
        for (; i + 1 < count; i += 2) {
            Pixels2 p = load2(from + i);
            const Pixels2 a = alphas(p);
            if (a[0] == 0 && a[4] == 0)
                continue;
            if (fade < 255)
                p = div255(p * uint16_t(fade));
            else if (a[0] == 255 && a[4] == 255) {
                std::memcpy(out + i, from + i, 8);
                continue;
            }
            store2(out + i, over(p, load2(out + i)));
        }
        if (i < count && from[i] != 0) {
            Pixels2 p = load1(from[i]);
            if (fade < 255)
                p = div255(p * uint16_t(fade));
            out[i] = first(over(p, load1(out[i])));
        }
    };

    // One region under the unfaded picture, the common case: its backdrop
    // and the picture in one pass over the row, the backdrop worked out only
    // where the picture lets it through. The same pixels as the two passes.
    auto fused
        = [&](const Layer& l, uint32_t* out, const uint32_t* picRow, int sy, int from, int to, uint16_t* scratch) {
              const Reader r = reader(l, sy, scratch);
              const unsigned char* m = r.m;
              int sx = from;
              for (; sx + 1 < to; sx += 2) {
                  const Pixels2 p = load2(picRow + sx);
                  const Pixels2 pa = alphas(p);
                  if (pa[0] == 255 && pa[4] == 255) {
                      std::memcpy(out + sx, picRow + sx, 8);
                      continue;
                  }
                  const unsigned k0 = m[sx], k1 = m[sx + 1];
                  Pixels2 o;
                  if (k0 == 255 && k1 == 255) {
                      const Pixels2 b = r.at2(sx);
                      const Pixels2 ba = alphas(b);
                      o = ba[0] == 255 && ba[4] == 255 ? b : over(b, load2(out + sx));
                  } else {
                      o = load2(out + sx);
                      if (k0 | k1)
                          o = over(div255(r.at2(sx) * weights(k0, k1)), o);
                  }
                  store2(out + sx, (pa[0] | pa[4]) == 0 ? o : over(p, o));
              }
              if (sx < to) {
                  const uint32_t p = picRow[sx];
                  if (p >> 24 == 255) {
                      out[sx] = p;
                      return;
                  }
                  Pixels2 o = load1(out[sx]);
                  if (const unsigned k = m[sx])
                      o = over(div255(r.at1(sx) * weights(k, 0)), o);
                  out[sx] = first(over(load1(p), o));
              }
          };

    // Rows apart write pixels apart: the two halves of the box go at once.
    const int width = std::max(1, box.x1 - box.x0);
    base::parallelFor(box.y0, box.y1, std::max(1, minimumPixelsApart / width), [&](int y0, int y1) {
        std::vector<uint16_t> rowScratch(scratchSize);
        uint16_t* scratch = rowScratch.data();
        for (int sy = y0; sy < y1; ++sy) {
            uint32_t* out = target.data + size_t(sy - target.originY) * target.stride - target.originX;
            const uint32_t* picRow = pic + size_t(sy - y) * picStride - x;
            if (layers.size() == 1 && withPicture && fade == 255 && sy >= layers.front().e->ry
                && sy < layers.front().my1) {
                const Layer& l = layers.front();
                window(picRow + box.x0, out + box.x0, l.mx0 - box.x0);
                if (const auto [from, to] = prepare(l, picRow, sy, true, scratch); from < to)
                    fused(l, out, picRow, sy, l.mx0, l.mx1, scratch);
                else
                    window(picRow + l.mx0, out + l.mx0, l.mx1 - l.mx0);
                window(picRow + l.mx1, out + l.mx1, box.x1 - l.mx1);
                continue;
            }
            for (const Layer& l : layers) {
                if (sy < l.e->ry || sy >= l.my1)
                    continue;
                const auto [from, to] = prepare(l, picRow, sy, withPicture && fade == 255, scratch);
                if (from < to)
                    backdrop(l, out, withPicture && fade == 255 ? picRow : nullptr, sy, from, to, scratch);
            }
            if (withPicture)
                window(picRow + box.x0, out + box.x0, box.x1 - box.x0);
        }
    });
}

bool BackdropCache::update(
    Entry& e, const MaterialRegion& region, cairo_surface_t* screen, int sw, int sh, int x, int y, double scale,
    uint64_t beneath)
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
        e.beneath = 0;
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
    const bool same = e.blurred && e.x0 == x0 && e.y0 == y0 && e.x1 == x1 && e.y1 == y1 && e.factor == f
        && e.radius == sigma && e.saturation == look.saturation;
    if (same && beneath && e.beneath == beneath) {
        // The same things beneath, in the same places: the same pixels.
        const bool wasVisible = std::exchange(e.visible, true);
        return moved || !wasVisible;
    }
    e.beneath = beneath;

    if (!e.candidate || e.candidate.pixelWidth() != w || e.candidate.pixelHeight() != h)
        e.candidate = Bitmap::create(w, h, 1);
    downscale(
        f, cairo_image_surface_get_data(screen), size_t(cairo_image_surface_get_stride(screen)), x0, y0, x1, y1,
        cairo_image_surface_get_data(e.candidate.surface()),
        size_t(cairo_image_surface_get_stride(e.candidate.surface())));
    cairo_surface_mark_dirty(e.candidate.surface());
    const bool wasVisible = std::exchange(e.visible, true);
    if (same && samePixels(e.source, e.candidate))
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
