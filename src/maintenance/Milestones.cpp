/*
 * Decides which install milestone, if any, the next update-feed request should carry, from three
 * values in the defaults. pending runs prepare itself, so the install date exists before it is
 * read. The two reported flags are only read here, never cleared.
 */
#include "maintenance/Milestones.h"

#include "base/Defaults.h"
#include "platform/SoftwareUpdate.h"

namespace irvo::Milestones {

void prepare(base::Defaults& defaults, base::Date now)
{
    if (defaults.has(installDateKey))
        return;
    // Keys left by the update component mark an install from before the milestones. The
    // distant-past date plus both flags set make pending return nothing from then on.
    if (defaults.has(platform::SoftwareUpdate::lastCheckTimeKey)
        || defaults.has(platform::SoftwareUpdate::hasLaunchedBeforeKey)) {
        defaults.set(installDateKey, distantPast);
        defaults.set(reportedFirstKey, true);
        defaults.set(reportedWeekKey, true);
        return;
    }
    defaults.set(installDateKey, now);
}

std::optional<std::string> pending(base::Defaults& defaults, base::Date now)
{
    prepare(defaults, now);
    if (!defaults.boolValue(reportedFirstKey))
        return "first";
    if (defaults.boolValue(reportedWeekKey))
        return std::nullopt;
    auto object = defaults.object(installDateKey);
    const base::Date* installed = object ? object->as<base::Date>() : nullptr;
    // An install date that is absent or not a date yields nothing. Otherwise exactly 604,800 s
    // after install already counts as the week, since the test is less-or-equal.
    if (!installed)
        return std::nullopt;
    // Compared this way round, so that the distant past cannot overflow.
    if (*installed <= now - std::chrono::seconds(604800))
        return "week";
    return std::nullopt;
}

} // namespace irvo::Milestones
