/*
 * Derives the island mark's outline and pill from the image side and line width, then strokes and
 * fills them in black into a bitmap.
 */
#include "controls/IslandSymbol.h"

#include <cairo.h>

#include <cmath>

namespace irvo::IslandSymbol {

Geometry geometry(double side, double line)
{
    const double x = line / 2 + side * 0.04;
    const double y = line / 2 + side * 0.12;
    const ui::Rect outline(x, y, side - 2 * x, side * 0.76 - line);
    const double pillHeight = side * 0.15;
    const ui::Rect pill(side * 0.29, outline.y + side * 0.14, side * 0.42, pillHeight);
    return {outline, side * 0.16, pill, line};
}

ui::Bitmap image(double side, double line, double scale)
{
    const Geometry g = geometry(side, line);
    // Rounding up makes the bitmap cover the whole side.
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    ui::Bitmap bitmap = ui::Bitmap::create(pixels, pixels, scale);
    cairo_t* cr = cairo_create(bitmap.surface());
    {
        ui::GraphicsContext gc(cr, ui::ColorScheme::light, scale);
        gc.scaleBy(scale, scale);
        // Plain circular corners, as a rounded rectangle of equal x and y radii draws them.
        gc.stroke(ui::Path().addRoundedRect(g.outline, g.outlineRadius, false), ui::Color::black(), g.lineWidth);
        gc.fill(ui::Path().addRoundedRect(g.pill, g.pill.height / 2, false), ui::Color::black());
    }
    cairo_destroy(cr);
    cairo_surface_flush(bitmap.surface());
    return bitmap;
}

} // namespace irvo::IslandSymbol
