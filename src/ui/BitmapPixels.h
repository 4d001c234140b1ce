#pragma once

#include "ui/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace irvo::ui {

// A bitmap holding a copy of premultiplied ARGB pixels, row by row (what
// screen captures deliver). Too few pixels for the size give an empty bitmap.
Bitmap bitmapFromPixels(int pixelWidth, int pixelHeight, std::span<const uint32_t> pixels, double scale = 1);

// The memory a bitmap's pixels take (four bytes each), as caches count it.
inline size_t pixelBytes(const Bitmap& bitmap)
{
    return bitmap ? size_t(bitmap.pixelWidth()) * size_t(bitmap.pixelHeight()) * 4 : 0;
}

} // namespace irvo::ui
