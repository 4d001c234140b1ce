#include "ui/BitmapPixels.h"

#include <cairo.h>

#include <cstring>

namespace irvo::ui {

Bitmap bitmapFromPixels(int pixelWidth, int pixelHeight, std::span<const uint32_t> pixels, double scale)
{
    if (pixelWidth < 1 || pixelHeight < 1 || pixels.size() < size_t(pixelWidth) * size_t(pixelHeight))
        return {};
    Bitmap bitmap = Bitmap::create(pixelWidth, pixelHeight, scale);
    cairo_surface_t* surface = bitmap.surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(data + size_t(y) * stride, pixels.data() + size_t(y) * pixelWidth, size_t(pixelWidth) * 4);
    cairo_surface_mark_dirty(surface);
    return bitmap;
}

size_t pixelBytes(const Bitmap& bitmap)
{
    if (!bitmap)
        return 0;
    cairo_surface_t* s = bitmap.surface();
    if (cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE)
        return size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
    return size_t(bitmap.pixelWidth()) * size_t(bitmap.pixelHeight()) * 4;
}

} // namespace irvo::ui
