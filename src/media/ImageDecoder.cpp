/*
 * Picks PNG or JPEG by signature, checks the stated width and height against a side limit before
 * decoding, and returns a cairo-backed bitmap or none. PNG is decoded by cairo's stream reader,
 * fed from memory. JPEG is decoded by libjpeg into an RGB buffer, which is then copied into a new
 * bitmap's pixels. A libjpeg error leaves by longjmp back to readJPEG, which cleans up and reports
 * failure.
 */
#include "media/ImageDecoder.h"

#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <vector>

namespace irvo {

namespace image_decoder_detail {

    bool isPNG(std::string_view b)
    {
        return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    }
    // Only two bytes are compared, but at least three must be present.
    bool isJPEG(std::string_view b) { return b.size() >= 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8; }

    // Reads four bytes at `at` as an unsigned big-endian number; the caller must have checked that
    // they exist.
    uint32_t bigEndian(std::string_view b, size_t at)
    {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16)
            | (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    }

    struct PngReader {
        std::string_view bytes;
        size_t offset = 0;
    };

    // cairo expects each call to supply exactly `length` bytes, so a request past the end fails
    // the whole decode rather than yielding a partial image.
    cairo_status_t readPNG(void* closure, unsigned char* data, unsigned int length)
    {
        auto* reader = static_cast<PngReader*>(closure);
        if (reader->bytes.size() - reader->offset < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, reader->bytes.data() + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }

    std::optional<ui::Bitmap> decodePNG(std::string_view bytes, int maxSide)
    {
        // The first chunk is the header: length, "IHDR", width, height.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR")
            return std::nullopt;
        // Width and height sit at offsets 16 and 20; a zero or over-limit side is refused before
        // cairo allocates anything.
        const uint32_t w = bigEndian(bytes, 16), h = bigEndian(bytes, 20);
        if (w == 0 || h == 0 || w > uint32_t(maxSide) || h > uint32_t(maxSide))
            return std::nullopt;
        PngReader reader {bytes};
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPNG, &reader);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return std::nullopt;
        }
        ui::Bitmap bitmap(surface);
        cairo_surface_destroy(surface);
        return bitmap;
    }

    struct JpegError {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // Replaces libjpeg's default error exit, which ends the process, with a jump back to readJPEG;
    // the manager is JpegError's first member, so the cast reaches the jmp_buf.
    [[noreturn]] void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
    void jpegQuiet(j_common_ptr, int) { }

    // Fills `pixels` (RGB rows) and the size; false on any failure. No C++
    // object with a destructor lives between the setjmp and a longjmp.
    bool readJPEG(std::string_view bytes, int maxSide, std::vector<unsigned char>& pixels, int& width, int& height)
    {
        jpeg_decompress_struct info;
        JpegError error;
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = jpegFailed;
        error.manager.emit_message = jpegQuiet;
        // Any later libjpeg error lands here, possibly with the decompressor half built;
        // destroying it frees what it allocated.
        if (setjmp(error.jump)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
        // Only the header has been read so far, so a file claiming an oversized picture is refused
        // before any pixel memory is allocated.
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0
            || info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        // Every colour space is asked to come out as three bytes per pixel, which the copy in
        // decodeJPEG assumes.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        width = int(info.output_width);
        height = int(info.output_height);
        const size_t stride = size_t(width) * 3;
        pixels.resize(stride * size_t(height));
        // Rows are read one at a time straight into their place in `pixels`; a corrupt stream
        // jumps to the setjmp branch instead.
        while (info.output_scanline < info.output_height) {
            unsigned char* row = pixels.data() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }

    std::optional<ui::Bitmap> decodeJPEG(std::string_view bytes, int maxSide)
    {
        std::vector<unsigned char> pixels;
        int w = 0, h = 0;
        if (!readJPEG(bytes, maxSide, pixels, w, h))
            return std::nullopt;
        ui::Bitmap bitmap = ui::Bitmap::create(w, h);
        cairo_surface_t* surface = bitmap.surface();
        // cairo needs a flush before its memory is written directly, and mark_dirty afterwards, so
        // that later drawing sees the new pixels.
        cairo_surface_flush(surface);
        unsigned char* out = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Output rows are addressed by the surface stride, which may exceed width times four,
        // while input rows are packed at width times three.
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
            const unsigned char* in = pixels.data() + size_t(y) * size_t(w) * 3;
            // Each pixel becomes one 32-bit word with a full top byte, then red, green and blue:
            // RGB 10, 20, 30 gives 0xFF0A141E.
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (uint32_t(in[3 * x]) << 16) | (uint32_t(in[3 * x + 1]) << 8) | in[3 * x + 2];
        }
        cairo_surface_mark_dirty(surface);
        return bitmap;
    }

} // namespace image_decoder_detail

std::optional<ui::Bitmap> ImageDecoder::decode(std::string_view bytes, int maxSide)
{
    using namespace image_decoder_detail;
    // The format is chosen by signature alone, so an empty buffer or any other format gives none.
    if (isPNG(bytes))
        return decodePNG(bytes, maxSide);
    if (isJPEG(bytes))
        return decodeJPEG(bytes, maxSide);
    return std::nullopt;
}

} // namespace irvo
