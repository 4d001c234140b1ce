#pragma once

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/Permissions.h"
#include "onboarding/OnboardingModel.h"
#include "ui/State.h"
#include "ui/View.h"

#include <string>
#include <vector>

namespace irvo {

namespace platform {
    struct Platform;
}

// The onboarding window's content: the hello of a first run, then the page
// of the model's phase over a bar with the back button, the page dots and
// the primary button. It carries out what the buttons mean (storing the
// choices, asking for the permissions, marking the tour and the news seen),
// keeps the permission store polling while it shows, drives the island's
// Siri preview on the pages that show it, moves on by itself once the last
// permission is granted, hands over to the settings window at the end, and
// comes back when closed on a page that may not be skipped.
//
// It takes everything from the environment: `OnboardingModel`, `Permissions`,
// `LanguageStore`, `ThemeStore`, `NotchIsland` and the `ui::Application`
// whose scenes it opens and closes. Main thread only.
struct OnboardingRoot : ui::Component {
    explicit OnboardingRoot(platform::Platform& platform);

    ui::State<AppLanguage::Value> languageChoice;
    ui::State<AppTheme::Value> themeChoice;
    // The direction of the last page change, for the slide.
    ui::State<bool> forward {true};
    ui::State<bool> showHello;

    ui::View body(ui::Context& cx) const override;

    static constexpr const char* windowIdentifier = "onboarding";
    static constexpr double width = 780;
    static constexpr double height = 590;
    // How far a new page slides in.
    static constexpr double slide = 36;
    // After the last grant on the permissions page, before moving on.
    static constexpr double grantedAdvanceDelay = 0.9;
    // After a close on a page that may not be left, before coming back.
    static constexpr double reopenDelay = 0.4;

    // The kinds whose status is not `granted` (a kind without a status
    // counts as missing), in their declared order.
    static std::vector<PermissionKind> missingPermissions(const Permissions::Statuses& statuses);

    // The primary button of a phase: its title (localized) and whether it is busy.
    struct Primary {
        std::string title;
        bool busy = false;
    };
    static Primary
    primary(OnboardingPhase phase, const std::vector<OnboardingPhase>& steps, bool allGranted, bool requesting);
};

} // namespace irvo
