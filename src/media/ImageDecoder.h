#pragma once

#include "ui/Canvas.h"

#include <optional>
#include <string_view>

namespace irvo {

// PNG and JPEG from bytes that came over the network. The dimensions are read
// before anything is decoded, so a small file that claims a huge picture
// costs nothing. Safe from any thread.
class ImageDecoder {
public:
    // Wider or taller pictures are refused.
    static constexpr int maxSide = 4096;

    // None for anything that is not a complete PNG or JPEG within the limit.
    static std::optional<ui::Bitmap> decode(std::string_view bytes, int maxSide = ImageDecoder::maxSide);
};

} // namespace irvo
