#pragma once

#include "base/Observation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The pages the onboarding window can show, in their order.
enum class OnboardingPhase : uint8_t { language, theme, permissions, tour, whatsNew, siri };

// What the onboarding shows this process: the pages planned from the stored
// choices, the Mac and its permissions, the page shown now, and whether the
// user is done. The plan is made once, when the model is made; changes to the
// settings or permissions later in the process do not alter it. The window
// drives `next`, `back`, `later` and `windowClosed`. Main thread only.
class OnboardingModel {
public:
    explicit OnboardingModel(platform::Platform& platform);
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    base::Property<OnboardingPhase> phase;
    // Never empty: with nothing to plan, the permissions page alone.
    base::Property<std::vector<OnboardingPhase>> steps;
    // Set by the window each time it shows; called when the last page is completed.
    std::function<void()> onFinish;
    base::Property<bool> isFinished {false};

    // The first planned page, or none when nothing is planned; planned once,
    // on first use, and kept for the life of the app (of the platform's
    // installed app context: each test has its own).
    static std::optional<OnboardingPhase> launchPhase(platform::Platform& platform);

    // The position of `phase` in `steps`, or 0 when it is not among them.
    int stepIndex() const;
    void next();
    void back();
    // Puts the permissions page off for a day, then moves on.
    void later();
    // The window went away: on the permissions and tour pages that ends the
    // onboarding (snoozing the permissions, marking the tour seen); on the
    // others the onboarding stays where it is.
    void windowClosed();

    // The plan, as the stored settings, the Mac and its permissions stand now.
    static std::vector<OnboardingPhase> plannedSteps(platform::Platform& platform);

    static constexpr const char* introTourSeenKey = "introTourSeen";
    static constexpr const char* whatsNewSeenKey = "whatsNewSeen";
    static constexpr const char* permissionsSnoozedUntilKey = "permissionsSnoozedUntil";
    // The what's-new marker of this version.
    static constexpr const char* whatsNewMarker = "1.6";
    // How long "later" and closing the window put the permissions page off.
    static constexpr double snoozeSeconds = 86'400;
    static constexpr const char* showPermissionsVariable = "IRVO_SHOW_PERMISSIONS";

private:
    void finish();
    void snooze();
    static bool snoozed(platform::Platform& platform);
    static bool allPermissionsGranted(platform::Platform& platform);

    platform::Platform& m_platform;
};

} // namespace irvo
