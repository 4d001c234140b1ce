/*
 * Tests the equaliser card's subtitle, switch and icon colour, and its preset menu. The subtitle
 * follows the default output device's profile before the global switch and preset. Saves are
 * counted by observing the "equalizer" defaults key around an action.
 */
#include "CardsFixture.h"

#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "controls/SettingsIcon.h"
#include "mixer/EQPreset.h"
#include "sim/Mac.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;

namespace {

struct EqualizerModuleTest : test::CardsFixture {
    std::string defaultUID()
    {
        for (const auto& d : devices->outputDevices.peek())
            if (d.id == devices->defaultOutputID.peek())
                return d.uid;
        return {};
    }
    std::string subtitle() { return in("equalizer", Query::id("subtitle")).text(); }
    bool switchOn() { return in("equalizer", Query::id("switch")).find(Query::role(ui::Role::toggle)).isOn(); }
    ui::Color iconColor() { return in("equalizer", Query::id("icon")).component<SettingsIcon>()->color; }
    // Saves of the equaliser's stored state while `body` runs.
    int savesDuring(const std::function<void()>& body)
    {
        int saves = 0;
        // The token keeps the observer only for this call. Running until idle before returning
        // also counts saves that are deferred.
        auto token = mac->defaults().observe("equalizer", [&] { ++saves; });
        body();
        mac->runUntilIdle();
        return saves;
    }
};

TEST_F(EqualizerModuleTest, TheSubtitleSaysWhatShapesTheDefaultOutput)
{
    openPanel();
    const auto uid = defaultUID();
    const auto bass = EQPreset::builtIn()[1];
    EXPECT_EQ(subtitle(), "Kapalı");
    EXPECT_FALSE(switchOn());
    EXPECT_EQ(iconColor(), ui::Color::gray());

    equalizer->select(bass);
    settle();
    EXPECT_EQ(subtitle(), bass.name);
    equalizer->setGain(7.5, 3); // matches no preset any more
    settle();
    EXPECT_EQ(subtitle(), "Özel");

    // A device profile wins over the global state: "off" for this device turns the switch on and
    // the icon purple.
    equalizer->setProfile(DeviceEQProfile::off(), uid);
    settle();
    EXPECT_EQ(subtitle(), "Bu aygıtta kapalı");
    EXPECT_TRUE(switchOn());
    EXPECT_EQ(iconColor(), ui::Color::purple());

    equalizer->setProfile(DeviceEQProfile::preset("vocal"), uid);
    // A preset profile is named with the profile suffix even after the global switch is turned
    // off. Below, an id that matches no preset reads as custom.
    equalizer->isEnabled = false;
    settle();
    EXPECT_EQ(subtitle(), EQPreset::builtIn()[4].name + " · aygıt profili") << "whatever the switch says";
    equalizer->setProfile(DeviceEQProfile::preset("user.DELETED"), uid);
    settle();
    EXPECT_EQ(subtitle(), "Özel · aygıt profili");

    // Another default output without a profile follows the global setting at once.
    for (const auto& d : devices->outputDevices.peek())
        if (d.uid == "BuiltInHeadphoneOutputDevice")
            devices->setDefault(d, AudioScope::output);
    // The global switch was turned off above, so headphones with no profile show off.
    settle();
    EXPECT_EQ(subtitle(), "Kapalı");
}

TEST_F(EqualizerModuleTest, ThePresetMenuTurnsTheEqualiserOnWithOneSave)
{
    ui::Host host(
        ui::View(EqualizerModule()).environmentObject(*equalizer).environmentObject(*devices), {.size = {340, 500}});
    mac->runUntilIdle();
    auto open = [&] { host.click(host.find(Query::id("presets")).frame().center()); };
    open();
    ASSERT_TRUE(host.isMenuOpen());
    std::vector<std::string> builtIn;
    for (const auto& p : EQPreset::builtIn())
        builtIn.push_back(p.name);
    // The menu lists exactly the built-in names. Choosing one turns the equaliser on and selects
    // it with exactly one save.
    EXPECT_EQ(host.menuTitles(), builtIn) << "no divider without user presets";

    const int saves = savesDuring([&] { host.chooseMenuItem(EQPreset::builtIn()[2].name); });
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(equalizer->isEnabled.peek());
    EXPECT_EQ(equalizer->presetID.peek(), "bassCut");
    EXPECT_EQ(host.find(Query::id("subtitle")).text(), EQPreset::builtIn()[2].name);

    equalizer->saveCurrent("Benim");
    mac->runUntilIdle();
    open();
    const auto titles = host.menuTitles();
    // A saved user preset is appended after the built-ins.
    EXPECT_EQ(titles.size(), builtIn.size() + 1);
    EXPECT_EQ(titles.back(), "Benim");
    host.closeMenu();

    // The switch writes the flag (and saves) directly.
    EXPECT_EQ(savesDuring([&] { host.find(Query::role(ui::Role::toggle)).toggle(); }), 1);
    EXPECT_FALSE(equalizer->isEnabled.peek());
}

} // namespace
