#pragma once

#include "ui/Canvas.h"

#include <optional>
#include <string_view>

namespace irvo::ui {

// PNG and JPEG from bytes that came from outside (a server's reply, the
// pasteboard). The header's sizes are checked against the caps and against
// the bytes present before anything is allocated, so a small file that
// claims a huge picture is refused at once; a thumbnail is averaged down
// while the rows are read, never from a full-size copy. Never throws, on any
// input; safe from any thread.
class ImageDecoder {
public:
    // Wider or taller pictures are refused, and so are pictures of more pixels.
    static constexpr int maxSide = 4096;
    static constexpr long maxPixels = long(maxSide) * maxSide;
    // The largest square a thumbnail may ask for.
    static constexpr int maxThumbnailSide = 512;

    // The whole picture; none for anything that is not a complete PNG or JPEG
    // of at most `maxSide` (itself at most `ImageDecoder::maxSide`) pixels a side.
    static std::optional<Bitmap> decode(std::string_view bytes, int maxSide = ImageDecoder::maxSide);

    // The picture scaled to fill a `pixelSide` square and cut to it at the
    // centre, at `scale` pixels per point. A larger picture is averaged down
    // as it is read (a JPEG decoded at a fraction of its size first), so the
    // work memory is of the order of one row and the square; a smaller one is
    // decoded whole and scaled up. None on the same grounds as `decode`, or for
    // a side outside 1…`maxThumbnailSide`.
    static std::optional<Bitmap> thumbnail(std::string_view bytes, int pixelSide, double scale = 1);
};

} // namespace irvo::ui
