#pragma once

#include "base/Clock.h"

#include <optional>
#include <string>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// The two install milestones the update feed hears of once each: "first"
// (until a feed load carried it) and "week" (from the seventh day on). An
// install older than the milestones never reports either. Main thread.
namespace Milestones {
    inline constexpr const char* installDateKey = "irvoInstallDate";
    inline constexpr const char* reportedFirstKey = "irvoReportedFirst";
    inline constexpr const char* reportedWeekKey = "irvoReportedWeek";
    // The date stored for an install that predates the milestones.
    inline constexpr base::Date distantPast = base::Date::min();

    // Records the install date once: now, or the distant past (with both
    // milestones marked delivered) when the update component ran here before.
    void prepare(base::Defaults& defaults, base::Date now);
    // The milestone to send with the next feed request, if any.
    std::optional<std::string> pending(base::Defaults& defaults, base::Date now);
} // namespace Milestones

} // namespace irvo
