/*
 * Shapes and draws text with pango through one shared context, and keeps shaped layouts in a
 * least-recently-used cache. TextLayout::make packs the text, style and width into a byte key and
 * returns the cached layout on a hit. On a miss it builds a PangoLayout from the font description,
 * attributes, width, wrapping and ellipsizing, and the TextLayout constructor reads its metrics
 * once. Every caller of a cached layout shares it through shared_ptr, so a TextLayout is never
 * changed after construction.
 */
#include "ui/TextEngine.h"

#include "base/LruCache.h"
#include "ui/Host.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace irvo::ui {

namespace {
    struct Fonts {
        PangoContext* context = nullptr;
        std::string family = "Inter";
        bool interFound = false;

        // Runs once, on the first call to fonts(). When Inter is absent, pango_font_map_load_font
        // returns a substitute, so the family of the font actually loaded is compared
        // case-insensitively to tell a real Inter from a fallback.
        Fonts()
        {
            PangoFontMap* map = pango_cairo_font_map_get_default();
            context = pango_font_map_create_context(map);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
            // Glyph positions stay unrounded as well, so advances keep their fractions instead of
            // snapping to whole pixels.
            pango_context_set_round_glyph_positions(context, FALSE);

            PangoFontDescription* desc = pango_font_description_from_string("Inter");
            if (PangoFont* font = pango_font_map_load_font(map, context, desc)) {
                PangoFontDescription* got = pango_font_describe(font);
                const char* fam = pango_font_description_get_family(got);
                interFound = fam && g_ascii_strcasecmp(fam, "Inter") == 0;
                pango_font_description_free(got);
                g_object_unref(font);
            }
            pango_font_description_free(desc);
            if (!interFound) {
                family = "sans-serif";
                std::fprintf(
                    stderr,
                    "irvo: the Inter font is not installed (Debian package fonts-inter); "
                    "text is drawn with the default sans-serif font, so sizes will differ.\n");
            }
        }
    };

    Fonts& fonts()
    {
        // A function-local static: it is built on first use, so the Inter check and its warning
        // happen once per process.
        static Fonts f;
        return f;
    }

    PangoFontDescription* describe(const Font& font)
    {
        PangoFontDescription* d = pango_font_description_new();
        switch (font.fontDesign) {
        case FontDesign::monospaced:
            pango_font_description_set_family(d, "DejaVu Sans Mono,monospace");
            break;
        case FontDesign::serif:
            pango_font_description_set_family(d, "Noto Serif,serif");
            break;
        default:
            pango_font_description_set_family(d, fonts().family.c_str());
            break;
        }
        // The FontWeight's integer value goes to pango unchanged, so it must be on pango's weight
        // scale.
        pango_font_description_set_weight(d, PangoWeight(int(font.fontWeight)));
        pango_font_description_set_style(d, font.isItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(d, font.pointSize * PANGO_SCALE);
        return d;
    }

    // Shaped layouts by text, style and width, the least recently used going
    // first. Pango keeps no count of a layout's memory: its lines, runs and
    // glyphs come to about two kilobytes plus some sixty bytes a character.
    struct Cached {
        std::shared_ptr<TextLayout> layout;
        // The estimate that make records is 2048 plus 64 per byte of text, so a 10-byte string
        // counts as 2688.
        size_t bytes = 0;
    };
    constexpr size_t maxCachedLayouts = 4000;
    constexpr size_t maxCachedLayoutBytes = size_t(4) << 20;
    using Cache = base::LruCache<std::string, Cached, std::hash<std::string>>;
    Cache& cache()
    {
        static Cache c(maxCachedLayouts, maxCachedLayoutBytes, [](const Cached& c) { return c.bytes; });
        static base::CacheSweepRegistration sweep([](uint64_t usedBefore) { return c.dropUnusedBefore(usedBefore); });
        return c;
    }

    // The cache key: the text, then the style and width as raw bytes (cheap to
    // build; the key is only ever compared whole).
    void appendKey(std::string& key, const std::string& text, const TextStyle& s, double width)
    {
        struct Packed {
            double pointSize;
            int32_t width;
            int32_t lineLimit;
            uint16_t weight;
            uint8_t design, italic, tabular, truncation, alignment, strike;
        } packed {};
        packed.pointSize = s.font.pointSize;
        // Width is rounded to eighths of a unit, so 100.0 and 100.06 (800.48, rounded to 800)
        // share one entry. An unbounded width is stored as -1.
        packed.width = std::isinf(width) ? -1 : int32_t(std::lround(width * 8));
        packed.lineLimit = s.lineLimit ? *s.lineLimit : -1;
        packed.weight = uint16_t(s.font.fontWeight);
        packed.design = uint8_t(s.font.fontDesign);
        packed.italic = s.font.isItalic;
        packed.tabular = s.font.tabularDigits;
        packed.truncation = uint8_t(s.truncation);
        packed.alignment = uint8_t(s.alignment);
        packed.strike = s.strikethrough;
        key.reserve(text.size() + sizeof packed);
        // The text comes first and the packed style has a fixed size, so two different text and
        // style pairs never give the same key.
        key.append(text);
        key.append(reinterpret_cast<const char*>(&packed), sizeof packed);
    }
}

bool interFontAvailable() { return fonts().interFound; }

void prepareFonts() { pango_cairo_font_map_get_default(); }

// Takes over the caller's reference to the layout, which the destructor releases. Every metric is
// read here once, so the getters never call into pango.
TextLayout::TextLayout(PangoLayout* layout)
    : m_layout(layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    m_size = {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
    m_baseline = pango_layout_get_baseline(m_layout) / double(PANGO_SCALE);
    m_lines = pango_layout_get_line_count(m_layout);
    m_lastBaseline = m_baseline;
    // Only a layout with several lines needs the walk to its last line to read that line's
    // baseline; with one line, the first baseline is also the last.
    if (m_lines > 1) {
        PangoLayoutIter* it = pango_layout_get_iter(m_layout);
        while (pango_layout_iter_next_line(it)) { }
        m_lastBaseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
        pango_layout_iter_free(it);
    }
}

TextLayout::~TextLayout() { g_object_unref(m_layout); }

std::shared_ptr<TextLayout> TextLayout::make(const std::string& text, const TextStyle& style, double width)
{
    std::string key;
    appendKey(key, text, style, width);
    auto& c = cache();
    if (auto* found = c.find(key))
        return found->layout;

    PangoLayout* layout = pango_layout_new(fonts().context);
    PangoFontDescription* desc = describe(style.font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    // tnum selects the font's tabular figures, so all digits share one advance width.
    if (style.font.tabularDigits)
        pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
    if (style.strikethrough)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, text.data(), int(text.size()));

    if (!std::isinf(width)) {
        // A negative width is clamped to 0. Wrapping breaks at words and falls back to characters
        // when a word alone does not fit.
        pango_layout_set_width(layout, int(std::max(0.0, width) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (style.lineLimit) {
            PangoEllipsizeMode mode = style.truncation == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                : style.truncation == TruncationMode::head                       ? PANGO_ELLIPSIZE_START
                                                                                 : PANGO_ELLIPSIZE_END;
            pango_layout_set_ellipsize(layout, mode);
            // A negative pango height is a line count: a limit of 3 sets -3, so pango ellipsizes
            // on the third line. A limit of 0 or less is treated as 1.
            pango_layout_set_height(layout, -std::max(1, *style.lineLimit));
        }
        // Alignment is set only with a bounded width, because an unbounded layout has no width to
        // align within.
        pango_layout_set_alignment(
            layout,
            style.alignment == TextAlignment::center         ? PANGO_ALIGN_CENTER
                : style.alignment == TextAlignment::trailing ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
    } else if (style.lineLimit && *style.lineLimit == 1) {
        // Unbounded width: one line, but keep explicit line breaks out.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    auto result = std::shared_ptr<TextLayout>(new TextLayout(layout));
    // The caller's shared_ptr keeps the layout alive after the cache evicts the entry, or after
    // clearTextCache.
    c.insert(std::move(key), {result, 2048 + 64 * text.size()});
    return result;
}

bool TextLayout::isEllipsized() const { return pango_layout_is_ellipsized(m_layout); }

int TextLayout::unknownGlyphs() const { return pango_layout_get_unknown_glyphs_count(m_layout); }

void TextLayout::draw(cairo_t* cr, Point origin, const Color& color, const std::optional<Color>& strike) const
{
    (void)strike;
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    // Lines aligned within the layout's own width start at its left edge; with a
    // bounded width pango offsets them inside that width.
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    cairo_move_to(cr, origin.x - logical.x / double(PANGO_SCALE), origin.y);
    pango_cairo_show_layout(cr, m_layout);
}

double TextLayout::caretX(size_t byteIndex) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, int(byteIndex), &strong, nullptr);
    return strong.x / double(PANGO_SCALE);
}

size_t TextLayout::indexAt(double x) const
{
    int index = 0, trailing = 0;
    // A y of 0 puts the hit test on the first line. pango returns the character under x and, in
    // `trailing`, how many characters past it the point lies.
    pango_layout_xy_to_index(m_layout, int(x * PANGO_SCALE), 0, &index, &trailing);
    const char* text = pango_layout_get_text(m_layout);
    const char* p = text + index;
    // `trailing` counts characters, not bytes, so each step moves one UTF-8 character. A hit in
    // the right half of a two-byte character at byte 3 returns 5. The walk stops at the end of the
    // text.
    while (trailing-- > 0 && *p)
        p = g_utf8_next_char(p);
    return size_t(p - text);
}

Size measureLine(const std::string& text, const Font& font)
{
    TextStyle s;
    s.font = font;
    s.lineLimit = 1;
    // A line limit of 1 with infinite width selects single-paragraph mode, so a newline in the
    // text does not start a second line.
    return TextLayout::make(text, s, infinity)->size();
}

double lineHeight(const Font& font) { return measureLine("Ag", font).height; }

void clearTextCache() { cache().clear(); }

size_t textCacheSize() { return cache().size(); }

size_t textCacheBytes() { return cache().bytes(); }

} // namespace irvo::ui
