/*
 * Describes a font as a plain value made of point size, weight, design, italic and tabular digits,
 * compared member by member. The named text styles all build it through system(), and each
 * modifier copies the font and changes one field, so calls chain without altering the original:
 * Font::body().bold().size(15) gives 15 points, weight 700, standard design.
 */
#pragma once

#include <cstdint>

namespace irvo::ui {

// Numbered like CSS weights, from 100 to 900 in steps of 100, with regular at 400 and bold at 700.
enum class FontWeight : uint16_t {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

enum class FontDesign : uint8_t {
    standard,
    rounded,
    monospaced,
    serif,
};

// A font at an absolute size in points. The text styles use the Mac's sizes.
struct Font {
    double pointSize = 13;
    FontWeight fontWeight = FontWeight::regular;
    FontDesign fontDesign = FontDesign::standard;
    bool isItalic = false;
    bool tabularDigits = false;

    friend bool operator==(const Font&, const Font&) = default;

    static Font system(double size, FontWeight w = FontWeight::regular, FontDesign d = FontDesign::standard)
    {
        // Brace order follows the members, so italic and tabular digits stay false.
        return Font {size, w, d};
    }
    static Font largeTitle() { return system(26); }
    static Font title() { return system(22); }
    static Font title2() { return system(17); }
    static Font title3() { return system(15); }
    // The same size as body, told apart only by its bold weight.
    static Font headline() { return system(13, FontWeight::bold); }
    static Font body() { return system(13); }
    static Font callout() { return system(12); }
    static Font subheadline() { return system(11); }
    static Font footnote() { return system(10); }
    // Footnote, caption and caption2 are all 10 points regular, so they compare equal.
    static Font caption() { return system(10); }
    static Font caption2() { return system(10); }

    Font weight(FontWeight w) const
    {
        Font f = *this;
        f.fontWeight = w;
        return f;
    }
    Font bold() const { return weight(FontWeight::bold); }
    Font design(FontDesign d) const
    {
        Font f = *this;
        f.fontDesign = d;
        return f;
    }
    Font italic() const
    {
        Font f = *this;
        f.isItalic = true;
        return f;
    }
    Font monospacedDigit() const
    {
        Font f = *this;
        // Asks for equal-width digits, so columns of numbers line up.
        f.tabularDigits = true;
        return f;
    }
    Font size(double s) const
    {
        Font f = *this;
        f.pointSize = s;
        return f;
    }
};

} // namespace irvo::ui
