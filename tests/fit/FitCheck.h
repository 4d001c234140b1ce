#pragma once

#include "ui/Geometry.h"
#include "ui/Inspect.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::ui {
class Host;
}

namespace irvo::test::fit {

// What a face must keep to, beyond its own frames: the island's outline that
// its texts and controls stay inside, and the notch that no text may run under.
struct Bounds {
    std::optional<ui::Rect> within;
    std::vector<ui::Rect> avoid;
};

// One defect: where (the face), what kind, the text or control concerned and
// the geometry that shows it.
struct Problem {
    std::string face;
    std::string kind;
    std::string subject;
    std::string detail;
};
std::ostream& operator<<(std::ostream& out, const Problem& problem);

// Elision that a design asks for, named by face and text role: a text of that
// role on a face whose name starts with `face` may end in "…". The role's
// text is the long value a fit test plants for it (a text that contains it
// has that role).
struct AllowedElision {
    std::string_view face;
    std::string_view role;
    std::string_view text;
    std::string_view reason;
};

// Checks every text and control of a laid-out host that is on screen (shown,
// not scrolled away): a text elided without leave, a text whose lines run past
// its frame or are cut by a clipping container or the host's edge, a text
// wrapped or elided at a share of its row while the row's flexible space stays
// empty, a text or
// control outside `bounds.within` or a text over `bounds.avoid`, a control cut
// by its container, and two controls that overlap. Empty when the face fits.
std::vector<Problem> check(
    const ui::Host& host, std::string_view face, const Bounds& bounds = {},
    const std::vector<AllowedElision>& allowed = {});

// The problems, one a line, for a failure message.
std::string describe(const std::vector<Problem>& problems);

} // namespace irvo::test::fit
