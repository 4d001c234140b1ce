#pragma once

#include "ui/Canvas.h"
#include "ui/Geometry.h"

namespace irvo::ui {
class Window;
}

namespace irvo {

// Rounded glass backgrounds for the app's own panels: the dropdown panel and
// the Dock previews use radius 22, the window switcher 26.
namespace Glass {

    // An image that stretches to any size: its cap insets (the corners) keep
    // their size, the edges between them and the middle stretch.
    struct StretchableImage {
        ui::Bitmap bitmap;
        ui::EdgeInsets capInsets;

        ui::Size size() const { return bitmap.size(); }
        // The image drawn at `size` points (at the bitmap's scale), corners kept.
        ui::Bitmap resized(ui::Size size) const;
    };

    // A mask of corner radius `radius`: a black rounded rectangle filling a
    // (2r + 1) × (2r + 1) point image, cap insets r all round, stretching.
    StretchableImage roundedMask(double radius, double scale = 2);

    // Rounds the content layer of `window` (a panel without a title bar):
    // corners of `cornerRadius` (continuous) that mask what it draws, the
    // blurred backdrop its materials show on the screen included, and shape
    // its shadow.
    void clip(ui::Window& window, double cornerRadius);

} // namespace Glass

} // namespace irvo
