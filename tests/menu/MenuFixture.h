#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "appkit/Application.h"
#include "appkit/StatusItem.h"
#include "audio/DeviceStore.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelRoot.h"
#include "menu/StatusBarController.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "platform/EventSystem.h"
#include "platform/Workspace.h"
#include "support/MacFixture.h"
#include "ui/Host.h"

#include <gtest/gtest.h>

#include <memory>

namespace irvo::test {

// The menu-bar item and its panel over the default simulated Mac, with the
// services the dashboard reads, as the app delegate connects them.
class MenuFixture : public MacFixture {
protected:
    MenuFixture()
    {
        devices = std::make_unique<DeviceStore>(mac->platform());
        equalizer = std::make_unique<Equalizer>(mac->platform());
        mixer = std::make_unique<Mixer>(mac->platform(), *devices, *equalizer);
        battery = std::make_unique<HeadphoneBattery>(mac->platform());
        mac->runUntilIdle();
    }
    ~MenuFixture() override
    {
        controller.reset();
        battery.reset();
        mixer.reset();
        equalizer.reset();
        devices.reset();
        SupportLog::waitForPendingLines();
    }

    // The panel content the app uses, with the services in its environment.
    ui::View dashboardContent()
    {
        return extraEnvironment(ui::View(PanelRoot()))
            .environmentObject(*devices)
            .environmentObject(*mixer)
            .environmentObject(*equalizer)
            .environmentObject(*battery)
            .environmentObject(mac->platform().workspace)
            .environmentObject(slots);
    }
    StatusBarController& makeController()
    {
        controller = StatusBarController::make(mac->platform(), application, [this] { return dashboardContent(); });
        mac->runUntilIdle();
        return *controller;
    }
    ui::Host& panelHost() { return *controller->panel().host(); }
    ui::NodeRef find(const ui::Query& q) { return panelHost().find(q); }

    // Hardware input at a global top-left point.
    void click(platform::Point p)
    {
        using platform::EventType;
        mac->events().setPointerLocation(p);
        mac->events().inject(platform::Event::mouse(EventType::leftMouseDown, p, platform::MouseButton::left));
        mac->events().inject(platform::Event::mouse(EventType::leftMouseUp, p, platform::MouseButton::left));
        mac->runUntilIdle();
    }
    void pressKey(uint16_t keyCode, std::string characters)
    {
        auto down = platform::Event::keyboard(keyCode, true);
        down.characters = characters;
        down.charactersIgnoringModifiers = characters;
        auto up = down;
        up.type = platform::EventType::keyUp;
        mac->events().inject(down);
        mac->events().inject(up);
        mac->runUntilIdle();
    }
    void escape() { pressKey(53, "\x1b"); }
    void returnKey() { pressKey(36, "\r"); }
    // The centre of the status item, global top-left.
    platform::Point itemCentre()
    {
        auto f = mac->windowServer().params(controller->statusItem().buttonWindow()->windowNumber()).frame;
        return {f.midX(), f.midY()};
    }
    // Reads the profiler and delivers the result to the main loop.
    void finishRead()
    {
        battery->waitForBackgroundWork();
        mac->runUntilIdle();
    }

    AppContext::Installation installation {mac->platform()};
    ui::Application application {mac->platform()};
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<HeadphoneBattery> battery;
    PanelSlots slots;
    // Objects a fixture adds to the panel's environment.
    std::function<ui::View(ui::View)> extraEnvironment = [](ui::View v) { return v; };
    std::shared_ptr<StatusBarController> controller;
};

} // namespace irvo::test
