#pragma once

// The built-in vector symbols: a small set of the Mac's symbol names drawn from
// path descriptions in a 24-unit box. "<name>.fill" draws the filled variant;
// "<name>.circle" and "<name>.circle.fill" put the glyph in a circle; "<name>.slash"
// strikes it through. Any other name draws a neutral placeholder.

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <string>

typedef struct _cairo cairo_t;

namespace irvo::ui {

bool symbolKnown(const std::string& name);
// Width over height of the symbol's box.
double symbolAspect(const std::string& name);
// The box a symbol takes at a font size.
Size symbolSize(const std::string& name, double pointSize);
void drawSymbolInto(
    cairo_t* cr, const std::string& name, const Rect& box, const Color& primary, const Color& secondary,
    FontWeight weight);

} // namespace irvo::ui
