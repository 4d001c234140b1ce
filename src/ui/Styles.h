/*
 * Scoped enumerations, each one byte wide, that name the style and layout choices for buttons,
 * toggles, pickers, text fields, lists, text, images, symbols, blending, accessibility grouping,
 * split columns and scroll positions; they carry no behaviour of their own.
 */
#pragma once

#include <cstdint>

namespace irvo::ui {

// As in every enum here, the first enumerator has value zero, so a value-initialised ButtonStyle
// is automatic.
enum class ButtonStyle : uint8_t {
    automatic, // bordered on the Mac
    plain, // the label alone, dimmed while pressed
    borderless,
    bordered,
    borderedProminent,
    link,
};

enum class ButtonRole : uint8_t {
    none,
    destructive,
    cancel,
};

enum class ToggleStyle : uint8_t {
    automatic, // a checkbox, except in a grouped form (switch)
    switchStyle,
    checkbox,
    button,
};

enum class PickerStyle : uint8_t {
    automatic, // menu
    menu,
    segmented,
    inlineStyle, // a radio group on the Mac
    radioGroup,
};

enum class TextFieldStyle : uint8_t {
    automatic, // rounded border
    roundedBorder,
    plain,
};

// Declared smallest to largest, so comparing the values orders the sizes.
enum class ControlSize : uint8_t {
    mini,
    small,
    regular,
    large,
};

enum class ListStyle : uint8_t {
    automatic,
    sidebar,
    inset,
    plain,
};

enum class TruncationMode : uint8_t {
    tail,
    middle,
    head,
};

enum class TextAlignment : uint8_t {
    leading,
    center,
    trailing,
};

enum class ContentMode : uint8_t {
    fit,
    fill,
};

enum class ImageRenderingMode : uint8_t {
    original,
    templateMode,
};

enum class SymbolRenderingMode : uint8_t {
    monochrome,
    hierarchical,
    palette,
    multicolor,
};

enum class BlendMode : uint8_t {
    normal,
    plusLighter,
    multiply,
    screen,
    overlay,
    destinationOut,
};

enum class AccessibilityChildren : uint8_t {
    contain,
    combine,
    ignore,
};

enum class ColumnVisibility : uint8_t {
    automatic,
    all,
    doubleColumn,
    detailOnly,
};

enum class ScrollAnchor : uint8_t {
    top,
    center,
    bottom,
};

} // namespace irvo::ui
