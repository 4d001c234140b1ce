// Pictures from outside: the clipboard panel's thumbnail of a copied
// screenshot, and a small file that lies about its size, which must cost
// next to nothing to refuse.
#include "support/ImageFiles.h"
#include "ui/ImageDecoder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <zlib.h>

using namespace irvo;

namespace {

using test::be32;

std::string chunk(std::string_view type, std::string_view data) { return test::pngChunk(type, data); }

// An RGBA PNG of soft gradients with a sharper pattern over them, compressed
// about as well as a screenshot is.
std::string screenshotPNG(uint32_t w, uint32_t h)
{
    std::string rows;
    rows.reserve(size_t(h) * (size_t(w) * 4 + 1));
    for (uint32_t y = 0; y < h; ++y) {
        rows += '\0';
        for (uint32_t x = 0; x < w; ++x) {
            const bool text = (x / 7 + y / 13) % 5 == 0 && (x ^ y) % 3 == 0;
            rows += text ? char(20) : char(x * 255 / w);
            rows += text ? char(20) : char(y * 255 / h);
            rows += char(160);
            rows += char(255);
        }
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress2(
        reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()),
        6);
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5))
        + chunk("IDAT", packed) + chunk("IEND", "");
}

// The 64-pixel square the clipboard panel shows for a copied 2880 × 1800
// screenshot, averaged down as the rows are read.
void BM_ImageThumbnail(benchmark::State& state)
{
    const std::string png = screenshotPNG(2880, 1800);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::ImageDecoder::thumbnail(png, 64, 2));
    state.SetLabel(std::to_string(png.size() / 1024) + " KB file");
}
BENCHMARK(BM_ImageThumbnail)->Unit(benchmark::kMillisecond);

// A file of a few hundred bytes whose header claims 4096 × 4096 and one of
// whose chunks claims 2 GB.
void BM_ImageRefusesLyingFile(benchmark::State& state)
{
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", be32(4096) + be32(4096) + std::string("\x08\x06\0\0\0", 5))
        + chunk("IDAT", std::string(180, 'x')) + chunk("IEND", "");
    png.replace(33, 4, be32(0x7FFFFFF0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::ImageDecoder::decode(png));
    state.SetLabel(std::to_string(png.size()) + " bytes");
}
BENCHMARK(BM_ImageRefusesLyingFile);

} // namespace
