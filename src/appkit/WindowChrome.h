#pragma once

// The Mac's window chrome, drawn with cairo: the three title-bar buttons, the
// title bar, the window outline and shadows. Shared by the app's own windows
// and the compositor's drawing of other apps' windows.

#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace irvo::ui::chrome {

constexpr double buttonDiameter = 12;
constexpr double buttonSpacing = 20;

struct ButtonsLook {
    bool active = true; // the window is key (coloured buttons)
    bool hover = false; // the pointer is over the group (glyphs shown)
    int pressed = -1; // 0 close, 1 minimise, 2 zoom
    bool closeEnabled = true;
    bool miniaturizeEnabled = true;
    bool zoomEnabled = true;
};

// The close, minimise and zoom buttons, the first centred on `firstCentre`.
void drawTrafficLights(cairo_t* cr, Point firstCentre, const ButtonsLook& look, ColorScheme scheme);

// Colours of a window's surfaces in an appearance.
Color windowBackground(ColorScheme scheme);
Color titlebarBackground(ColorScheme scheme, bool active);
Color titleText(ColorScheme scheme, bool active);
Color separator(ColorScheme scheme);

// A rounded-rectangle path in cairo (points).
void roundedRect(cairo_t* cr, const Rect& r, double radius);
// Fills a rounded rectangle (a plain one when `radius` is 0) with a colour.
void fillRounded(cairo_t* cr, const Rect& r, double radius, const Color& c);
// The fine outline of a window: a dark hairline, and a light inner one in dark mode.
void strokeWindowOutline(cairo_t* cr, const Rect& bounds, double radius, ColorScheme scheme);

// Text on one line, vertically centred on `centreY`, starting at `x` (or
// centred on `x` when `centred`), cut with an ellipsis to `maxWidth`.
void drawLabel(
    cairo_t* cr, const std::string& text, double x, double centreY, const Font& font, const Color& color,
    double maxWidth, bool centred = false, double scale = 1);
double labelWidth(const std::string& text, const Font& font);

// A soft shadow of a rounded rectangle, drawn around `bounds` (not under its
// middle) from cached strips, so that its cost follows the outline, not the area.
struct ShadowStyle {
    double radius = 24; // blur
    double offsetY = 10; // down
    double opacity = 0.35;
    double cornerRadius = 10;
};
void drawShadow(cairo_t* cr, const Rect& bounds, const ShadowStyle& style, double scale, double alpha = 1);
// How many shadow rings were cut since launch (a test of their cache).
uint64_t shadowRingsCut();

} // namespace irvo::ui::chrome
