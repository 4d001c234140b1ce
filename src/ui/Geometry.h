/*
 * Value types for layout in the platform's point geometry: insets, edge sets, axes, alignments,
 * unit points and size proposals. Edges is a bit set combined with | and tested with has(), which
 * is true as soon as any bit is shared. Alignment pairs a horizontal and a vertical choice.
 * UnitPoint maps fractions onto a rectangle. Proposal carries the optional width and height a
 * parent offers, read per stack axis through along() and across().
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Geometry.h"

namespace irvo::ui {

// Points, sizes and rectangles in points, origin top-left, y grows downwards:
// the platform's own types, so windows, events and views share one geometry.
using Point = platform::Point;
using Size = platform::Size;
using Rect = platform::Rect;

// Uses leading and trailing rather than left and right, matching HAlign and Edges.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    // Sets only leading and trailing; vertical() sets only top and bottom.
    static EdgeInsets horizontal(double v) { return {0, v, 0, v}; }
    static EdgeInsets vertical(double v) { return {v, 0, v, 0}; }
};

// Which edges a padding applies to.
enum class Edges : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    // The union of the leading and trailing bits, 2 | 8 = 10; vertical is 1 | 4 = 5.
    horizontal = 2 | 8,
    vertical = 1 | 4,
    // All four bits, 1 | 2 | 4 | 8.
    all = 15,
};
inline Edges operator|(Edges a, Edges b) { return Edges(unsigned(a) | unsigned(b)); }
// True if any bit is shared, so has(Edges::horizontal, Edges::leading) and has(Edges::all,
// Edges::top) are both true.
inline bool has(Edges set, Edges e) { return (unsigned(set) & unsigned(e)) != 0; }

enum class Axis : unsigned char { horizontal, vertical };

enum class HAlign : unsigned char { leading, center, trailing };
// Besides the box edges, children can be aligned on their first or last text baseline.
enum class VAlign : unsigned char { top, center, bottom, firstTextBaseline, lastTextBaseline };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    friend bool operator==(const Alignment&, const Alignment&) = default;

    // The default-constructed value, centred on both axes.
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
    static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
};

// A point relative to a rectangle: (0,0) top-leading, (1,1) bottom-trailing.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    // Interpolates within the rectangle: {1, 0.5} on a rectangle at (10, 20) sized 100 × 40 gives
    // (110, 40).
    Point in(const Rect& r) const { return {r.x + x * r.width, r.y + y * r.height}; }
};

// Used as a proposed dimension to ask for a view's maximum size.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// A parent's size proposal: a missing dimension asks for the ideal size, zero for
// the minimum and infinity for the maximum.
struct Proposal {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const Proposal&, const Proposal&) = default;
    static Proposal unspecified() { return {}; }
    // Zero on both axes asks each view for its minimum size.
    static Proposal zero() { return {0.0, 0.0}; }
    static Proposal infinite() { return {infinity, infinity}; }
    // Both dimensions are set, so the proposal is never partly missing.
    static Proposal of(Size s) { return {s.width, s.height}; }
    // For a vertical stack, along() gives the height and across() the width; horizontal is the
    // reverse.
    std::optional<double> along(Axis a) const { return a == Axis::horizontal ? width : height; }
    std::optional<double> across(Axis a) const { return a == Axis::horizontal ? height : width; }
};

} // namespace irvo::ui
