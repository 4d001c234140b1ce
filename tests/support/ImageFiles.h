#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace irvo::test {

// Picture files made in memory, for the tests and benchmarks of what decodes them.

// Big-endian 32 bits, as PNG writes lengths and sizes.
std::string be32(uint32_t value);
// One PNG chunk: its length, type, data and the CRC over type and data.
std::string pngChunk(std::string_view type, std::string_view data);
// A JPEG of `colour(x, y)` ({r, g, b, a}, alpha ignored), baseline or progressive.
std::string jpegOf(
    int width, int height, const std::function<std::array<int, 4>(int, int)>& colour, bool progressive = false,
    int quality = 95);

} // namespace irvo::test
