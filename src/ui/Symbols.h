#pragma once

// The built-in vector symbols: a small set of the Mac's symbol names drawn from
// path descriptions in a 24-unit box. "<name>.fill" draws the filled variant;
// "<name>.circle" and "<name>.circle.fill" put the glyph in a circle; "<name>.slash"
// strikes it through. Any other name draws a neutral placeholder.

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <span>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace irvo::ui {

bool symbolKnown(const std::string& name);
// The names the set draws, without the variants the suffixes make.
std::vector<std::string> builtInSymbolNames();
// Every name drawn as the placeholder since the start (or the last reset), each
// once, sorted: a face that shows one has a defect, and tests look here. The
// first draw of a name also says so on stderr, so a run shows it at once. Any thread.
std::vector<std::string> placeholderSymbolsDrawn();
void resetPlaceholderSymbolsDrawn();
// Width over height of the symbol's box.
double symbolAspect(const std::string& name);
// The box a symbol takes at a font size.
Size symbolSize(const std::string& name, double pointSize);
void drawSymbolInto(
    cairo_t* cr, const std::string& name, const Rect& box, const Color& primary, const Color& secondary,
    FontWeight weight);
// The layers a variable-colour effect lights in turn (a speaker's waves, a
// waveform's bars): a glyph's strokes after its first, or a one-stroke glyph's
// separate lines. 0 for an unknown symbol.
int symbolLayerCount(const std::string& name);
// As above, with variable layer i drawn at `layers[i]` of its colours' opacity
// (the layers past the span's end, and the glyph's base, at full).
void drawSymbolInto(
    cairo_t* cr, const std::string& name, const Rect& box, const Color& primary, const Color& secondary,
    FontWeight weight, std::span<const double> layers);

} // namespace irvo::ui
