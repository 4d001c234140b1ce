#pragma once

#include "ui/View.h"

namespace irvo {

// The Privacy settings page: the four permissions with their state and a
// button to ask for each, the restart that Screen Recording needs, what the
// app sends, the crash-report consent ("crashReportPolicy") and the privacy
// policy link. It reads the environment's `Permissions` and `Updater` and
// never refreshes the permissions itself. Main thread only.
struct PrivacyView : ui::Component {
    bool operator==(const PrivacyView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
