#pragma once

#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Path.h"

#include <cstddef>

namespace irvo::ui {

// A filled shape blurred once and kept, for drawings whose blurred parts only
// move from frame to frame: each frame places the same image instead of
// blurring again. Sprites are shared through a small process-wide cache keyed
// by what they show, bounded by count and bytes; any thread. A wide blur
// leaves no fine detail, so its sprite keeps fewer pixels than it covers
// (`image()` has a lower scale) and is stretched back smoothly when drawn.
class BlurredSprite {
public:
    // An ellipse of `size` points filled with the plain colour `color`, blurred
    // with `radius` points, at `scale` pixels per point.
    static BlurredSprite ellipse(Size size, const Color& color, double radius, double scale);

    // What the shared cache holds, in bytes of pixels.
    static size_t cacheBytes();

    explicit operator bool() const { return bool(m_image); }
    const Bitmap& image() const { return m_image; }
    // How far the blur reaches past the shape, in points.
    double padding() const { return m_padding; }

    // Draws the sprite with the shape's centre at `centre`; one kept at full
    // resolution is snapped to whole device pixels, so no resampling is needed.
    void draw(GraphicsContext& g, Point centre, double opacity = 1) const;

private:
    Bitmap m_image;
    Size m_shape {};
    double m_padding = 0;
    double m_scale = 1; // device pixels per point it is drawn at
};

} // namespace irvo::ui
