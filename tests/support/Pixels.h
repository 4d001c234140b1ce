#pragma once

#include "ui/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

namespace irvo::test {

// The largest difference of any channel of any pixel of two images of one
// size, in 1/255, leaving out `margin` pixels along the edges.
inline int maxDifference(const ui::Bitmap& a, const ui::Bitmap& b, int margin = 0)
{
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const int stride = cairo_image_surface_get_stride(a.surface());
    const unsigned char* pa = cairo_image_surface_get_data(a.surface());
    const unsigned char* pb = cairo_image_surface_get_data(b.surface());
    int most = 0;
    for (int y = margin; y < a.pixelHeight() - margin; ++y)
        for (int x = margin * 4; x < (a.pixelWidth() - margin) * 4; ++x)
            most = std::max(most, std::abs(int(pa[y * stride + x]) - int(pb[y * stride + x])));
    return most;
}

} // namespace irvo::test
