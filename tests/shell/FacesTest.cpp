#include "DelegateFixture.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "app/Page.h"
#include "app/ThemeStore.h"
#include "appkit/Compositor.h"
#include "audio/DeviceStore.h"
#include "base/NotificationCenter.h"
#include "controls/VolumeHUD.h"
#include "input/KeyboardHUD.h"
#include "island/DemoHook.h"
#include "island/IslandTypes.h"
#include "island/NotchIsland.h"
#include "menu/PanelState.h"
#include "menu/StatusBarController.h"
#include "onboarding/OnboardingModel.h"
#include "ui/Symbols.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Every face of the app drawn as the screens show it, in each language: none
// may show a symbol as the placeholder.
struct FacesTest : test::DelegateFixture {
    void SetUp() override { ui::resetPlaceholderSymbolsDrawn(); }

    // Draws every screen once what the change set moving has come to rest.
    void drawScreens(double settle = 1)
    {
        mac->runUntilIdle();
        advance(settle);
        for (const auto& screen : mac->screens().screens())
            compositor.renderScreen(screen.number, 1);
    }
    // The pointer moves to a global top-left point, as the hand moves the mouse.
    void pointAt(platform::Point p)
    {
        mac->events().setPointerLocation(p);
        mac->events().inject(platform::Event::mouse(platform::EventType::mouseMoved, p, platform::MouseButton::left));
    }
    void expectNoPlaceholder(const std::string& face)
    {
        EXPECT_EQ(ui::placeholderSymbolsDrawn(), std::vector<std::string> {}) << face;
        ui::resetPlaceholderSymbolsDrawn();
    }

    ui::Compositor compositor {mac->platform()};
};

TEST_F(FacesTest, EverySettingsPageInEachLanguageAndInTheDark)
{
    launch();
    auto& center = base::NotificationCenter::defaultCenter();
    auto visit = [&](const std::string& in) {
        for (Page page : Page::allCases()) {
            center.post(Page::openPageNotification, page);
            drawScreens(0.5);
            expectNoPlaceholder(in + ", page " + std::string(page.rawValue()));
        }
    };
    for (AppLanguage language : AppLanguage::allCases()) {
        delegate().languageStore().set(language);
        visit(std::string(language.rawValue()));
    }
    delegate().themeStore().set(AppTheme::dark);
    visit("dark");
}

TEST_F(FacesTest, ThePanelTheIslandAndTheHUDs)
{
    launch();
    auto* bar = delegate().statusBar();
    ASSERT_NE(bar, nullptr);
    for (PanelMode mode : {PanelMode::mixer, PanelMode::clipboard}) {
        bar->open(mode);
        drawScreens();
        expectNoPlaceholder("the panel");
        bar->close();
        drawScreens();
    }

    // The island, each state at rest and under the pointer (which opens it).
    NotchIsland& notchIsland = delegate().island();
    const platform::Point notch {756, 10}, away {756, 500};
    pointAt(notch);
    drawScreens();
    expectNoPlaceholder("the island's shelf");
    for (const char* state :
         {"airpods", "charging", "copied", "keepawake", "timer", "alarm", "call", "siri", "airdrop", "download"}) {
        pointAt(away);
        DemoHook::run(state, notchIsland);
        drawScreens(0.3);
        pointAt(notch);
        drawScreens(0.8);
        pointAt(away);
        notchIsland.dismissBanner();
        notchIsland.cancelCountdown();
        drawScreens(30);
        expectNoPlaceholder(std::string("the island: ") + state);
    }
    // Each live activity opened, as a click on the island opens it.
    for (const char* state : {"call", "timer", "download"})
        DemoHook::run(state, notchIsland);
    pointAt(notch);
    for (const island::Live& live :
         {island::Live::call(), island::Live::timer(), island::Live::transfer(),
          island::Live::media("com.apple.Music")}) {
        notchIsland.expanded.set(live);
        drawScreens(0.8);
    }
    expectNoPlaceholder("the island's activities");
    pointAt(away);

    // The volume HUD with the default symbol and with each device's, and the
    // keyboard card with what the keyboard indicator shows.
    VolumeHUD::shared().show(std::nullopt, std::nullopt, "Music", 0.5f, 1, false);
    drawScreens(0.3);
    for (const auto& device : delegate().devices().outputDevices.get()) {
        VolumeHUD::shared().show(
            std::nullopt, device.symbolName(AudioScope::output), device.name, std::nullopt, 1, false);
        drawScreens(0.3);
    }
    for (const char* symbol : {"capslock.fill", "capslock", "globe"}) {
        KeyboardHUD::shared().show(symbol, "Caps Lock");
        drawScreens(0.3);
    }
    expectNoPlaceholder("the HUDs");
}

TEST_F(FacesTest, EveryOnboardingStepInEachLanguage)
{
    freshInstall = true;
    launch();
    auto& onboarding = delegate().onboarding();
    for (AppLanguage language : AppLanguage::allCases()) {
        delegate().languageStore().set(language);
        for (auto step : onboarding.steps.peek()) {
            onboarding.phase.set(step);
            drawScreens(1.5);
        }
        expectNoPlaceholder(std::string("onboarding in ") + std::string(language.rawValue()));
    }
}

} // namespace
