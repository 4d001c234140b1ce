/*
 * Checks how DefaultOutputVolume routes volume and mute requests for the default output. When the
 * fake mixer lists that output's UID, requests go to its software volume; otherwise they go to the
 * DeviceStore, which writes the device. The fake keeps software volumes per UID and counts writes,
 * so a test can show that a path wrote nothing. Each test plugs its devices and fills the fake
 * first, then calls start() to build the store, then wraps both in a DefaultOutputVolume.
 */
#include "audio/DefaultOutputVolume.h"

#include "AudioFixture.h"
#include "app/AppContext.h"
#include "audio/DeviceStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

using namespace irvo;
namespace sel = platform::hal::selector;
namespace scope = platform::hal::scope;

namespace {

// The mixer's software volume as far as the default output volume sees it.
class FakeSoftwareVolumes final : public SoftwareVolumeControl {
public:
    // UIDs that this fake reports as using software volume; every other output counts as having
    // hardware volume.
    std::set<std::string> softwareOutputs;
    // The last software volume written for each UID. An absent UID reads as std::nullopt.
    std::map<std::string, SoftwareVolume> stored;
    // Counts every setSoftwareVolume call, including ones that store an unchanged value. Tests use
    // it to show that a request never reached the mixer.
    int writes = 0;

    bool usesSoftwareVolume(const std::string& uid) const override { return softwareOutputs.contains(uid); }
    std::optional<SoftwareVolume> softwareVolume(const std::string& uid) const override
    {
        auto it = stored.find(uid);
        return it == stored.end() ? std::nullopt : std::optional(it->second);
    }
    void setSoftwareVolume(SoftwareVolume volume, const std::string& uid) override
    {
        stored[uid] = volume;
        ++writes;
    }
};

class DefaultOutputVolumeTest : public test::AudioFixture {
protected:
    DefaultOutputVolumeTest()
        : installation(mac->platform())
    {
    }

    // The store is built here rather than in the constructor so each test can plug devices and
    // fill the fake before the store reads the hardware. runUntilIdle lets that first read settle.
    void start()
    {
        devices = std::make_unique<DeviceStore>(mac->platform());
        runUntilIdle();
    }
    float hardwareVolume(platform::AudioObjectID device) { return audio().device(device)->output.volume->value; }
    bool hardwareMute(platform::AudioObjectID device) { return audio().device(device)->output.mute->value; }

    AppContext::Installation installation;
    FakeSoftwareVolumes mixer;
    std::unique_ptr<DeviceStore> devices;
};

TEST_F(DefaultOutputVolumeTest, AnOutputWithoutHardwareVolumeGoesThroughTheSoftwareVolume)
{
    audio().plug(sim::DeviceSpec::passiveOutput("HDMIDisplay", "LG UltraFine", platform::hal::transport::hdmi), true);
    mixer.softwareOutputs = {"HDMIDisplay"};
    start();
    DefaultOutputVolume volume {*devices, mixer};

    // With no stored entry, a toggle starts from full volume (1.0) unmuted, so it writes {1.0,
    // true}.
    volume.toggleMute();
    EXPECT_EQ(mixer.softwareVolume("HDMIDisplay"), (SoftwareVolume {1.0f, true})) << "no entry counts as full volume";
    volume.toggleMute();
    EXPECT_EQ(mixer.softwareVolume("HDMIDisplay"), (SoftwareVolume {1.0f, false}));

    // A muted entry at 0.7: setting 0.4 replaces the level and clears the mute in the same write.
    mixer.stored["HDMIDisplay"] = {0.7f, true};
    volume.setVolume(0.4f);
    EXPECT_EQ(mixer.softwareVolume("HDMIDisplay"), (SoftwareVolume {0.4f, false})) << "a volume unmutes";

    volume.setVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mixer.softwareVolume("HDMIDisplay"), (SoftwareVolume {0.4f, false}));
    // Three writes: the two toggles and the 0.4 volume.
    EXPECT_EQ(mixer.writes, 3) << "the NaN wrote nothing";
}

TEST_F(DefaultOutputVolumeTest, AnOutputWithHardwareVolumeIsSetInTheDevice)
{
    auto speakers = audio().plug(
        sim::DeviceSpec::speakers("BuiltInSpeakerDevice", "Hoparlör", platform::hal::transport::builtIn), true);
    start();
    // The ceiling is set before any volume request, so the 0.9 below is capped to 0.6 by the
    // store, not by DefaultOutputVolume.
    devices->setVolumeLimit(0.6f, "BuiltInSpeakerDevice");
    DefaultOutputVolume volume {*devices, mixer};

    volume.setVolume(0.3f);
    EXPECT_EQ(hardwareVolume(speakers), 0.3f);
    volume.setVolume(0.9f);
    EXPECT_EQ(hardwareVolume(speakers), 0.6f) << "the store applies the ceiling";
    // Infinity leaves the device at the 0.6 ceiling.
    volume.setVolume(std::numeric_limits<float>::infinity());
    EXPECT_EQ(hardwareVolume(speakers), 0.6f);

    volume.toggleMute();
    runUntilIdle();
    EXPECT_TRUE(hardwareMute(speakers));
    volume.toggleMute();
    runUntilIdle();
    EXPECT_FALSE(hardwareMute(speakers));
    // The hardware path never touches the mixer, even though the fake is there.
    EXPECT_EQ(mixer.writes, 0);
}

TEST_F(DefaultOutputVolumeTest, WithoutADefaultOutputBothGoToTheDeviceStore)
{
    // The HDMI UID is listed but never plugged, so there is no default output. Both requests then
    // go to the store, and the listing has no effect.
    mixer.softwareOutputs = {"HDMIDisplay"};
    start();
    ASSERT_FALSE(devices->defaultOutputDevice());
    DefaultOutputVolume volume {*devices, mixer};
    volume.setVolume(0.5f);
    volume.toggleMute();
    runUntilIdle();
    EXPECT_EQ(mixer.writes, 0);
    EXPECT_TRUE(mixer.stored.empty());
}

} // namespace
