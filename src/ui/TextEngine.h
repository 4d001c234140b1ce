#pragma once

// Text shaping and drawing with pango: Inter at absolute pixel sizes, metrics
// hinting off so that text lays out the same at 1× and 2×. Shaped layouts are
// cached by text, style and width, the least recently used going first. Main
// thread only.

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Styles.h"

#include <memory>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace irvo::ui {

struct TextStyle {
    Font font {};
    std::optional<int> lineLimit {};
    TruncationMode truncation = TruncationMode::tail;
    TextAlignment alignment = TextAlignment::leading;
    bool strikethrough = false;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class TextLayout {
public:
    // A shaped layout of `text` no wider than `width` (infinity: unbounded).
    static std::shared_ptr<TextLayout> make(const std::string& text, const TextStyle& style, double width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    Size size() const { return m_size; }
    double baseline() const { return m_baseline; } // first line, from the top
    double lastBaseline() const { return m_lastBaseline; }
    int lineCount() const { return m_lines; }
    bool isEllipsized() const;
    // Characters no installed font has a glyph for (drawn as a hex box).
    int unknownGlyphs() const;
    // Draws with the layout's top-left at `origin`; `boxWidth` aligns lines.
    void draw(cairo_t* cr, Point origin, const Color& color, const std::optional<Color>& strike = std::nullopt) const;
    // The x offset of a byte index within the text (caret placement).
    double caretX(size_t byteIndex) const;
    // The byte index nearest to a local x on the first line.
    size_t indexAt(double x) const;

private:
    explicit TextLayout(PangoLayout* layout);
    PangoLayout* m_layout;
    Size m_size;
    double m_baseline = 0;
    double m_lastBaseline = 0;
    int m_lines = 1;
};

// The size of a single line of text, unbounded.
Size measureLine(const std::string& text, const Font& font);
// The line height of a font (ascent + descent + leading, as pango lays it out).
double lineHeight(const Font& font);
// Starts reading the system's font configuration, which pango does on a
// thread of its own once asked: called first thing at launch, the reading
// overlaps the rest of the start-up instead of holding up the first text.
void prepareFonts();
// The layout cache keeps the most recently used layouts, up to a count and an
// estimate of their memory. Dropped whole for tests of memory, or fonts changing.
void clearTextCache();
size_t textCacheSize();
size_t textCacheBytes();

} // namespace irvo::ui
