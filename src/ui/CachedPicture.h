#pragma once

#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace irvo::ui {

// A drawing that looks the same on every frame (a glass plate, the fixed
// layers of an icon, a blurred glow), rendered once in the device's pixels
// and kept: later frames paste those pixels instead of drawing it again.
//
// A picture is kept while the context maps points to device pixels at the
// display scale, turned or not: under a turn it is rendered turned already.
// Resized (a view growing in as it enters) it is drawn straight, exactly as
// without the cache, since it then changes from frame to frame anyway.
// Pictures are pasted at the nearest whole device pixel; what is drawn live
// over one lines up with it after `snapToPixels`.
//
// Kept in a small process-wide cache, least recently used first out; any
// thread.
class CachedPicture {
public:
    using Body = std::function<void(GraphicsContext&)>;

    // Draws `body`, whose ink lies within `bounds` (in `g`'s coordinates), in
    // `scheme`. `name` tells apart what `body` shows: it must change with
    // anything the drawing depends on besides the bounds, the appearance, the
    // scale and the turn, which the cache adds.
    static void
    draw(GraphicsContext& g, ColorScheme scheme, const std::string& name, const Rect& bounds, const Body& body);

    // Moves `g`'s origin to the nearest whole device pixel where pictures can
    // be kept there; false (nothing moved) where they cannot.
    static bool snapToPixels(GraphicsContext& g);

    // How many pictures were rendered for the cache since the process began
    // (a test of reuse).
    static uint64_t renders();
};

} // namespace irvo::ui
