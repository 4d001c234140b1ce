#pragma once

#include "platform/Geometry.h"
#include "siri/DropFrame.h"
#include "ui/Path.h"

#include <vector>

namespace irvo {

// The drop melted into the island as one signed distance field (negative
// inside), in drop units: a superellipse bead and a capsule joined by a
// smooth union through a neck. Built from one frame; traced into a ring of
// boundary points in view coordinates.
struct DropField {
    platform::Rect island {};
    platform::Point center {};
    platform::Point radii {};
    double power = 2;
    double neck = 0;
    double scale = 1; // points per drop unit, at least 0.01

    explicit DropField(const DropFrame& frame);

    double bead(platform::Point q) const;
    double capsule(platform::Point q) const;
    double field(platform::Point q) const;
    bool isInside(platform::Point q) const { return field(q) < 0; }
    platform::Point toDropUnits(platform::Point view) const;
    platform::Point toView(platform::Point drop) const;

    // `count` boundary points, ray by ray around one origin inside the shape;
    // none when neither origin is inside or `count` is 0.
    std::vector<platform::Point> outline(int count) const;
};

// A closed Catmull-Rom spline through absolute points; fewer than three make
// no path.
struct DropOutline {
    std::vector<platform::Point> points;

    // The rectangle is ignored: the points are absolute.
    ui::Path path(const platform::Rect& = {}) const;
    ui::Shape shape() const;
    bool operator==(const DropOutline&) const = default;
};

} // namespace irvo
