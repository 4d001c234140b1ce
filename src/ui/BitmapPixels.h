#pragma once

#include "ui/Canvas.h"

#include <cstdint>
#include <span>

namespace irvo::ui {

// A bitmap holding a copy of premultiplied ARGB pixels, row by row (what
// screen captures deliver). Too few pixels for the size give an empty bitmap.
Bitmap bitmapFromPixels(int pixelWidth, int pixelHeight, std::span<const uint32_t> pixels, double scale = 1);

} // namespace irvo::ui
