#include "ui/ImageDecoder.h"

#include <cairo.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace irvo::ui {

namespace image_decoder_detail {

    bool withinCaps(uint64_t width, uint64_t height, int sideLimit)
    {
        return width > 0 && height > 0 && width <= uint64_t(sideLimit) && height <= uint64_t(sideLimit)
            && width * height <= uint64_t(ImageDecoder::maxPixels);
    }

    uint32_t bigEndian(std::string_view b, size_t at)
    {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16)
            | (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    }

    // ---- Pixels ---------------------------------------------------------------------

    // The pixels come from the C++ allocator, as libpng's memory and the work
    // buffers do, so that everything a decoding costs is counted in one place.
    const cairo_user_data_key_t ownedPixels {};

    void releasePixels(void* data) { delete[] static_cast<unsigned char*>(data); }

    // An ARGB picture whose pixels are not cleared: every caller writes them all.
    Bitmap uninitialisedBitmap(int width, int height, double scale)
    {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
        if (stride <= 0)
            return {};
        auto* data = new (std::nothrow) unsigned char[size_t(stride) * size_t(height)];
        if (!data)
            return {};
        cairo_surface_t* surface
            = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
            || cairo_surface_set_user_data(surface, &ownedPixels, data, releasePixels) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            delete[] data;
            return {};
        }
        Bitmap bitmap(surface, scale);
        cairo_surface_destroy(surface);
        return bitmap;
    }

    uint32_t premultiplied(const unsigned char* rgba)
    {
        const uint32_t a = rgba[3];
        if (a == 255)
            return 0xFF000000u | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
        auto times = [a](uint32_t c) {
            const uint32_t t = c * a + 128;
            return (t + (t >> 8)) >> 8; // c * a / 255, rounded
        };
        return (a << 24) | (times(rgba[0]) << 16) | (times(rgba[1]) << 8) | times(rgba[2]);
    }

    // Where decoded rows go: `count` 8-bit RGBA pixels of row `y`, the first
    // at column `x` and the next every `step` columns (an interlaced PNG's
    // passes deliver every second, fourth or eighth pixel). Never throws.
    class RowSink {
    public:
        virtual void put(int y, int x, int step, int count, const unsigned char* rgba) = 0;

    protected:
        ~RowSink() = default;
    };

    // Writes the rows into a picture of the same size.
    class WholeSink final : public RowSink {
    public:
        explicit WholeSink(const Bitmap& bitmap)
            : m_data(cairo_image_surface_get_data(bitmap.surface()))
            , m_stride(size_t(cairo_image_surface_get_stride(bitmap.surface())))
        {
        }
        void put(int y, int x, int step, int count, const unsigned char* rgba) override
        {
            auto* row = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_stride);
            for (int k = 0; k < count; ++k, x += step, rgba += 4)
                row[x] = premultiplied(rgba);
        }

    private:
        unsigned char* m_data;
        size_t m_stride;
    };

    // Averages the rows into a `side` square cut from the centre of the
    // picture (a box filter: each square's pixel is the mean of the area it
    // covers, pixels on a border shared by their overlap), keeping one row of
    // sums and the square's.
    class AreaSink final : public RowSink {
    public:
        AreaSink(int width, int height, int side)
            : m_side(side)
            , m_crop(std::min(width, height))
            , m_columns(spans(width, (width - m_crop) / 2))
            , m_rows(spans(height, (height - m_crop) / 2))
            , m_line(size_t(side) * 4)
            , m_sums(size_t(side) * size_t(side) * 4)
        {
        }

        void put(int y, int x, int step, int count, const unsigned char* rgba) override
        {
            const Span row = m_rows[size_t(y)];
            if (row.cell < 0)
                return;
            std::fill(m_line.begin(), m_line.end(), 0.f);
            for (int k = 0; k < count; ++k, x += step, rgba += 4) {
                const Span column = m_columns[size_t(x)];
                if (column.cell < 0)
                    continue;
                const float alpha = rgba[3], opacity = alpha / 255.f;
                const float value[4] = {rgba[0] * opacity, rgba[1] * opacity, rgba[2] * opacity, alpha};
                float* cell = &m_line[size_t(column.cell) * 4];
                for (int c = 0; c < 4; ++c)
                    cell[c] += column.share * value[c];
                if (column.share < 1)
                    for (int c = 0; c < 4; ++c)
                        cell[4 + c] += (1 - column.share) * value[c];
            }
            addLine(row.cell, row.share);
            if (row.share < 1)
                addLine(row.cell + 1, 1 - row.share);
        }

        std::optional<Bitmap> finish(double scale) const
        {
            Bitmap out = uninitialisedBitmap(m_side, m_side, scale);
            if (!out)
                return std::nullopt;
            unsigned char* data = cairo_image_surface_get_data(out.surface());
            const size_t stride = size_t(cairo_image_surface_get_stride(out.surface()));
            // Every cell covers (crop / side)² pixels.
            const float perCell = float(m_crop) / float(m_side), area = perCell * perCell;
            auto level = [area](float sum, float most) {
                return uint32_t(std::clamp(std::lround(sum / area), 0L, long(most)));
            };
            for (int j = 0; j < m_side; ++j) {
                auto* row = reinterpret_cast<uint32_t*>(data + size_t(j) * stride);
                for (int i = 0; i < m_side; ++i) {
                    const float* sum = &m_sums[(size_t(j) * size_t(m_side) + size_t(i)) * 4];
                    const uint32_t a = level(sum[3], 255);
                    row[i] = (a << 24) | (level(sum[0], float(a)) << 16) | (level(sum[1], float(a)) << 8)
                        | level(sum[2], float(a));
                }
            }
            cairo_surface_mark_dirty(out.surface());
            return out;
        }

    private:
        // Where a picture's pixel falls in the square: `share` of it in `cell`,
        // the rest in the next; no cell when it lies outside the cut.
        struct Span {
            int cell = -1;
            float share = 0;
        };

        // Pixel t of the cut spans [t·side, (t+1)·side) and cell i spans
        // [i·crop, (i+1)·crop), in units of 1/side of a cell; as crop ≥ side,
        // a pixel touches at most two cells.
        std::vector<Span> spans(int length, int offset) const
        {
            std::vector<Span> out(static_cast<size_t>(length));
            const long side = m_side, crop = m_crop;
            for (long t = 0; t < crop; ++t) {
                const long cell = t * side / crop;
                const long inCell = std::min((cell + 1) * crop, (t + 1) * side) - t * side;
                out[size_t(t + offset)] = {int(cell), float(inCell) / float(side)};
            }
            return out;
        }

        void addLine(int cellRow, float share)
        {
            float* sums = &m_sums[size_t(cellRow) * size_t(m_side) * 4];
            for (size_t k = 0; k < m_line.size(); ++k)
                sums[k] += share * m_line[k];
        }

        int m_side;
        int m_crop;
        std::vector<Span> m_columns;
        std::vector<Span> m_rows;
        std::vector<float> m_line;
        std::vector<float> m_sums;
    };

    // ---- PNG ------------------------------------------------------------------------

    constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);

    bool isPNG(std::string_view b) { return b.starts_with(pngSignature); }

    struct PngHeader {
        uint32_t width = 0;
        uint32_t height = 0;
        bool interlaced = false;
    };

    // The bit depths each colour type allows.
    bool depthFits(int colourType, int bitDepth)
    {
        switch (colourType) {
        case 0:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6:
            return bitDepth == 8 || bitDepth == 16;
        default:
            return false;
        }
    }

    // Deflate turns one compressed byte into at most 1032 (a 258-byte match
    // in two bits), so the image data present bounds the rows it can hold.
    constexpr uint64_t maxDeflateRatio = 1032;

    // Walks the chunks before anything is decoded: each must fit in the bytes
    // present, the header must come first and hold a picture within the caps,
    // and image data and the end chunk must be there, in an amount that can
    // hold the rows the header claims.
    std::optional<PngHeader> checkPNG(std::string_view b, int sideLimit)
    {
        if (!isPNG(b))
            return std::nullopt;
        std::optional<PngHeader> header;
        int bitDepth = 0, colourType = 0;
        bool palette = false, ended = false;
        uint64_t imageData = 0;
        for (size_t at = pngSignature.size(); !ended;) {
            if (b.size() - at < 12)
                return std::nullopt;
            const uint32_t length = bigEndian(b, at);
            const std::string_view type = b.substr(at + 4, 4);
            if (length > 0x7FFFFFFFu || length > b.size() - at - 12)
                return std::nullopt;
            const std::string_view data = b.substr(at + 8, length);
            if (!header) {
                if (type != "IHDR" || length != 13)
                    return std::nullopt;
                header = PngHeader {bigEndian(data, 0), bigEndian(data, 4), data[12] == 1};
                bitDepth = uint8_t(data[8]);
                colourType = uint8_t(data[9]);
                if (!depthFits(colourType, bitDepth) || data[10] != 0 || data[11] != 0 || uint8_t(data[12]) > 1
                    || !withinCaps(header->width, header->height, sideLimit))
                    return std::nullopt;
            } else if (type == "IHDR") {
                return std::nullopt;
            } else if (type == "PLTE") {
                palette = true;
            } else if (type == "IDAT") {
                imageData += length;
            } else if (type == "IEND") {
                ended = true;
            }
            at += 12 + size_t(length);
        }
        if (imageData == 0 || (colourType == 3 && !palette))
            return std::nullopt;
        const uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        const uint64_t rowBytes = 1 + (uint64_t(header->width) * channels * uint64_t(bitDepth) + 7) / 8;
        if (uint64_t(header->height) * rowBytes > imageData * maxDeflateRatio)
            return std::nullopt;
        return header;
    }

    // libpng's own memory (its state, the inflater's window, a few rows) is
    // well under this for any picture within the caps.
    constexpr size_t pngMemoryBudget = size_t(1) << 20;

    // What libpng reads from and allocates through; lives outside the frame
    // that libpng's errors jump to.
    struct PngReader {
        std::string_view bytes;
        size_t offset = 0;
        size_t budget = pngMemoryBudget;
        png_structp png = nullptr;
        png_infop info = nullptr;

        ~PngReader()
        {
            if (png)
                png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    };

    [[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    void pngWarned(png_structp, png_const_charp) { }

    void pngRead(png_structp png, png_bytep out, size_t length)
    {
        auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
        if (reader->bytes.size() - reader->offset < length)
            png_error(png, "truncated");
        std::memcpy(out, reader->bytes.data() + reader->offset, length);
        reader->offset += length;
    }

    png_voidp pngAllocate(png_structp png, png_alloc_size_t size)
    {
        auto* reader = static_cast<PngReader*>(png_get_mem_ptr(png));
        if (size > reader->budget)
            return nullptr;
        reader->budget -= size;
        return ::operator new(size, std::nothrow);
    }

    void pngRelease(png_structp, png_voidp p) { ::operator delete(p); }

    // Reads every row (each pass of an interlaced picture in turn) as 8-bit
    // RGBA into `row` (width × 4 bytes) and hands it to `sink`; false on any
    // failure. No C++ object with a destructor lives in this frame, which
    // libpng's errors jump back to.
    bool readPNGRows(PngReader& reader, const PngHeader& header, RowSink& sink, unsigned char* row)
    {
        png_structp png = reader.png;
        png_infop info = reader.info;
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, &reader, pngRead);
        png_set_user_limits(png, header.width, header.height);
        // Only the chunks that make the pixels are read; the others (text,
        // colour profiles, compressed metadata) are skipped unseen.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_read_info(png, info);
        if (png_get_image_width(png, info) != header.width || png_get_image_height(png, info) != header.height)
            png_error(png, "header");
        png_set_expand(png); // palettes, grey below 8 bits and single transparent colours
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(header.width) * 4)
            png_error(png, "row");
        const int passes = header.interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const uint32_t columns = header.interlaced ? PNG_PASS_COLS(header.width, pass) : header.width;
            const uint32_t rows = header.interlaced ? PNG_PASS_ROWS(header.height, pass) : header.height;
            if (columns == 0 || rows == 0)
                continue; // libpng skips an empty pass too
            const int first = header.interlaced ? int(PNG_PASS_START_COL(pass)) : 0;
            const int step = header.interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
            for (uint32_t r = 0; r < rows; ++r) {
                png_read_row(png, row, nullptr);
                const uint32_t y = header.interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
                sink.put(int(y), first, step, int(columns), row);
            }
        }
        return true;
    }

    bool decodePNGRows(std::string_view bytes, const PngHeader& header, RowSink& sink, unsigned char* row)
    {
        PngReader reader {bytes};
        reader.png = png_create_read_struct_2(
            PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned, &reader, pngAllocate, pngRelease);
        if (!reader.png)
            return false;
        reader.info = png_create_info_struct(reader.png);
        return reader.info && readPNGRows(reader, header, sink, row);
    }

    // ---- JPEG -----------------------------------------------------------------------

    bool isJPEG(std::string_view b) { return b.size() >= 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8; }

    struct JpegFailure {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // The decompressor and where its errors jump to; lives outside the frames
    // that set the jump.
    struct JpegReader {
        jpeg_decompress_struct info {};
        JpegFailure failure {};

        ~JpegReader() { jpeg_destroy_decompress(&info); }
    };

    [[noreturn]] void jpegFailed(j_common_ptr info)
    {
        std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
    }

    // libjpeg makes up the rows that a truncated file lacks, with a warning;
    // such a file is refused at that warning instead, before the made-up rows
    // cost anything. Other warnings are quiet.
    void jpegMessage(j_common_ptr info, int level)
    {
        if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
            jpegFailed(info);
    }

    // The largest reduction libjpeg can decode at (to 1/8, 1/4 or 1/2) that
    // still leaves the shorter side at least `side`; 1 for a whole picture.
    unsigned jpegReduction(uint64_t width, uint64_t height, int side)
    {
        const uint64_t shorter = std::min(width, height);
        for (unsigned d : {8u, 4u, 2u})
            if (side > 0 && (shorter + d - 1) / d >= uint64_t(side))
                return d;
        return 1;
    }

    // Reads the header and sets up decoding at the reduction for `side` (0 for
    // the whole picture); false for a file refused before any pixel is decoded.
    bool startJPEG(JpegReader& reader, std::string_view bytes, int sideLimit, int side)
    {
        jpeg_decompress_struct& info = reader.info;
        info.err = jpeg_std_error(&reader.failure.manager);
        reader.failure.manager.error_exit = jpegFailed;
        reader.failure.manager.emit_message = jpegMessage;
        if (setjmp(reader.failure.jump))
            return false;
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
            || !withinCaps(info.image_width, info.image_height, sideLimit))
            return false;
        // Every 8×8 block of the picture takes at least one bit, so a file
        // this short cannot hold the picture its header claims.
        const uint64_t blocks = (uint64_t(info.image_width) + 7) / 8 * ((uint64_t(info.image_height) + 7) / 8);
        if (uint64_t(bytes.size()) * 8 < blocks)
            return false;
        info.out_color_space = JCS_EXT_RGBA;
        info.scale_num = 1;
        info.scale_denom = jpegReduction(info.image_width, info.image_height, side);
        jpeg_calc_output_dimensions(&info);
        return true;
    }

    // Decodes the rows into `row` (output width × 4 bytes) and hands each to
    // `sink`; false on any failure. No C++ object with a destructor lives in this frame.
    bool readJPEGRows(JpegReader& reader, RowSink& sink, unsigned char* row)
    {
        jpeg_decompress_struct& info = reader.info;
        if (setjmp(reader.failure.jump))
            return false;
        jpeg_start_decompress(&info);
        if (info.output_components != 4)
            return false;
        while (info.output_scanline < info.output_height) {
            const int y = int(info.output_scanline);
            JSAMPROW rows[1] = {row};
            if (jpeg_read_scanlines(&info, rows, 1) != 1)
                return false;
            sink.put(y, 0, 1, int(info.output_width), row);
        }
        // Reads on to the end marker, so that a file cut anywhere is refused.
        jpeg_finish_decompress(&info);
        return true;
    }

    // ---- Both -----------------------------------------------------------------------

    // `whole`, scaled to fill a `side` square and cut to it at the centre.
    std::optional<Bitmap> filledSquare(const Bitmap& whole, int side, double scale)
    {
        const int w = whole.pixelWidth(), h = whole.pixelHeight();
        Bitmap square = uninitialisedBitmap(side, side, scale);
        if (!square)
            return std::nullopt;
        const double factor = std::max(double(side) / w, double(side) / h);
        cairo_t* cr = cairo_create(square.surface());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); // writes every pixel of the square
        cairo_translate(cr, (side - w * factor) / 2, (side - h * factor) / 2);
        cairo_scale(cr, factor, factor);
        cairo_set_source_surface(cr, whole.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(square.surface());
        return square;
    }

    // A `width`×`height` picture whose rows `read(sink, row)` delivers, whole
    // (`side` 0) or as the thumbnail of that side.
    template <typename Read> std::optional<Bitmap> render(int width, int height, int side, double scale, Read&& read)
    {
        std::vector<unsigned char> row(size_t(width) * 4);
        if (side > 0 && std::min(width, height) >= side) {
            AreaSink sink(width, height, side);
            if (!read(sink, row.data()))
                return std::nullopt;
            return sink.finish(scale);
        }
        Bitmap whole = uninitialisedBitmap(width, height, 1);
        if (!whole)
            return std::nullopt;
        cairo_surface_flush(whole.surface());
        WholeSink sink(whole);
        if (!read(sink, row.data()))
            return std::nullopt;
        cairo_surface_mark_dirty(whole.surface());
        if (side == 0)
            return whole;
        return filledSquare(whole, side, scale);
    }

    std::optional<Bitmap> decodeAny(std::string_view bytes, int sideLimit, int side, double scale)
    {
        try {
            if (auto header = checkPNG(bytes, sideLimit)) {
                return render(
                    int(header->width), int(header->height), side, scale,
                    [&](RowSink& sink, unsigned char* row) { return decodePNGRows(bytes, *header, sink, row); });
            }
            if (isJPEG(bytes)) {
                JpegReader reader;
                if (!startJPEG(reader, bytes, sideLimit, side))
                    return std::nullopt;
                return render(
                    int(reader.info.output_width), int(reader.info.output_height), side, scale,
                    [&](RowSink& sink, unsigned char* row) { return readJPEGRows(reader, sink, row); });
            }
        } catch (const std::bad_alloc&) {
        }
        return std::nullopt;
    }

} // namespace image_decoder_detail

std::optional<Bitmap> ImageDecoder::decode(std::string_view bytes, int maxSide)
{
    return image_decoder_detail::decodeAny(bytes, std::clamp(maxSide, 0, ImageDecoder::maxSide), 0, 1);
}

std::optional<Bitmap> ImageDecoder::thumbnail(std::string_view bytes, int pixelSide, double scale)
{
    if (pixelSide < 1 || pixelSide > maxThumbnailSide || !(scale > 0))
        return std::nullopt;
    return image_decoder_detail::decodeAny(bytes, ImageDecoder::maxSide, pixelSide, scale);
}

} // namespace irvo::ui
