#pragma once

#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

namespace irvo::ui {
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "[" << r.x << " " << r.y << " " << r.width << " " << r.height << "]";
}
}

namespace irvo::test {

// The app's shared views over a fresh simulated Mac: the app context is
// installed (the interface language), views are hosted on the Mac's manual
// clock with its platform in their environment, as a window gives it.
class AppViewFixture : public MacFixture {
protected:
    std::unique_ptr<ui::Host>
    host(ui::View view, ui::Size size = {400, 120}, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        auto h = std::make_unique<ui::Host>(
            std::move(view),
            ui::HostOptions {
                .loop = &loop(),
                .colorScheme = scheme,
                .size = size,
                .environment = ui::Environment().withObject(mac->platform())});
        h->update();
        return h;
    }
    void settle() { mac->runUntilIdle(); }
    void use(AppLanguage language) { mac->defaults().set(AppLanguage::settingsKey, std::string(language.rawValue())); }
    // Where the pictures go, for a person to look at; never the repository.
    static std::filesystem::path outputDir()
    {
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-app-views";
        std::filesystem::create_directories(dir);
        return dir;
    }
    static bool near(const ui::Color& a, const ui::Color& b, double tolerance = 4.0 / 255)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance
            && std::abs(a.a - b.a) <= tolerance;
    }

    AppContext::Installation context {mac->platform()};
};

} // namespace irvo::test
