#pragma once

#include "ui/Views.h"

namespace irvo {

// The settings page of mice and trackpads: per device the scroll direction
// and the direction of swiping between pages, each with its gesture movie;
// three-finger tap; smooth scrolling, acceleration and speed of mice; the
// mouse buttons' actions; and the state of the scroll tap. Reads the
// `PointerController` environment object and changes it only through its
// operations.
struct PointerView : ui::Component {
    bool operator==(const PointerView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
