/*
 * Builds picture bytes in memory for tests: big-endian integers, PNG chunks with their zlib CRC,
 * and JPEGs encoded through libjpeg from a per-pixel colour function.
 */
#include "support/ImageFiles.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>
#include <zlib.h>

namespace irvo::test {

// The most significant byte comes first, and each char keeps only the low 8 bits of its shift, so
// 13 gives three zero bytes and then 13.
std::string be32(uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

std::string pngChunk(std::string_view type, std::string_view data)
{
    // Exactly 4 bytes of type are read, so type must be at least that long; the CRC then runs on
    // through the data.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    return be32(uint32_t(data.size())) + std::string(type) + std::string(data) + be32(uint32_t(crc));
}

std::string
jpegOf(int width, int height, const std::function<std::array<int, 4>(int, int)>& colour, bool progressive, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output and sets out and size by the finish; the bytes are then copied
    // into a string and the buffer is freed with free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, int(info.next_scanline));
            for (size_t k = 0; k < 3; ++k)
                row[size_t(x) * 3 + k] = (unsigned char)c[k];
        }
        unsigned char* p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

} // namespace irvo::test
