#pragma once

#include "app/Page.h"
#include "ui/View.h"

namespace irvo::platform {
struct Platform;
}

namespace irvo::SettingsPages {

// The view the settings window shows for `page`. Each page's subsystem puts
// its view in the table in SettingsPages.cpp; until then the page shows its
// header and the footer.
ui::View view(Page page);

// What covers the settings window while no interface language or no
// appearance has been chosen: the onboarding's setup overlay.
ui::View setupOverlay(platform::Platform& platform);

} // namespace irvo::SettingsPages
