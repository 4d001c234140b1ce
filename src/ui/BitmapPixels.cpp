/*
 * Copies premultiplied ARGB pixels into a new bitmap, measures the bytes a bitmap's pixels take,
 * and clears a rectangle of pixels to transparent. Each function works on the cairo image
 * surface's memory directly: it flushes before touching the bytes and marks them dirty afterwards,
 * so cairo sees the change. Rows are handled one at a time because a surface's stride can be wider
 * than its pixels.
 */
#include "ui/BitmapPixels.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace irvo::ui {

Bitmap bitmapFromPixels(int pixelWidth, int pixelHeight, std::span<const uint32_t> pixels, double scale)
{
    // The product is taken in size_t, so a large width × height cannot overflow int. A span longer
    // than needed is accepted; only its first width × height pixels are copied.
    if (pixelWidth < 1 || pixelHeight < 1 || pixels.size() < size_t(pixelWidth) * size_t(pixelHeight))
        return {};
    Bitmap bitmap = Bitmap::create(pixelWidth, pixelHeight, scale);
    cairo_surface_t* surface = bitmap.surface();
    // Flushing first lets any pending cairo drawing reach memory before it is overwritten.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The source rows are packed at pixelWidth pixels each, while the surface's rows are `stride`
    // bytes apart and may be padded. A single memcpy would therefore skew every row after the
    // first.
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(data + size_t(y) * stride, pixels.data() + size_t(y) * pixelWidth, size_t(pixelWidth) * 4);
    // Without this, cairo could keep using copies of the surface made before the write.
    cairo_surface_mark_dirty(surface);
    return bitmap;
}

size_t pixelBytes(const Bitmap& bitmap)
{
    if (!bitmap)
        return 0;
    cairo_surface_t* s = bitmap.surface();
    // Image surfaces are counted with their row padding (stride × height). Any other surface is
    // estimated at four bytes a pixel.
    if (cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE)
        return size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
    return size_t(bitmap.pixelWidth()) * size_t(bitmap.pixelHeight()) * 4;
}

void clearPixels(const Bitmap& bitmap, int x, int y, int width, int height)
{
    if (!bitmap)
        return;
    cairo_surface_t* s = bitmap.surface();
    // Any surface that is not an ARGB32 image goes through cairo's CLEAR operator, whose result
    // the byte loop below reproduces for ARGB32.
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        cairo_t* cr = cairo_create(s);
        cairo_rectangle(cr, x, y, width, height);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
        cairo_destroy(cr);
        return;
    }
    // The rectangle is clamped to the surface. For example, x = -3 and width = 10 on a surface 5
    // wide clears columns [0, 5).
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, cairo_image_surface_get_width(s));
    const int y1 = std::min(y + height, cairo_image_surface_get_height(s));
    if (x1 <= x0 || y1 <= y0)
        return;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int row = y0; row < y1; ++row)
        std::memset(data + size_t(row) * size_t(stride) + size_t(x0) * 4, 0, size_t(x1 - x0) * 4);
    // Only the cleared rectangle is marked dirty, not the whole surface.
    cairo_surface_mark_dirty_rectangle(s, x0, y0, x1 - x0, y1 - y0);
}

} // namespace irvo::ui
