#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Styles.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace irvo::ui {

// A raster image (premultiplied ARGB), at a given scale (pixels per point).
class Bitmap {
public:
    Bitmap() = default;
    // Takes a reference to `surface`.
    explicit Bitmap(cairo_surface_t* surface, double scale = 1);
    static Bitmap create(int pixelWidth, int pixelHeight, double scale = 1);
    static Bitmap loadPNG(const std::filesystem::path& path, double scale = 1);

    explicit operator bool() const { return m_surface != nullptr; }
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return m_scale; }
    Size size() const { return {pixelWidth() / m_scale, pixelHeight() / m_scale}; }
    cairo_surface_t* surface() const { return m_surface.get(); }
    // Whether this is the only holder of the pixels (no copy, no cairo reference).
    bool isUniquelyHeld() const;
    // Un-premultiplied sRGB colour of a pixel.
    Color pixel(int x, int y) const;
    // The colour at a point (in points), sampled at its pixel.
    Color colorAt(Point p) const { return pixel(int(p.x * m_scale), int(p.y * m_scale)); }
    bool writePNG(const std::filesystem::path& path) const;
    friend bool operator==(const Bitmap& a, const Bitmap& b) { return a.m_surface == b.m_surface; }

private:
    std::shared_ptr<cairo_surface_t> m_surface;
    double m_scale = 1;
};

// What `GraphicsContext::drawLayer` kept of a layer, and where it was drawn for.
struct LayerCache {
    Bitmap picture;
    std::array<double, 22> placement {}; // the device transform's part that whole pixels do not move, and the colours
};

// Immediate-mode drawing for `Canvas` and the kit's own controls. Coordinates are
// points; state (transform, opacity, clip) is saved and restored around `drawLayer`.
class GraphicsContext {
public:
    GraphicsContext(cairo_t* cr, ColorScheme scheme, double scale = 1);

    ColorScheme colorScheme() const { return m_scheme; }
    double displayScale() const { return m_scale; }

    void fill(const Path& path, const Paint& paint);
    void stroke(const Path& path, const Paint& paint, const StrokeStyle& style);
    void stroke(const Path& path, const Paint& paint, double lineWidth)
    {
        stroke(path, paint, StrokeStyle {.lineWidth = lineWidth});
    }
    // Draws one line of text with its anchor point at `at`.
    void drawText(
        const std::string& text, Point at, const Font& font, const Paint& paint,
        UnitPoint anchor = UnitPoint::center());
    Size measureText(const std::string& text, const Font& font) const;
    void drawImage(const Bitmap& image, const Rect& into, double opacity = 1);
    void drawSymbol(const std::string& name, const Rect& into, const Paint& paint);

    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotate(double degrees);
    void clip(const Path& path);
    void setOpacity(double opacity) { m_opacity = opacity; }
    double opacity() const { return m_opacity; }
    void setBlendMode(BlendMode mode);

    // Draws `body` into a layer that is composited once, after the filters added
    // inside it (blur, alpha threshold) ran over it. Below a `resolution` of 1
    // the layer has that fraction of the device's pixels and is scaled back up:
    // for content that is blurred anyway, a fraction of the work.
    void drawLayer(const std::function<void(GraphicsContext&)>& body, double resolution = 1);
    // The same over the whole of `area`, and only there, whatever the clip; kept in `kept` and
    // drawn again only when it lands otherwise on the device pixels (or the
    // colours it resolves change): for a body that draws the same as long as
    // its owner keeps `kept`.
    void drawLayer(LayerCache& kept, const Rect& area, const std::function<void(GraphicsContext&)>& body);
    void addBlurFilter(double radius);
    // Keeps pixels whose alpha is at least `minimum`, painted in `color`; drops the rest.
    void addAlphaThresholdFilter(double minimum, const Color& color);

    cairo_t* cairo() const { return m_cr; }
    // Drawing the host's own picture (not an offscreen copy): views note where they draw.
    void setRecording(bool recording) { m_recording = recording; }
    bool recording() const { return m_recording; }
    // What `Paint::foreground()` and the accent colour resolve to here.
    void setForeground(const Color& c) { m_foreground = c; }
    const Color& foreground() const { return m_foreground; }
    void setTint(std::optional<Color> c) { m_tint = c; }
    Color resolve(const Color& c) const;
    // Sets the cairo source to `paint` over `bounds` (gradients are laid over it).
    void setSource(const Paint& paint, const Rect& bounds, double extraOpacity = 1);

private:
    // The layer `body` draws, `width` × `height` device pixels from (`x`, `y`)
    // on the device, at `resolution`, filtered.
    Bitmap layerPicture(
        const std::function<void(GraphicsContext&)>& body, int x, int y, int width, int height, double resolution);
    void paintLayer(const Bitmap& layer, int x, int y, double resolution);

    cairo_t* m_cr;
    ColorScheme m_scheme;
    double m_scale;
    double m_opacity = 1;
    bool m_recording = false;
    BlendMode m_blend = BlendMode::normal;
    Color m_foreground = Color(0, 0, 0, 0.85);
    std::optional<Color> m_tint;
    double m_blurFilter = 0;
    std::optional<std::pair<double, Color>> m_thresholdFilter;
};

} // namespace irvo::ui
