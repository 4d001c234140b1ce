// This test binary links the counting allocator, so that a test can show what
// a decoding allocates.

#include "ui/ImageDecoder.h"

#include "support/CountingAllocator.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

using namespace irvo;
using ui::Bitmap;
using ui::ImageDecoder;

namespace {

// ---- Hand-made PNGs -------------------------------------------------------------

using test::be32;

std::string chunk(std::string_view type, std::string_view data) { return test::pngChunk(type, data); }

// Builds the 13 bytes of IHDR data: the width and height in big-endian order, then the bit depth,
// the colour type, compression and filter method 0, and the interlace flag.
std::string header(uint32_t width, uint32_t height, int depth, int type, int interlace = 0)
{
    return chunk("IHDR", be32(width) + be32(height) + std::string {char(depth), char(type), 0, 0, char(interlace)});
}

// Compresses with zlib at its best speed into a buffer of compressBound's worst-case size, then
// trims the buffer to the length that compress2 writes back through size.
std::string deflated(const std::string& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(
        reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
        Z_BEST_SPEED);
    packed.resize(size);
    return packed;
}

// The eight-byte PNG signature that every built file starts with; the length is given explicitly
// rather than found from the literal.
const std::string signature("\x89PNG\r\n\x1a\n", 8);

// A picture given by its samples at each pixel, in the file's own depth.
struct Raster {
    // samples returns one pixel's channel values, already in the file's bit depth. The cases below
    // return one value for grey or palette, two for grey with alpha, three for RGB and four for
    // RGBA.
    Raster(
        int width, int height, int type, int depth, bool interlaced,
        std::function<std::vector<unsigned>(int x, int y)> samples, std::string before = {})
        : width(width)
        , height(height)
        , type(type)
        , depth(depth)
        , interlaced(interlaced)
        , samples(std::move(samples))
        , before(std::move(before))
    {
    }
    int width;
    int height;
    int type;
    int depth;
    bool interlaced;
    std::function<std::vector<unsigned>(int x, int y)> samples;
    std::string before; // chunks between the header and the image data
};

// Unfiltered scanlines, pass by pass when interlaced.
std::string scanlines(const Raster& r)
{
    // Each row is {x start, y start, x step, y step} for one Adam7 pass; whole is a single pass
    // that covers every pixel.
    static constexpr int adam7[7][4]
        = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr int whole[1][4] = {{0, 0, 1, 1}};
    std::string out;
    for (const auto& pass : r.interlaced ? std::span<const int[4]>(adam7) : std::span<const int[4]>(whole)) {
        // A pass whose first pixel lies outside the picture has no scanlines and writes no bytes,
        // not even a filter byte. In a picture 4 pixels wide, for example, the pass starting at x
        // 4 is skipped.
        if (pass[0] >= r.width || pass[1] >= r.height)
            continue;
        for (int y = pass[1]; y < r.height; y += pass[3]) {
            // Each scanline opens with filter type 0, so every row is stored unfiltered.
            out += '\0';
            // Packing restarts on each row because every scanline begins on a byte boundary.
            unsigned bits = 0, filled = 0;
            for (int x = pass[0]; x < r.width; x += pass[2]) {
                for (unsigned s : r.samples(x, y)) {
                    // A 16-bit sample is written as two big-endian bytes and never enters the bit
                    // packer.
                    if (r.depth == 16) {
                        out += char(s >> 8);
                        out += char(s);
                        continue;
                    }
                    // Samples narrower than a byte are packed from the high bits down. At depth 2
                    // the samples 1, 2, 3, 0 fill the single byte 0b01101100. An 8-bit sample
                    // fills a byte by itself.
                    bits = (bits << r.depth) | s;
                    filled += unsigned(r.depth);
                    if (filled == 8) {
                        out += char(bits);
                        bits = filled = 0;
                    }
                }
            }
            // A row that ends partway through a byte is padded with zero low bits. A 13-pixel row
            // at 1 bit writes one full byte and leaves 5 bits, which are shifted left by 3.
            if (filled > 0)
                out += char(bits << (8 - filled));
        }
    }
    return out;
}

// The header always comes first. Any extra chunks come next, then one IDAT holding all the
// compressed scanlines, then an empty IEND.
std::string pngOf(const Raster& r)
{
    return signature + header(uint32_t(r.width), uint32_t(r.height), r.depth, r.type, r.interlaced) + r.before
        + chunk("IDAT", deflated(scanlines(r))) + chunk("IEND", "");
}

using RGBA = std::array<int, 4>;

// Scales each channel back to the range 0–255 with rounding, so a channel of 0.5 reads as 128.
RGBA rgbaAt(const Bitmap& b, int x, int y)
{
    const ui::Color c = b.pixel(x, y);
    return {
        int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
        int(std::lround(c.a * 255))};
}

// Alpha must match within 1 at every pixel. Colour is compared only where the expected pixel is
// not fully transparent, because a transparent pixel's colour is not part of what is expected. The
// first mismatch ends the check.
void expectPixels(const Bitmap& b, const std::function<RGBA(int, int)>& expected)
{
    for (int y = 0; y < b.pixelHeight(); ++y)
        for (int x = 0; x < b.pixelWidth(); ++x) {
            const RGBA want = expected(x, y), got = rgbaAt(b, x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            ASSERT_NEAR(got[3], want[3], 1);
            if (want[3] > 0) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got[c], want[c], 1) << "channel " << c;
            }
        }
}

// ---- JPEGs ----------------------------------------------------------------------

std::string jpegOf(int w, int h, const std::function<RGBA(int, int)>& colour, bool progressive = false)
{
    return test::jpegOf(w, h, colour, progressive);
}

// ---- Decoding -------------------------------------------------------------------

int alphaAt(int x, int y) { return std::array {255, 128, 0}[size_t(x + 2 * y) % 3]; }
// The channel patterns use different strides, so neighbouring pixels and channels seldom share a
// value, which exposes swapped channels or misplaced pixels. alphaAt cycles through 255, 128 and
// 0.
int redAt(int x, int) { return x * 19 % 256; }
int greenAt(int, int y) { return 255 - y * 23 % 256; }
int blueAt(int x, int y) { return (x + y) * 11 % 256; }

// Every colour type and depth, plain and interlaced, with and without
// transparency, at a size that leaves some of the interlaced passes short.
TEST(ImageDecoderTest, DecodesEveryKindOfPNGToTheRightPixels)
{
    // Neither 13 nor 11 is a multiple of 8, so several Adam7 passes get partial rows and columns,
    // and a 1-bit row of 13 pixels ends partway through a byte.
    const int w = 13, h = 11;
    auto grey = [](int x, int y) { return (x * 19 + y * 7) % 256; };
    std::string palette;
    // Sixteen entries of three bytes each cover every 4-bit index from 0 to 15; fromPalette
    // rebuilds entry i from the same formulas.
    for (int i = 0; i < 16; ++i)
        palette += {char(i * 16), char(255 - i * 16), char(i * 112 % 256)};
    auto fromPalette = [](int i, int a) { return RGBA {i * 16, 255 - i * 16, i * 112 % 256, a}; };
    // Picks out every pixel where x + y is a multiple of 4; these are the pixels that the
    // transparency cases make transparent.
    auto keyed = [](int x, int y) { return (x + y) % 4 == 0; };

    struct Case {
        const char* name;
        Raster raster;
        std::function<RGBA(int, int)> expected;
    };
    const std::vector<Case> cases = {
        {"grey, 1 bit",
         {w, h, 0, 1, false, [](int x, int y) { return std::vector<unsigned> {unsigned(x + y) % 2}; }},
         [](int x, int y) {
             // One-bit samples 0 and 1 expand to black and white.
             int v = (x + y) % 2 * 255;
             return RGBA {v, v, v, 255};
         }},
        {"grey, 2 bits, interlaced",
         {w, h, 0, 2, true, [](int x, int y) { return std::vector<unsigned> {unsigned(x + 2 * y) % 4}; }},
         [](int x, int y) {
             // A 2-bit sample is scaled by 85, so the largest value, 3, maps to 255.
             int v = (x + 2 * y) % 4 * 85;
             return RGBA {v, v, v, 255};
         }},
        {"grey, 16 bits",
         {w, h, 0, 16, false, [&](int x, int y) { return std::vector<unsigned> {unsigned(grey(x, y)) * 257}; }},
         [&](int x, int y) {
             // The samples were multiplied by 257, which puts v in both bytes, so the 16-bit value
             // scales back to exactly v.
             return RGBA {grey(x, y), grey(x, y), grey(x, y), 255};
         }},
        {"grey, 8 bits, transparent black",
         {w, h, 0, 8, false,
          [&](int x, int y) { return std::vector<unsigned> {keyed(x, y) ? 0u : unsigned(grey(x, y)) | 1}; },
          chunk("tRNS", std::string("\0\0", 2))},
         [&](int x, int y) {
             // Every pixel that is not keyed has its lowest bit set and so cannot be 0. Only the
             // keyed pixels are black, the grey that the case name calls transparent.
             int v = grey(x, y) | 1;
             return keyed(x, y) ? RGBA {0, 0, 0, 0} : RGBA {v, v, v, 255};
         }},
        {"grey and alpha",
         {w, h, 4, 8, false,
          [&](int x, int y) {
              return std::vector<unsigned> {unsigned(grey(x, y)), unsigned(alphaAt(x, y))};
          }},
         [&](int x, int y) {
             return RGBA {grey(x, y), grey(x, y), grey(x, y), alphaAt(x, y)};
         }},
        {"RGB",
         {w, h, 2, 8, false,
          [](int x, int y) {
              return std::vector<unsigned> {unsigned(redAt(x, y)), unsigned(greenAt(x, y)), unsigned(blueAt(x, y))};
          }},
         [](int x, int y) {
             return RGBA {redAt(x, y), greenAt(x, y), blueAt(x, y), 255};
         }},
        {"RGB, 16 bits, interlaced",
         {w, h, 2, 16, true,
          [](int x, int y) {
              return std::vector<unsigned> {
                  unsigned(redAt(x, y)) * 257, unsigned(greenAt(x, y)) * 257, unsigned(blueAt(x, y)) * 257};
          }},
         [](int x, int y) {
             return RGBA {redAt(x, y), greenAt(x, y), blueAt(x, y), 255};
         }},
        {"RGB, one transparent colour",
         {w, h, 2, 8, false,
          [&](int x, int y) {
              // Keyed pixels are written as pure red, and every other pixel's red is made even
              // with & 0xFE, so no other pixel can match the keyed colour.
              return keyed(x, y) ? std::vector<unsigned> {255, 0, 0}
                                 : std::vector<unsigned> {
                                     unsigned(redAt(x, y)) & 0xFE, unsigned(greenAt(x, y)), unsigned(blueAt(x, y))};
          },
          chunk("tRNS", std::string("\0\xff\0\0\0\0", 6))},
         [&](int x, int y) {
             // Keyed pixels are expected fully transparent, and every other pixel opaque with its
             // even red.
             return keyed(x, y) ? RGBA {0, 0, 0, 0} : RGBA {redAt(x, y) & 0xFE, greenAt(x, y), blueAt(x, y), 255};
         }},
        {"RGBA, interlaced",
         {w, h, 6, 8, true,
          [](int x, int y) {
              return std::vector<unsigned> {
                  unsigned(redAt(x, y)), unsigned(greenAt(x, y)), unsigned(blueAt(x, y)), unsigned(alphaAt(x, y))};
          }},
         [](int x, int y) {
             return RGBA {redAt(x, y), greenAt(x, y), blueAt(x, y), alphaAt(x, y)};
         }},
        {"RGBA, 16 bits",
         {w, h, 6, 16, false,
          [](int x, int y) {
              return std::vector<unsigned> {
                  unsigned(redAt(x, y)) * 257, unsigned(greenAt(x, y)) * 257, unsigned(blueAt(x, y)) * 257,
                  unsigned(alphaAt(x, y)) * 257};
          }},
         [](int x, int y) {
             return RGBA {redAt(x, y), greenAt(x, y), blueAt(x, y), alphaAt(x, y)};
         }},
        {"palette, 4 bits, with transparency",
         {w, h, 3, 4, false, [](int x, int y) { return std::vector<unsigned> {unsigned(x + y) % 16}; },
          chunk("PLTE", palette) + chunk("tRNS", std::string("\0\x80", 2))},
         [&](int x, int y) {
             // The expected alpha is 0 for index 0, 128 for index 1 and 255 for each later index,
             // which lies past the end of the tRNS list.
             const int i = (x + y) % 16;
             return fromPalette(i, i == 0 ? 0 : i == 1 ? 128 : 255);
         }},
        {"palette, 8 bits, interlaced",
         {w, h, 3, 8, true, [](int x, int y) { return std::vector<unsigned> {unsigned(x * 3 + y) % 16}; },
          chunk("PLTE", palette)},
         [&](int x, int y) { return fromPalette((x * 3 + y) % 16, 255); }},
    };
    // Each case must decode at the full 13 × 11 size before its pixels are compared, and
    // SCOPED_TRACE names the case in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageDecoder::decode(pngOf(c.raster));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), w);
        ASSERT_EQ(image->pixelHeight(), h);
        expectPixels(*image, c.expected);
    }
}

TEST(ImageDecoderTest, DecodesBaselineAndProgressiveJPEGs)
{
    // The picture is red left of x 32 and blue from x 32 on. A lossy JPEG gets a tolerance of 12
    // per channel, and the sampled columns 4, 20, 44 and 60 lie away from the edge at 32.
    auto halves = [](int x, int) { return x < 32 ? RGBA {220, 30, 30, 255} : RGBA {30, 30, 220, 255}; };
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        auto image = ImageDecoder::decode(jpegOf(64, 32, halves, progressive));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 64);
        EXPECT_EQ(image->pixelHeight(), 32);
        for (int x : {4, 20, 44, 60}) {
            const RGBA got = rgbaAt(*image, x, 16), want = halves(x, 16);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 12) << "x " << x << " channel " << c;
        }
    }
}

// A raster of one colour per pixel, 8-bit RGB.
Raster rgbRaster(int w, int h, std::function<RGBA(int, int)> colour, bool interlaced = false)
{
    // Drops each colour's alpha, because colour type 2 at depth 8 stores three samples per pixel.
    return {w, h, 2, 8, interlaced, [colour](int x, int y) {
                const RGBA c = colour(x, y);
                return std::vector<unsigned> {unsigned(c[0]), unsigned(c[1]), unsigned(c[2])};
            }};
}

std::string validPNG()
{
    // An 8 × 8 RGB gradient whose largest value is 7 × 30 = 210. It is the valid file that the
    // broken cases below are cut or patched from.
    return pngOf(rgbRaster(8, 8, [](int x, int y) { return RGBA {x * 30, y * 30, 90, 255}; }));
}

// Files whose sizes lie, cut short or missing a part: all refused, and those
// whose chunks or header give them away before anything is decoded, without
// allocating anything at all.
TEST(ImageDecoderTest, RefusesLyingAndTruncatedFiles)
{
    // The untouched file must decode, so every refusal below comes from the change made to it.
    const std::string valid = validPNG();
    ASSERT_TRUE(ImageDecoder::decode(valid));
    const std::string ihdr = header(8, 8, 8, 2);
    // The data of an all-black 8 × 8 picture, reused behind headers that lie.
    const std::string idat = chunk("IDAT", deflated(scanlines(rgbRaster(8, 8, [](int, int) { return RGBA {}; }))));
    const std::string iend = chunk("IEND", "");

    std::string claims2GB = signature + ihdr + chunk("tEXt", "Comment\0" + std::string(120, 'x')) + idat + iend;
    // The tEXt chunk's length field starts right after the signature and the header. Overwriting
    // it claims nearly 2 GB, while only about 128 bytes of text follow.
    claims2GB.replace(signature.size() + ihdr.size(), 4, be32(0x7FFFFFF0));
    std::string imageDataClaimsMore = valid;
    // A chunk's four-byte length comes just before its type, so the IDAT length starts four bytes
    // before "IDAT". The next line raises that length 1000 past the bytes actually present.
    const size_t idatAt = valid.find("IDAT") - 4;
    imageDataClaimsMore.replace(idatAt, 4, be32(uint32_t(idat.size() + 1000)));
    // 4096×4096 RGBA is 64 MB of rows; no 200 bytes of deflate can hold that.
    const std::string hugeOverLittle
        = signature + header(4096, 4096, 8, 6) + chunk("IDAT", deflated(std::string(20000, '\0'))) + iend;
    // Every chunk whole, but the compressed rows stop after four of eight.
    const std::string rowsCutShort = signature + ihdr
        + chunk("IDAT", deflated(scanlines(rgbRaster(8, 4, [](int, int) { return RGBA {}; })))) + iend;

    // The byte just before IEND is the last byte of IDAT's checksum, so flipping one bit of it
    // leaves every length intact and breaks only the checksum.
    std::string wrongChecksum = valid;
    wrongChecksum[valid.size() - iend.size() - 1] ^= 0x01; // the image data's

    struct Case {
        const char* name;
        std::string bytes;
        bool refusedBeforeDecoding;
    };
    // refusedBeforeDecoding marks the files whose fault shows in their chunk framing or header,
    // which must be refused with no allocation at all. 5000 × 10 is small in area but wider than
    // maxSide, so the limit applies to each side and not only to the pixel count. The last three
    // cases pass those checks and fail only while inflating or verifying, so they may allocate.
    const std::vector<Case> cases = {
        {"nothing", "", true},
        {"signature only", signature, true},
        {"not a picture", "GIF89a\x01\0\x01\0", true},
        {"a chunk that claims 2 GB", claims2GB, true},
        {"image data claiming more than is there", imageDataClaimsMore, true},
        {"header claiming 100000 × 100000", signature + header(100000, 100000, 8, 2) + idat + iend, true},
        {"header claiming 5000 × 10", signature + header(5000, 10, 8, 2) + idat + iend, true},
        {"zero width", signature + header(0, 8, 8, 2) + idat + iend, true},
        {"4096 × 4096 over a few bytes", hugeOverLittle, true},
        {"cut inside the image data", valid.substr(0, idatAt + 20), true},
        {"no end chunk", valid.substr(0, valid.size() - iend.size()), true},
        {"no image data", signature + ihdr + iend, true},
        {"header not first", signature + chunk("tEXt", "a\0b") + ihdr + idat + iend, true},
        {"header of the wrong length", signature + chunk("IHDR", be32(8) + be32(8) + "\x08\x02\0\0") + idat + iend,
         true},
        {"two headers", signature + ihdr + ihdr + idat + iend, true},
        {"palette picture without a palette", signature + header(8, 8, 8, 3) + idat + iend, true},
        {"RGB of 4 bits", signature + header(8, 8, 4, 2) + idat + iend, true},
        {"unknown interlace", signature + header(8, 8, 8, 2, 2) + idat + iend, true},
        {"compressed rows cut short", rowsCutShort, false},
        {"corrupt image data", valid.substr(0, idatAt + 8) + char(valid[idatAt + 8] ^ 0x55) + valid.substr(idatAt + 9),
         false},
        {"wrong checksum", wrongChecksum, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = test::allocationCount();
        // A file counts as refused only if both full decoding and a 4-pixel thumbnail fail, and
        // the allocation count covers both calls.
        const bool refused = !ImageDecoder::decode(c.bytes) && !ImageDecoder::thumbnail(c.bytes, 4);
        const long allocations = test::allocationCount() - before;
        EXPECT_TRUE(refused);
        if (c.refusedBeforeDecoding) {
            EXPECT_EQ(allocations, 0);
        }
    }

    auto colour = [](int, int) { return RGBA {40, 80, 120, 255}; };
    std::string jpegClaimsMore = jpegOf(16, 16, colour);
    // Finds the baseline start-of-frame marker. The segment length and the precision take the next
    // three bytes, so frame + 5 is where the two-byte height and width begin.
    const size_t frame = jpegClaimsMore.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    jpegClaimsMore.replace(frame + 5, 4, "\x0f\xa0\x0f\xa0"); // 4000 × 4000
    for (bool progressive : {false, true}) {
        const std::string jpeg = jpegOf(64, 64, colour, progressive);
        ASSERT_TRUE(ImageDecoder::decode(jpeg));
        // Half of each file, baseline or progressive, must be refused by both decode and
        // thumbnail.
        EXPECT_FALSE(ImageDecoder::decode(jpeg.substr(0, jpeg.size() / 2))) << "cut in half";
        EXPECT_FALSE(ImageDecoder::thumbnail(jpeg.substr(0, jpeg.size() / 2), 16)) << "cut in half";
    }
    EXPECT_FALSE(ImageDecoder::decode(jpegClaimsMore));
    // decode's second argument caps the side it accepts, so a picture 64 pixels wide is refused
    // under a cap of 32.
    EXPECT_FALSE(ImageDecoder::decode(jpegOf(64, 32, colour), 32)) << "wider than allowed";
}

// Every prefix and every one-byte corruption of a small PNG and JPEG either
// decodes or is refused (a sanitizer build shows any out-of-bounds access).
TEST(ImageDecoderTest, SurvivesEveryPrefixAndCorruption)
{
    // A small interlaced file puts the Adam7 pass handling through every prefix and every
    // corruption.
    const std::string interlaced = pngOf(rgbRaster(
        9, 7,
        [](int x, int y) {
            return RGBA {x * 25, y * 30, 60, 255};
        },
        true));
    const std::string jpeg = jpegOf(24, 16, [](int x, int y) { return RGBA {x * 10, y * 15, 90, 255}; });
    for (const std::string& file : {validPNG(), interlaced, jpeg}) {
        // n stops one short of the file's size, so every prefix tested is strictly shorter than
        // the file and corrupt[n] is always in range.
        for (size_t n = 0; n < file.size(); ++n) {
            for (auto result : {ImageDecoder::decode(file.substr(0, n)), ImageDecoder::thumbnail(file.substr(0, n), 5)})
                EXPECT_FALSE(result) << "a prefix of " << n << " bytes";
            std::string corrupt = file;
            // A corrupted byte may land where the decoder still succeeds, so success is allowed.
            // Any result must still keep both of its sides within maxSide.
            corrupt[n] = char(corrupt[n] ^ 0xA5);
            for (auto result : {ImageDecoder::decode(corrupt), ImageDecoder::thumbnail(corrupt, 5)})
                if (result) {
                    EXPECT_LE(result->pixelWidth(), ImageDecoder::maxSide);
                    EXPECT_LE(result->pixelHeight(), ImageDecoder::maxSide);
                }
        }
    }
}

// ---- Thumbnails -----------------------------------------------------------------

// Thirds of red, red and blue columns in turn, and blue: the square cut from
// the centre is the striped third, which averages to purple everywhere.
RGBA thirds(int x, int, int third)
{
    // With third 1024 on a picture 3072 wide, the columns below 1024 are red, the even columns
    // from 1024 to 2047 are red and the odd ones blue, and the rest are blue. A centre square of
    // side 1024 covers only the striped band, which averages to (128, 0, 128).
    if (x < third || (x < 2 * third && x % 2 == 0))
        return {255, 0, 0, 255};
    return {0, 0, 255, 255};
}

TEST(ImageDecoderTest, ThumbnailAveragesTheCentreSquare)
{
    struct Case {
        const char* name;
        Raster raster;
    };
    const std::vector<Case> cases = {
        {"3072 × 1024", rgbRaster(3072, 1024, [](int x, int y) { return thirds(x, y, 1024); })},
        {"384 × 128, interlaced",
         rgbRaster(
             384, 128, [](int x, int y) { return thirds(x, y, 128); }, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks for side 64 at scale 2 and expects 64 pixels a side with scale 2, so the side
        // argument is counted in pixels.
        auto thumb = ImageDecoder::thumbnail(pngOf(c.raster), 64, 2);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->pixelWidth(), 64);
        EXPECT_EQ(thumb->pixelHeight(), 64);
        EXPECT_EQ(thumb->scale(), 2);
        expectPixels(*thumb, [](int, int) { return RGBA {128, 0, 128, 255}; });
    }

    // A JPEG is decoded at an eighth and cut the same way: its centre is green.
    auto bands = [](int x, int) {
        // On a 1600 × 800 picture the centre square spans x 400 to 1199, inside the green band
        // from 200 to 1399, so the whole thumbnail should be green.
        return x < 200 ? RGBA {200, 0, 0, 255} : x < 1400 ? RGBA {0, 200, 0, 255} : RGBA {0, 0, 200, 255};
    };
    auto thumb = ImageDecoder::thumbnail(jpegOf(1600, 800, bands), 64);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixelWidth(), 64);
    // Samples every ninth pixel in each direction, within the JPEG tolerance of 12.
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 9) {
            const RGBA got = rgbaAt(*thumb, x, y);
            EXPECT_NEAR(got[0], 0, 12);
            EXPECT_NEAR(got[1], 200, 12);
            EXPECT_NEAR(got[2], 0, 12);
        }

    // A picture smaller than the square is scaled up to fill it.
    auto small = ImageDecoder::thumbnail(pngOf(rgbRaster(40, 20, [](int, int) { return RGBA {0, 200, 0, 255}; })), 64);
    // The centre square of the 40 × 20 green picture is 20 pixels a side and is scaled up to 64,
    // so the centre pixel must be pure green with nothing mixed in.
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 64);
    const RGBA centre = rgbaAt(*small, 32, 32);
    EXPECT_NEAR(centre[1], 200, 1);
    EXPECT_EQ(centre[0] + centre[2], 0);

    const std::string valid = validPNG();
    // A side of 0 is refused, and so is a side one past maxThumbnailSide.
    EXPECT_FALSE(ImageDecoder::thumbnail(valid, 0));
    EXPECT_FALSE(ImageDecoder::thumbnail(valid, ImageDecoder::maxThumbnailSide + 1));
}

// A 4096 × 4096 picture of grey pixels in a checkerboard of black and white:
// its thumbnail is mid-grey and costs a fraction of the whole picture's
// 64 MB, which decoding it whole does allocate.
TEST(ImageDecoderTest, ThumbnailOfABigPictureNeverHoldsItWhole)
{
    // Each raw row starts with filter byte 0 and holds one 8-bit grey sample per pixel, 255 where
    // x + y is odd and 0 where it is even.
    const int side = ImageDecoder::maxSide;
    std::string rows;
    // Reserves side × (side + 1) bytes, which is one filter byte plus side samples for each row.
    rows.reserve(size_t(side) * (size_t(side) + 1));
    for (int y = 0; y < side; ++y) {
        rows += '\0';
        for (int x = 0; x < side; ++x)
            rows += (x + y) % 2 ? '\xff' : '\0';
    }
    const std::string png
        = signature + header(uint32_t(side), uint32_t(side), 8, 0) + chunk("IDAT", deflated(rows)) + chunk("IEND", "");
    // Releases the roughly 16 MB of raw rows once the file has been built.
    rows = std::string();

    long before = test::allocatedBytes();
    auto thumb = ImageDecoder::thumbnail(png, 64);
    const long thumbnailBytes = test::allocatedBytes() - before;
    ASSERT_TRUE(thumb);
    // Mid-grey 128 comes out only if the thumbnail averages whole blocks of the checkerboard;
    // picking single pixels would give 0 or 255.
    expectPixels(*thumb, [](int, int) { return RGBA {128, 128, 128, 255}; });
    // The thumbnail must stay under 512 KB (1 << 19), far below the 64 MB of a whole 4096 × 4096
    // RGBA picture.
    EXPECT_LT(thumbnailBytes, 1 << 19) << thumbnailBytes << " bytes";

    before = test::allocatedBytes();
    auto whole = ImageDecoder::decode(png);
    const long wholeBytes = test::allocatedBytes() - before;
    ASSERT_TRUE(whole);
    // Decoding the whole picture must allocate at least four bytes per pixel, which shows the
    // counter does see large allocations and so backs up the thumbnail's low figure.
    EXPECT_GE(wholeBytes, long(side) * side * 4);
}

} // namespace
