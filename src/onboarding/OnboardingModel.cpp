/*
 * Plans which onboarding pages to show and walks the user through them. The constructor fixes
 * `steps` from `plannedSteps`, which reads the stored choices, whether there is a notched screen,
 * an environment variable and the permission state. `next` and `back` then move `phase` along that
 * list. Moving past the last page runs `finish`, which records the tour as seen, sets `isFinished`
 * and calls `onFinish`. `launchPhase` keeps its own plan in the app context, so it answers the
 * same way for the whole process.
 */
#include "onboarding/OnboardingModel.h"

#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/Permissions.h"
#include "base/Clock.h"
#include "base/Defaults.h"
#include "island/NotchIsland.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"

#include <algorithm>

namespace irvo {

namespace onboarding_model_detail {

    // The plan made at launch, kept as the app context's one instance.
    struct LaunchPlan {
        // Empty when the plan at launch had no pages at all.
        std::optional<OnboardingPhase> first;
    };

    // `plannedSteps` is empty when both choices are stored, no tour or what's-new page is due and
    // the permissions are granted or snoozed; this fallback lets the constructor call `front()`
    // safely.
    std::vector<OnboardingPhase> planOrPermissions(platform::Platform& platform)
    {
        auto steps = OnboardingModel::plannedSteps(platform);
        if (steps.empty())
            steps.push_back(OnboardingPhase::permissions);
        return steps;
    }

} // namespace onboarding_model_detail

OnboardingModel::OnboardingModel(platform::Platform& platform)
    : steps(onboarding_model_detail::planOrPermissions(platform))
    , m_platform(platform)
{
    // `front()` needs a non-empty list, which `planOrPermissions` guarantees.
    phase.set(steps.peek().front());
}

std::optional<OnboardingPhase> OnboardingModel::launchPhase(platform::Platform& platform)
{
    using onboarding_model_detail::LaunchPlan;
    // The factory runs only on the first call for an app context; later calls get that first plan
    // even if the defaults have changed since.
    auto* plan = AppContext::instance<LaunchPlan>([](platform::Platform& p) {
        auto steps = plannedSteps(p);
        return std::make_shared<LaunchPlan>(
            LaunchPlan {steps.empty() ? std::nullopt : std::optional<OnboardingPhase>(steps.front())});
    });
    if (plan)
        return plan->first;
    // Without an app context there is nowhere to keep it: plan afresh.
    auto steps = plannedSteps(platform);
    return steps.empty() ? std::nullopt : std::optional<OnboardingPhase>(steps.front());
}

std::vector<OnboardingPhase> OnboardingModel::plannedSteps(platform::Platform& platform)
{
    const base::Defaults& defaults = platform.defaults;
    std::vector<OnboardingPhase> plan;
    // Pages go in a fixed order: language, theme, then tour and siri or what's new, then
    // permissions. Example: a fresh install on a notched Mac with nothing granted gives language,
    // theme, tour, siri, permissions.
    if (!AppLanguage::chosen(defaults))
        plan.push_back(OnboardingPhase::language);
    if (!AppTheme::chosen(defaults))
        plan.push_back(OnboardingPhase::theme);
    const bool notched = NotchIsland::notchedScreen(platform.screens).has_value();
    if (defaults.boolValue(introTourSeenKey)) {
        // A missing marker also differs from `whatsNewMarker`, so what's new shows once the tour
        // is seen and the screen is notched.
        if (defaults.string(whatsNewSeenKey) != std::optional<std::string>(whatsNewMarker) && notched)
            plan.push_back(OnboardingPhase::whatsNew);
    } else {
        plan.push_back(OnboardingPhase::tour);
        if (notched)
            plan.push_back(OnboardingPhase::siri);
    }
    // A value of "1" adds the permissions page even when everything is granted or snoozed.
    if (platform.application.environmentValue(showPermissionsVariable) == std::optional<std::string>("1"))
        plan.push_back(OnboardingPhase::permissions);
    else if (!allPermissionsGranted(platform) && !snoozed(platform))
        plan.push_back(OnboardingPhase::permissions);
    return plan;
}

bool OnboardingModel::allPermissionsGranted(platform::Platform& platform)
{
    // The `&&` chain stops at the first check that fails, so later permissions are not queried.
    return platform.privacy.isProcessTrusted() && platform.privacy.preflightScreenCaptureAccess()
        && AudioCaptureTCC::status(platform.privacy) == PermissionStatus::granted
        && platform.privacy.microphoneAuthorizationStatus() == platform::CaptureAuthorization::authorized;
}

bool OnboardingModel::snoozed(platform::Platform& platform)
{
    // A missing value, or one of another type, is the distant past.
    auto until = platform.defaults.date(permissionsSnoozedUntilKey);
    // The snooze holds only while the stored date is still in the future.
    return until && *until > platform.clock.now();
}

int OnboardingModel::stepIndex() const
{
    const auto& list = steps.peek();
    auto it = std::find(list.begin(), list.end(), phase.peek());
    return it == list.end() ? 0 : int(it - list.begin());
}

void OnboardingModel::next()
{
    const auto& list = steps.peek();
    const size_t index = size_t(stepIndex());
    // On the last page the model finishes instead of moving. Example: three steps at index 2 gives
    // 3 < 3, which is false, so `finish` runs.
    if (index + 1 < list.size())
        phase.set(list[index + 1]);
    else
        finish();
}

void OnboardingModel::back()
{
    const int index = stepIndex();
    // On the first page `back` does nothing.
    if (index > 0)
        phase.set(steps.peek()[size_t(index - 1)]);
}

void OnboardingModel::later()
{
    // The snooze is stored before `next`, so it is already saved if `next` finishes the
    // onboarding.
    snooze();
    next();
}

void OnboardingModel::snooze()
{
    m_platform.defaults.set(
        permissionsSnoozedUntilKey, base::Value(m_platform.clock.now() + base::seconds(snoozeSeconds)));
}

void OnboardingModel::finish()
{
    const auto& list = steps.peek();
    // The tour is marked seen only when this plan contained the tour page.
    if (std::find(list.begin(), list.end(), OnboardingPhase::tour) != list.end())
        m_platform.defaults.set(introTourSeenKey, base::Value(true));
    isFinished.set(true);
    // `onFinish` is empty until the window sets it.
    if (onFinish)
        onFinish();
}

void OnboardingModel::windowClosed()
{
    // After a normal finish, a close changes nothing.
    if (isFinished.peek())
        return;
    switch (phase.peek()) {
    case OnboardingPhase::language:
    case OnboardingPhase::theme:
    case OnboardingPhase::whatsNew:
    case OnboardingPhase::siri:
        // These pages return before `isFinished`, so the onboarding remains open at the same page.
        return;
    case OnboardingPhase::permissions:
        snooze();
        break;
    case OnboardingPhase::tour:
        m_platform.defaults.set(introTourSeenKey, base::Value(true));
        break;
    }
    // Only the permissions and tour pages get here.
    isFinished.set(true);
}

} // namespace irvo
