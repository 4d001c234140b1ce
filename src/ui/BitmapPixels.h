#pragma once

#include "ui/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace irvo::ui {

// A bitmap holding a copy of premultiplied ARGB pixels, row by row (what
// screen captures deliver). Too few pixels for the size give an empty bitmap.
Bitmap bitmapFromPixels(int pixelWidth, int pixelHeight, std::span<const uint32_t> pixels, double scale = 1);

// The memory a bitmap's pixels take (its rows, as its format lays them
// out: four bytes a pixel in colour, one in an alpha mask), as caches count it.
size_t pixelBytes(const Bitmap& bitmap);

// Makes a rectangle of device pixels transparent (as much of it as the bitmap
// has): for a colour bitmap, what clearing it through cairo does, without
// cairo's set-up for a few pixels.
void clearPixels(const Bitmap& bitmap, int x, int y, int width, int height);

} // namespace irvo::ui
