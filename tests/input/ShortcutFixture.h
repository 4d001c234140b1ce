#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "appkit/Panel.h"
#include "audio/DeviceStore.h"
#include "controls/VolumeHUD.h"
#include "displays/DisplayController.h"
#include "input/ShortcutCenter.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "platform/SystemDefinedEvent.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace irvo::test {

// The default simulated Mac (the Finder in front; Music, Spotify and Safari
// playing; speakers, headphones and an HDMI output without hardware volume;
// a built-in and an external screen) with the device store, the mixer, the
// display controller and the shortcut centre over them, made by `start()`
// so that a test can set permissions and settings first.
class ShortcutFixture : public MacFixture {
protected:
    static constexpr const char* hdmiUID = "HDMI-4K-MONITOR-0001";

    ~ShortcutFixture() override
    {
        center.reset();
        displays.reset();
        mixer.reset();
        equalizer.reset();
        devices.reset();
        SupportLog::waitForPendingLines();
    }

    void start()
    {
        devices = std::make_unique<DeviceStore>(mac->platform());
        equalizer = std::make_unique<Equalizer>(mac->platform());
        mixer = std::make_unique<Mixer>(mac->platform(), *devices, *equalizer);
        displays = std::make_unique<DisplayController>(mac->platform());
        center = ShortcutCenter::make(mac->platform(), *mixer, *devices, *displays);
        mac->runUntilIdle();
    }

    // The ids of the hot keys the app holds.
    std::set<uint32_t> hotKeyIDs() const
    {
        std::set<uint32_t> ids;
        for (const auto& r : mac->hotKeys().registered()) {
            EXPECT_EQ(r.id.signature, 0x4952564Fu);
            ids.insert(r.id.id);
        }
        return ids;
    }

    // A key pressed and released with these modifiers, from the keyboard.
    void press(uint16_t keyCode, uint64_t flags)
    {
        for (bool down : {true, false}) {
            auto e = platform::Event::keyboard(keyCode, down);
            e.flags = flags;
            mac->events().inject(e);
        }
        mac->runUntilIdle();
    }
    // A media key pressed and released.
    void mediaKey(int keyType, uint64_t flags = 0)
    {
        for (bool down : {true, false})
            mac->events().inject(platform::SystemDefinedEvent::mediaKey(keyType, down, flags));
        mac->runUntilIdle();
    }
    size_t deliveredMediaKeys() const
    {
        auto all = mac->events().delivered();
        return size_t(std::ranges::count(all, platform::EventType::systemDefined, &platform::Event::type));
    }

    bool hudShown() { return VolumeHUD::shared().panel() && VolumeHUD::shared().panel()->isVisible(); }
    ui::NodeRef hudNode(const std::string& id)
    {
        auto& host = *VolumeHUD::shared().panel()->host();
        host.update();
        return host.find(ui::Query::id(id));
    }
    std::string hudTitle() { return hudNode("title").text(); }
    // The system symbol the HUD shows; empty for a picture.
    std::string hudSymbol()
    {
        auto image = hudNode("icon").find(ui::Query::role(ui::Role::image));
        return image ? image.get()->el->as<ui::ImageProps>().symbol : std::string("none");
    }

    // Launched if need be.
    void bringToFront(const std::string& bundleID)
    {
        auto pid = mac->workspace().pid(bundleID);
        mac->workspace().activate(pid ? *pid : mac->workspace().launch(bundleID));
    }
    AudioApp app(const std::string& id)
    {
        for (const auto& a : mixer->apps.peek())
            if (a.id == id)
                return a;
        ADD_FAILURE() << id << " is not listed";
        return {};
    }
    void makeDefault(const std::string& uid) { devices->setDefault(*devices->device(uid), AudioScope::output); }

    AppContext::Installation context {mac->platform()};
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<DisplayController> displays;
    std::shared_ptr<ShortcutCenter> center;
};

} // namespace irvo::test
