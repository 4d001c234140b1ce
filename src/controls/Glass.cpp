/*
 * Builds rounded masks that stretch, and rounds windows. `roundedMask` draws a black rounded
 * square just large enough for four corners plus one stretchable point. `resized` cuts a
 * `StretchableImage` into a 3 × 3 grid and scales each cell into place, so the corners keep their
 * size while the edges and middle stretch. `clip` passes a corner radius straight to the window.
 */
#include "controls/Glass.h"

#include "appkit/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace irvo::Glass {

StretchableImage roundedMask(double radius, double scale)
{
    // A negative radius becomes 0. Example: radius 22 at scale 2 gives side 45 and a 90-pixel
    // bitmap; the extra point is the middle that stretches.
    radius = std::max(0.0, radius);
    const double side = 2 * radius + 1;
    const int pixels = std::max(1, int(std::lround(side * scale)));
    StretchableImage mask {ui::Bitmap::create(pixels, pixels, scale), ui::EdgeInsets::all(radius)};
    cairo_t* cr = cairo_create(mask.bitmap.surface());
    {
        // The inner scope ends the graphics context before `cr` is destroyed.
        ui::GraphicsContext gc(cr, ui::ColorScheme::light, scale);
        gc.scaleBy(scale, scale);
        // Circular corners of equal x and y radii.
        gc.fill(ui::Path().addRoundedRect(ui::Rect(0, 0, side, side), radius, false), ui::Color::black());
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask.bitmap.surface());
    return mask;
}

ui::Bitmap StretchableImage::resized(ui::Size target) const
{
    const double scale = bitmap.scale();
    ui::Bitmap out = ui::Bitmap::create(
        std::max(1, int(std::lround(target.width * scale))), std::max(1, int(std::lround(target.height * scale))),
        scale);
    // An empty source gives a blank bitmap of the target size.
    if (!bitmap)
        return out;
    const ui::Size from = size();
    // Source and destination edges of the three columns and rows, in points.
    const double sx[4] = {0, capInsets.leading, from.width - capInsets.trailing, from.width};
    const double sy[4] = {0, capInsets.top, from.height - capInsets.bottom, from.height};
    const double dx[4] = {0, capInsets.leading, target.width - capInsets.trailing, target.width};
    const double dy[4] = {0, capInsets.top, target.height - capInsets.bottom, target.height};
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, scale, scale);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            const double dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            // Cells with no area are skipped, such as the middle when the target is narrower than
            // both insets together.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
                continue;
            cairo_save(cr);
            cairo_rectangle(cr, dx[col], dy[row], dw, dh);
            cairo_clip(cr);
            // These steps map the source cell onto the destination cell, then undo the pixel scale
            // because the source surface is measured in pixels.
            cairo_translate(cr, dx[col], dy[row]);
            cairo_scale(cr, dw / sw, dh / sh);
            cairo_translate(cr, -sx[col], -sy[row]);
            cairo_scale(cr, 1 / scale, 1 / scale);
            cairo_set_source_surface(cr, bitmap.surface(), 0, 0);
            // Padding keeps the scaled edges from blending with transparent pixels outside the
            // source.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

void clip(ui::Window& window, double cornerRadius) { window.setContentCornerRadius(cornerRadius); }

} // namespace irvo::Glass
