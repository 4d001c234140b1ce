/*
 * Tests the output card of the panel: the speaker symbol choice, software volume for an output
 * driven in software, muting by double click, the device list, and the state without a default
 * output. Helpers find devices in the DeviceStore's output list by UID and read the card's slider,
 * title, trailing label and listed device names through UI queries. Each change is followed by
 * settle so the card renders again before it is read.
 */
#include "CardsFixture.h"

#include "audio/DeviceStore.h"
#include "controls/CapsuleSlider.h"
#include "menu/PanelRows.h"
#include "mixer/Mixer.h"
#include "platform/AudioHardware.h"
#include "sim/Mac.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;

namespace {

struct OutputModuleTest : test::CardsFixture {
    const AudioDevice& device(const std::string& uid)
    {
        for (const auto& d : devices->outputDevices.peek())
            if (d.uid == uid)
                return d;
        // An unknown UID throws, which fails the test at once instead of returning a reference to
        // nothing.
        throw std::runtime_error("no output " + uid);
    }
    void makeDefault(const std::string& uid)
    {
        // Setting the default through the store and then settling lets the card follow the new
        // output before it is inspected.
        devices->setDefault(device(uid), AudioScope::output);
        settle();
    }
    const CapsuleSlider* slider() { return in("output", Query::id("slider")).component<CapsuleSlider>(); }
    std::string title() { return card("output").find(Query::role(ui::Role::text)).text(); }
    std::string trailing() { return in("output", Query::id("trailing")).text(); }
    std::vector<std::string> listedDevices()
    {
        std::vector<std::string> names;
        // Each badge's row title is the first text two levels above the badge.
        for (auto& badge : in("output", Query::id("deviceList")).findAll(Query::type<DeviceBadge>()))
            names.push_back(badge.parent().parent().texts().front());
        return names;
    }
};

TEST_F(OutputModuleTest, SpeakerSymbolThresholds)
{
    struct Case {
        float level;
        bool muted;
        const char* symbol;
    };
    // Both 0.0005 and 0.001 still give the slashed speaker, 0.2, 0.34 and 0.67 give one, two and
    // three waves, and muted gives the slashed speaker even at full level.
    const Case cases[] = {
        {0.0005f, false, "speaker.slash.fill"}, {0.001f, false, "speaker.slash.fill"},
        {0.2f, false, "speaker.wave.1.fill"},   {0.34f, false, "speaker.wave.2.fill"},
        {0.67f, false, "speaker.wave.3.fill"},  {1.0f, true, "speaker.slash.fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(OutputModule::speakerSymbol(c.level, c.muted), c.symbol);
    }
}

TEST_F(OutputModuleTest, AnHdmiOutputIsDrivenInSoftwareAtFullLevelUntilSet)
{
    openPanel();
    // The HDMI output is driven in software: the title says so, and the level starts at 100%.
    makeDefault("HDMI-4K-MONITOR-0001");
    EXPECT_EQ(title(), "Ses · Yazılımsal");
    EXPECT_EQ(trailing(), "%100");
    ASSERT_TRUE(slider());
    EXPECT_EQ(slider()->value.get(), 1.0f);
    EXPECT_EQ(slider()->symbol, "speaker.wave.3.fill");
    EXPECT_EQ(slider()->height, 24);

    // Moving the slider stores the software volume in the mixer; 0.3 shows as "%30" and one wave.
    slider()->value.set(0.3f);
    settle();
    EXPECT_EQ(mixer->softwareVolume("HDMI-4K-MONITOR-0001"), (SoftwareVolume {0.3f, false}));
    EXPECT_EQ(trailing(), "%30");
    EXPECT_EQ(slider()->symbol, "speaker.wave.1.fill");
}

TEST_F(OutputModuleTest, ADoubleClickOnTheSliderMutesAndUnmutes)
{
    openPanel();
    ASSERT_EQ(title(), "Ses");
    // A double tap mutes: the trailing label changes and the slider shows the slashed speaker and
    // is dimmed.
    in("output", Query::id("slider")).doubleTap();
    settle();
    EXPECT_TRUE(devices->output.peek().muted);
    EXPECT_EQ(trailing(), "Sessiz");
    EXPECT_EQ(slider()->symbol, "speaker.slash.fill");
    EXPECT_TRUE(slider()->isDimmed);

    in("output", Query::id("slider")).doubleTap();
    settle();
    EXPECT_FALSE(devices->output.peek().muted);
    EXPECT_NE(trailing(), "Sessiz");
}

TEST_F(OutputModuleTest, TheDeviceListShowsTheOthersAndAClickMakesOneTheDefault)
{
    openPanel();
    EXPECT_EQ(in("output", Query::id("deviceName")).text(), "MacBook Pro Speakers");
    EXPECT_FALSE(in("output", Query::id("deviceList")));
    // A click at the header's centre unfolds the list, which leaves out the current default.
    panelHost().click(in("output", Query::id("deviceHeader")).frame().center());
    settle();
    EXPECT_EQ(listedDevices(), (std::vector<std::string> {"External Headphones", "4K Monitor"}));

    in("output", Query::text("External Headphones")).tap();
    settle();
    EXPECT_EQ(devices->defaultOutputID.peek(), device("BuiltInHeadphoneOutputDevice").id);
    EXPECT_EQ(in("output", Query::id("deviceName")).text(), "External Headphones");
    EXPECT_EQ(listedDevices(), (std::vector<std::string> {"MacBook Pro Speakers", "4K Monitor"}))
        << "the list stays open and follows the new default";
}

TEST_F(OutputModuleTest, WithoutADefaultDeviceTheCardSaysSoAndHasNoSlider)
{
    openPanel();
    // Clearing the default id and the controls leaves the card with a placeholder name, an empty
    // transport, a generic badge, an unsupported note, and no slider or trailing label.
    devices->defaultOutputID.set(0);
    devices->output.set(DeviceControls::empty);
    mac->runUntilIdle();
    EXPECT_EQ(in("output", Query::id("deviceName")).text(), "Çıkış yok");
    EXPECT_EQ(in("output", Query::id("transport")).text(), "");
    EXPECT_EQ(in("output", Query::id("badge")).parent().component<DeviceBadge>()->symbol, "hifispeaker");
    EXPECT_TRUE(in("output", Query::id("unsupported")));
    EXPECT_FALSE(in("output", Query::id("slider")));
    EXPECT_FALSE(in("output", Query::id("trailing")));
}

} // namespace
