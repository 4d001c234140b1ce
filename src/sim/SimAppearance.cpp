/*
 * Holds the simulated system and app appearance and signals observers whenever a setter changes
 * the effective appearance.
 */
#include "sim/SimAppearance.h"
#include "base/Json.h"

namespace irvo::sim {

SimAppearance::SimAppearance(const Scenario& scenario)
{
    const auto& d = scenario.description();
    if (d.is_object() && d.contains("appearance") && d["appearance"] == "dark")
        m_system = platform::AppearanceName::darkAqua;
}

void SimAppearance::change(auto&& apply)
{
    // Comparing the effective appearance before and after means a change masked by the other
    // setting emits nothing.
    auto before = effectiveAppearance();
    apply();
    if (effectiveAppearance() != before)
        m_changed.emit();
}

void SimAppearance::setApplicationAppearance(std::optional<platform::AppearanceName> appearance)
{
    change([&] { m_application = appearance; });
}

void SimAppearance::setSystemAppearance(platform::AppearanceName appearance)
{
    change([&] { m_system = appearance; });
}

} // namespace irvo::sim
