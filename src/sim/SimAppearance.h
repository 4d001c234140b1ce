#pragma once

#include "platform/Appearance.h"
#include "sim/Scenario.h"

namespace irvo::sim {

// The simulated Mac's appearance: the system starts light unless the scenario
// says "appearance": "dark"; the app follows it until it sets its own.
class SimAppearance final : public platform::Appearance {
public:
    explicit SimAppearance(const Scenario& scenario);

    std::optional<platform::AppearanceName> applicationAppearance() const override { return m_application; }
    void setApplicationAppearance(std::optional<platform::AppearanceName> appearance) override;
    platform::AppearanceName systemAppearance() const override { return m_system; }
    base::Subscription observeEffectiveAppearance(std::function<void()> fn) override
    {
        return m_changed.connect(std::move(fn));
    }

    // Driver: the user switches the system between light and dark.
    void setSystemAppearance(platform::AppearanceName appearance);

    platform::RGBAColor controlAccentColor() const override
    {
        return m_accent.value_or(platform::Appearance::controlAccentColor());
    }
    // Driver: the user picks another accent colour.
    void setControlAccentColor(platform::RGBAColor color) { m_accent = color; }

private:
    void change(auto&& apply);

    std::optional<platform::AppearanceName> m_application;
    platform::AppearanceName m_system = platform::AppearanceName::aqua;
    std::optional<platform::RGBAColor> m_accent;
    base::Signal<> m_changed;
};

} // namespace irvo::sim
