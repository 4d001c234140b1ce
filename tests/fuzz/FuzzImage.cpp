// Pictures from outside (artwork replies, the pasteboard): the input is the
// file's bytes, decoded whole and as the clipboard's thumbnail. A refusal is
// fine; a crash, a hang or a picture beyond the caps is a finding.

#include "ui/ImageDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace irvo::fuzz::fuzz_image_detail {

void check(bool fine, const char* what)
{
    if (!fine) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void run(std::string_view bytes)
{
    using ui::ImageDecoder;
    if (auto picture = ImageDecoder::decode(bytes)) {
        check(picture->pixelWidth() > 0 && picture->pixelWidth() <= ImageDecoder::maxSide, "width beyond the cap");
        check(picture->pixelHeight() > 0 && picture->pixelHeight() <= ImageDecoder::maxSide, "height beyond the cap");
    }
    // The clipboard's square at 2x, and a side the caller may not ask for.
    if (auto thumb = ImageDecoder::thumbnail(bytes, 64, 2))
        check(thumb->pixelWidth() == 64 && thumb->pixelHeight() == 64, "a thumbnail of another size");
    check(!ImageDecoder::thumbnail(bytes, ImageDecoder::maxThumbnailSide + 1), "a thumbnail beyond its cap");
}

} // namespace irvo::fuzz::fuzz_image_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    irvo::fuzz::fuzz_image_detail::run({reinterpret_cast<const char*>(data), size});
    return 0;
}
