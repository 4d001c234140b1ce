/*
 * Applies the parts of a scenario that go beyond audio to the simulated screens, the privacy state
 * and the app's defaults. It reads only the notch, permissions and settings members, and leaves
 * things as they are when a member is absent.
 */
#include "sim/ScenarioSetup.h"

#include "base/Defaults.h"
#include "base/Json.h"
#include "sim/Scenario.h"
#include "sim/SimPrivacy.h"
#include "sim/SimScreens.h"

namespace irvo::sim {

void applyScenarioSetup(const Scenario& scenario, SimScreens& screens, SimPrivacy& privacy, base::Defaults& defaults)
{
    const auto& d = scenario.description();
    if (!d.is_object())
        return;
    if (auto notch = d.find("notch"); notch != d.end() && *notch == false) {
        auto all = screens.screens();
        for (auto& s : all) {
            if (!s.isBuiltin || !s.hasNotch())
                continue;
            constexpr double menuBar = 24;
            s.safeAreaInsets.top = 0;
            s.auxiliaryTopLeftArea.reset();
            s.auxiliaryTopRightArea.reset();
            // Grows the visible frame so that the gap above it is just the 24-point menu bar: with
            // a frame maxY of 1000 and a visible maxY of 963, the height grows by 37 − 24 = 13.
            s.visibleFrame.height += s.frame.maxY() - s.visibleFrame.maxY() - menuBar;
        }
        // The screens are edited as a copy and stored back in one call.
        screens.setScreens(std::move(all));
    }
    // Only the exact string "granted" acts; any other value is ignored.
    if (auto permissions = d.find("permissions"); permissions != d.end() && *permissions == "granted") {
        privacy.setTrusted(true);
        privacy.setScreenCapture(true);
        privacy.setMicrophone(platform::CaptureAuthorization::authorized);
        privacy.setAudioCaptureResult(0);
    }
    if (auto settings = d.find("settings"); settings != d.end() && settings->is_object()) {
        for (auto it = settings->begin(); it != settings->end(); ++it) {
            if (defaults.has(it.key()))
                continue;
            if (it->is_boolean())
                defaults.set(it.key(), base::Value(it->get<bool>()));
            else if (it->is_number_integer())
                defaults.set(it.key(), base::Value(it->get<int>()));
            else if (it->is_number())
                defaults.set(it.key(), base::Value(it->get<double>()));
            else if (it->is_string())
                defaults.set(it.key(), base::Value(it->get<std::string>()));
        }
    }
}

} // namespace irvo::sim
