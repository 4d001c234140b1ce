#pragma once

#include "ui/Canvas.h"
#include "ui/Color.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace irvo::ui {

// A part of a window's picture filled with a material: where, in the picture's
// pixels, the blurred backdrop shows through the material's tint.
struct MaterialRegion {
    Material material = Material::regular;
    ColorScheme scheme = ColorScheme::light;
    // The mask's top-left in the picture's pixels.
    int x = 0;
    int y = 0;
    // An alpha image: how much of the backdrop the blur replaces at each pixel
    // (the fill's coverage and opacity, less what the picture had already
    // covered there, for a material over the window's own opaque content
    // has nothing of the screen beneath it).
    Bitmap mask;
};

// What one drawing of a picture recorded of its material fills.
struct MaterialRecord {
    // Whether the fills were drawn as their tints only, leaving the blurred
    // backdrop to whoever places the picture; otherwise in their plain colours.
    bool backdrop = false;
    // Different for every drawing: the regions' pixels are those of this one.
    uint64_t generation = 0;
    std::vector<MaterialRegion> regions;
};

// While one lives on the current thread, pictures that hosts draw there leave
// their material fills to the backdrop (a compositor drawing the screen).
// Elsewhere, as when a view is rendered on its own, materials keep their plain
// colours. Nests.
class MaterialBackdropScope {
public:
    MaterialBackdropScope();
    ~MaterialBackdropScope();
    MaterialBackdropScope(const MaterialBackdropScope&) = delete;
    MaterialBackdropScope& operator=(const MaterialBackdropScope&) = delete;
};

// Whether a scope lives on the current thread.
bool materialBackdropActive();

// A host is about to draw its picture anew on `surface`: the record starts empty.
void beginMaterialRecord(cairo_surface_t* surface);
// The record of the last drawing on `surface`, if any.
const MaterialRecord* materialRecord(cairo_surface_t* surface);
// Fills `path` with `material` for a picture drawn for the backdrop: records
// the region and draws the tint. False (nothing drawn) where the picture has
// no such record, or the fill lies over content the picture already covered:
// the caller then draws the plain colour.
bool fillMaterialOverBackdrop(cairo_t* cr, const Path& path, Material material, ColorScheme scheme, double alpha);

// The blurred backdrops of one window's materials, kept from frame to frame:
// the blur runs again only when the pixels beneath a region change, or the
// region moves. Main thread.
class BackdropCache {
public:
    BackdropCache();
    ~BackdropCache();
    BackdropCache(BackdropCache&&) noexcept;
    BackdropCache& operator=(BackdropCache&&) noexcept;

    // Paints a window's `picture` (drawn with `record`) on the screen that
    // `cr` composes (an ARGB image, in any transform) with its top-left at
    // pixel (x, y), faded by `alpha`: under each material region, the blurred,
    // saturated picture of what the screen shows there; over it, the picture
    // with the materials' tints. `scale` is in pixels per point. `beneath`,
    // when not 0, stands for everything the screen shows under the window: a
    // frame that gives the same as the last one's, over the same pixels, takes
    // the backdrop as unchanged without reading the screen.
    void compose(
        cairo_t* cr, const Bitmap& picture, const MaterialRecord& record, int x, int y, double alpha, double scale,
        uint64_t beneath = 0);
    // How many times a backdrop was blurred (a test of the cache).
    uint64_t blurs() const { return m_blurs; }
    // The bytes its pictures and rows hold.
    size_t bytes() const;

private:
    struct Entry;
    // Pixels [x0, x1) × [y0, y1).
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
        PixelBox intersected(const PixelBox& o) const
        {
            return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        }
    };
    // ARGB pixels written in place, whose (0, 0) is the screen's (originX, originY).
    struct Target {
        uint32_t* data;
        size_t stride; // in pixels
        int originX, originY;
    };
    // Brings a region's blurred backdrop up to date; true when it changed.
    bool update(
        Entry& e, const MaterialRegion& region, cairo_surface_t* screen, int sw, int sh, int x, int y, double scale,
        uint64_t beneath);
    // Paints `box` (screen pixels) of `target`: each region's backdrop through
    // its mask, then, `withPicture`, the picture at (x, y); all faded by `alpha`.
    void blend(
        const Target& target, const PixelBox& box, const Bitmap& picture, const MaterialRecord& record, int x, int y,
        double alpha, bool withPicture);

    std::vector<std::unique_ptr<Entry>> m_entries;
    uint64_t m_blurs = 0;
    // For a clip that is not a few rectangles: the window's layer, painted as cairo does.
    Bitmap m_layer;
};

} // namespace irvo::ui
