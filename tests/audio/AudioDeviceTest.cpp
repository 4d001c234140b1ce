/*
 * Checks how audio devices and their per-direction controls are read from the simulated hardware
 * and presented. AudioDevice::all walks the system device list in order and builds values with an
 * id, UID, name, transport and output and input channel counts, dropping devices the app hides.
 * AudioDevice::controls reads volume, mute, balance and sample rates for one direction. Faults
 * injected into the simulation make single reads, null references or settable queries fail, and
 * each case checks the fallback returned. Value equality, symbol and transport labels, error text
 * and the low-level AudioObject readers are checked on their own.
 */
#include "audio/AudioDevice.h"
#include "AudioFixture.h"
#include "app/AppLanguage.h"
#include "audio/AudioApp.h"
#include "audio/AudioObject.h"
#include "audio/CoreAudioError.h"

#include <gtest/gtest.h>

using namespace irvo;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;

namespace {

using AudioDeviceTest = test::AudioFixture;

TEST_F(AudioDeviceTest, ListsDevicesInSystemOrderWithChannelsPerDirection)
{
    auto speakers = audio().plug(sim::DeviceSpec::speakers("spk", "MacBook Pro Speakers", hal::transport::builtIn));
    auto usb = sim::DeviceSpec::speakers("usb", "USB Interface", hal::transport::usb);
    // Channel counts sum the stream channels in each direction: output 2 + 2 = 4, input 1 + 1 + 2
    // = 4.
    usb.output.streams = {2, 2};
    usb.input.streams = {1, 1, 2};
    auto usbID = audio().plug(usb);
    auto mic = audio().plug(sim::DeviceSpec::microphone("mic", "Microphone", hal::transport::builtIn));

    // Devices come back in plug order; the speakers have no input and the microphone has no
    // output.
    auto devices = AudioDevice::all(hardware());
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0], (AudioDevice {speakers, "spk", "MacBook Pro Speakers", hal::transport::builtIn, 2, 0}));
    EXPECT_EQ(devices[1], (AudioDevice {usbID, "usb", "USB Interface", hal::transport::usb, 4, 4}));
    EXPECT_EQ(devices[2], (AudioDevice {mic, "mic", "Microphone", hal::transport::builtIn, 0, 1}));
}

TEST_F(AudioDeviceTest, HidesPrivateAggregatesAndDevicesWithoutReadableUID)
{
    audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    // Any UID that starts with the app's aggregate prefix is hidden, even one with nothing after
    // the prefix.
    audio().plug(sim::DeviceSpec::privateAggregate("app.irvo.aggregate.3F2A", "Irvo – Music"));
    audio().plug(sim::DeviceSpec::privateAggregate("app.irvo.aggregate.", "Irvo – Empty suffix"));
    auto noUID = sim::DeviceSpec::speakers("x", "No UID", hal::transport::usb);
    // A device with no UID, one whose UID read fails and one whose UID is a null reference are all
    // dropped.
    noUID.uid.reset();
    audio().plug(noUID);
    auto failing = audio().plug(sim::DeviceSpec::speakers("failing", "Failing UID", hal::transport::usb));
    audio().injectFault(sim::AudioFault::read(failing, sel::deviceUID));
    auto nullUID = audio().plug(sim::DeviceSpec::speakers("null", "Null UID", hal::transport::usb));
    audio().injectFault(sim::AudioFault::nullReference(nullUID, sel::deviceUID));
    // Only the exact prefix hides a device.
    audio().plug(sim::DeviceSpec::speakers("app.irvo.aggregat", "Look-alike", hal::transport::virtualDevice));

    std::vector<std::string> uids;
    for (const auto& device : AudioDevice::all(hardware()))
        uids.push_back(device.uid);
    EXPECT_EQ(uids, (std::vector<std::string> {"spk", "app.irvo.aggregat"}));
    // The aggregates are still in the system's list: only the app's view drops them.
    EXPECT_EQ(audio().deviceIDs().size(), 7u);
}

TEST_F(AudioDeviceTest, UnreadableNameAndTransportFallBack)
{
    auto params = sim::DeviceSpec::speakers("a", "A", hal::transport::usb);
    // Device a has no name or transport, b's reads of both fail, c's name is a null reference, and
    // d's output stream layout cannot be read.
    params.name.reset();
    params.transportType.reset();
    audio().plug(params);
    auto b = audio().plug(sim::DeviceSpec::speakers("b", "B", hal::transport::usb));
    audio().injectFault(sim::AudioFault::read(b, sel::name));
    audio().injectFault(sim::AudioFault::read(b, sel::transportType));
    auto c = audio().plug(sim::DeviceSpec::speakers("c", "C", hal::transport::usb));
    audio().injectFault(sim::AudioFault::nullReference(c, sel::name));
    auto d = audio().plug(sim::DeviceSpec::speakers("d", "D", hal::transport::usb));
    audio().injectFault(sim::AudioFault::read(d, sel::streamConfiguration, hal::scope::output));

    auto devices = AudioDevice::all(hardware());
    ASSERT_EQ(devices.size(), 4u);
    // The first three all take the fallback name; only c keeps its transport, because just its
    // name failed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(devices[i].name, "Adsız Aygıt") << devices[i].uid;
    EXPECT_EQ(devices[0].transportType, 0u);
    EXPECT_EQ(devices[1].transportType, 0u);
    EXPECT_EQ(devices[2].transportType, hal::transport::usb);
    // A failed stream-configuration read counts as zero output channels.
    EXPECT_EQ(devices[3].outputChannels, 0);

    // The fallback follows the interface language, read anew on each call.
    AppLanguage::Installation language(mac->platform());
    mac->defaults().set("appLanguage", "en");
    // A fresh read after switching to English gives the English fallback name.
    EXPECT_EQ(AudioDevice::all(hardware())[0].name, "Unnamed Device");
    // devices[0] was read before the switch, yet its label is now English, so the label is worked
    // out on each call; transport 0 gets the external label.
    EXPECT_EQ(devices[0].transportLabel(), "External");
    EXPECT_EQ(AudioApp::fallbackName(12, std::nullopt), "Process 12");
}

TEST_F(AudioDeviceTest, ControlsReportValuesAndSettableFlags)
{
    auto params = sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn);
    params.output.volume = sim::SimControl<float> {0.25f, true};
    params.output.mute = sim::SimControl<bool> {true, false}; // read-only, but still reported
    params.output.balance = sim::SimControl<float> {0.7f, false};
    params.input.streams = {1};
    params.sampleRate = 44100;
    auto id = audio().plug(params);

    // Values and settable flags are separate: a read-only mute still reports muted, and a
    // read-only balance still reports 0.7.
    auto output = AudioDevice::controls(hardware(), id, AudioScope::output);
    EXPECT_EQ(output.volume, 0.25f);
    EXPECT_TRUE(output.canSetVolume);
    EXPECT_TRUE(output.muted);
    EXPECT_FALSE(output.canMute);
    EXPECT_EQ(output.balance, 0.7f);
    EXPECT_FALSE(output.canSetBalance);
    EXPECT_EQ(output.sampleRate, 44100);
    EXPECT_EQ(output.sampleRates, (std::vector<double> {44100, 48000}));

    // The input direction has streams but no controls.
    auto input = AudioDevice::controls(hardware(), id, AudioScope::input);
    EXPECT_EQ(input.volume, std::nullopt);
    EXPECT_FALSE(input.canSetVolume);
    EXPECT_FALSE(input.muted);
    EXPECT_FALSE(input.canMute);
    EXPECT_EQ(input.balance, std::nullopt);
    EXPECT_EQ(input.sampleRate, 44100);

    // The unknown object reads as empty controls, which equal a default-constructed
    // DeviceControls.
    EXPECT_EQ(AudioDevice::controls(hardware(), hal::unknownObject, AudioScope::output), DeviceControls::empty);
    EXPECT_EQ(DeviceControls::empty, DeviceControls {});
}

TEST_F(AudioDeviceTest, FailingReadsAndQueriesGiveTheFallbacks)
{
    auto id = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    audio().injectFault(sim::AudioFault::read(id, sel::volume, hal::scope::output));
    audio().injectFault(sim::AudioFault::settableQuery(id, sel::mute, hal::wildcard));
    audio().injectFault(sim::AudioFault::read(id, sel::nominalSampleRate));
    audio().injectFault(sim::AudioFault::read(id, sel::availableNominalSampleRates));
    audio().changeMute(id, hal::scope::output, true);

    auto controls = AudioDevice::controls(hardware(), id, AudioScope::output);
    EXPECT_EQ(controls.volume, std::nullopt);
    // A failed value read leaves the settable query alone, and the reverse holds too: muted reads
    // true while canMute is false.
    EXPECT_TRUE(controls.canSetVolume); // the settable query still succeeds
    EXPECT_TRUE(controls.muted);
    EXPECT_FALSE(controls.canMute);
    // A failed nominal-rate read gives 0, and a failed rate-list read gives an empty list.
    EXPECT_EQ(controls.sampleRate, 0);
    EXPECT_TRUE(controls.sampleRates.empty());

    // A device that went away reads as having nothing.
    audio().unplug(id);
    auto gone = AudioDevice::controls(hardware(), id, AudioScope::output);
    EXPECT_EQ(gone, DeviceControls::empty);
}

TEST_F(AudioDeviceTest, SampleRatesFromRanges)
{
    struct Case {
        const char* name;
        std::vector<platform::AudioValueRange> ranges;
        std::vector<double> expected;
    };
    // Ranges expand to the standard rates they contain, ends included, then sort with duplicates
    // removed. A single-point range gives its own rate even when it is odd, and 8000 to 16000
    // contains no standard rate.
    const Case cases[] = {
        {"continuous 8k-96k", {{8000, 96000}}, {44100, 48000, 88200, 96000}},
        {"single odd rate", {{32000, 32000}}, {32000}},
        {"overlapping ranges share 48k", {{44100, 48000}, {48000, 96000}}, {44100, 48000, 88200, 96000}},
        {"discrete and duplicate", {{96000, 96000}, {44100, 44100}, {96000, 96000}}, {44100, 96000}},
        {"range ends included", {{176400, 192000}}, {176400, 192000}},
        {"range with no standard rate", {{8000, 16000}}, {}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = sim::DeviceSpec::speakers(c.name, "Device", hal::transport::usb);
        params.sampleRates = c.ranges;
        // Each case plugs its own device, using the case name as its UID.
        auto id = audio().plug(params);
        EXPECT_EQ(AudioDevice::controls(hardware(), id, AudioScope::output).sampleRates, c.expected);
    }
}

TEST(AudioDeviceSymbolTest, SymbolByNameThenTransport)
{
    struct Case {
        const char* name;
        uint32_t transport;
        const char* output;
        const char* input;
    };
    // Name matches ignore case and come before transport; built-in speakers give different output
    // and input symbols, and an unknown transport falls back to the last row's pair.
    const Case cases[] = {
        {"Ayşe's AIRPODS PRO", hal::transport::bluetooth, "airpodspro", "airpodspro"},
        {"AirPods Max", hal::transport::bluetooth, "airpodsmax", "airpodsmax"},
        {"AirPods", hal::transport::builtIn, "airpods", "airpods"},
        {"Beats Studio", hal::transport::usb, "headphones", "headphones"},
        {"External Headphones", hal::transport::builtIn, "headphones", "headphones"},
        {"USB Kulaklık", hal::transport::usb, "headphones", "headphones"},
        {"MacBook Pro Speakers", hal::transport::builtIn, "laptopcomputer", "mic"},
        {"Speaker", hal::transport::bluetoothLE, "headphones", "headphones"},
        {"iPhone Microphone", hal::transport::continuityWireless, "iphone", "iphone"},
        {"Living Room", hal::transport::airPlay, "airplay.audio", "airplay.audio"},
        {"Monitor", hal::transport::displayPort, "display", "display"},
        {"TV", hal::transport::hdmi, "display", "display"},
        {"Multi-Output", hal::transport::aggregate, "waveform", "waveform"},
        {"Loopback", hal::transport::virtualDevice, "waveform", "waveform"},
        {"Auto Aggregate", hal::transport::autoAggregate, "hifispeaker", "mic"},
        {"USB Interface", hal::transport::usb, "hifispeaker", "mic"},
        {"Unknown", 0, "hifispeaker", "mic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields in order: id, UID, name, transport, output channels, input channels.
        AudioDevice device {7, "uid", c.name, c.transport, 2, 2};
        EXPECT_EQ(device.symbolName(AudioScope::output), c.output);
        EXPECT_EQ(device.symbolName(AudioScope::input), c.input);
    }
}

TEST(AudioDeviceSymbolTest, TransportLabels)
{
    // Paired transports share one label, and PCI shares the default label with unknown transport
    // 0.
    const std::pair<uint32_t, const char*> cases[] = {
        {hal::transport::builtIn, "Dahili"},
        {hal::transport::aggregate, "Birleşik"},
        {hal::transport::autoAggregate, "Birleşik"},
        {hal::transport::continuityWired, "Süreklilik"},
        {hal::transport::continuityWireless, "Süreklilik"},
        {hal::transport::virtualDevice, "Sanal"},
        {hal::transport::bluetooth, "Bluetooth"},
        {hal::transport::bluetoothLE, "Bluetooth"},
        {hal::transport::usb, "USB"},
        {hal::transport::hdmi, "HDMI"},
        {hal::transport::displayPort, "DisplayPort"},
        {hal::transport::airPlay, "AirPlay"},
        {hal::transport::thunderbolt, "Thunderbolt"},
        {hal::transport::pci, "Harici"},
        {0, "Harici"},
    };
    for (auto [transport, label] : cases) {
        // fourCCString shows the transport code as characters in the trace.
        SCOPED_TRACE(platform::fourCCString(transport));
        EXPECT_EQ((AudioDevice {1, "u", "n", transport, 2, 0}).transportLabel(), label);
    }
}

TEST(AudioDeviceValueTest, EqualityAndHashCoverEveryField)
{
    AudioDevice a {1, "uid", "Name", hal::transport::usb, 2, 1};
    auto b = a;
    EXPECT_EQ(a, b);
    // Equal values hash alike; changing only the input channels, or only the id, breaks equality.
    EXPECT_EQ(std::hash<AudioDevice> {}(a), std::hash<AudioDevice> {}(b));
    b.inputChannels = 0;
    EXPECT_NE(a, b);
    b = a;
    b.id = 2;
    EXPECT_NE(a, b);
}

TEST(CoreAudioErrorTest, DescriptionNamesContextAndStatus)
{
    // The description appends the status in decimal after the context text.
    EXPECT_EQ(
        (CoreAudioError {-50, "Couldn't create aggregate device"}).description(),
        "Couldn't create aggregate device (OSStatus -50)");
    EXPECT_EQ(
        (CoreAudioError {hal::status::illegalOperation, "Tap oluşturulamadı"}).description(),
        "Tap oluşturulamadı (OSStatus 1852797029)");
    // error() carries the same text as its message.
    auto error = (CoreAudioError {0, "x"}).error();
    EXPECT_EQ(error.message, "x (OSStatus 0)");
}

TEST_F(AudioDeviceTest, ReadersGuardAgainstShortAndFailingReads)
{
    auto id = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    AudioObject object(hardware(), id);
    // A missing property and a failing read are both absent.
    EXPECT_EQ(object.read<float>(propertyAddress(sel::volume, hal::scope::input), 0.0f), std::nullopt);
    EXPECT_EQ(object.read<double>(propertyAddress(sel::nominalSampleRate), 0.0), 48000.0);
    audio().injectFault(sim::AudioFault::read(id, sel::nominalSampleRate));
    EXPECT_EQ(object.read<double>(propertyAddress(sel::nominalSampleRate), 0.0), std::nullopt);
    // A size query that fails empties an array read.
    auto system = AudioObject(hardware(), hal::systemObject);
    // The system list holds just the one plugged device; a failing read of it gives an empty
    // array.
    EXPECT_EQ(system.readArray<platform::AudioObjectID>(propertyAddress(sel::devices)).size(), 1u);
    audio().injectFault(sim::AudioFault::read(hal::systemObject, sel::devices));
    EXPECT_TRUE(system.readArray<platform::AudioObjectID>(propertyAddress(sel::devices)).empty());
    // Channel counts come from the stream layout: none for input, 2 for output.
    EXPECT_EQ(object.channelCount(hal::scope::input), 0);
    EXPECT_EQ(object.channelCount(hal::scope::output), 2);
}

} // namespace
