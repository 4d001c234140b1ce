/*
 * Checks the simulated audio hardware and workspace through the same raw property interface the
 * app uses. It covers the default world's devices, processes and defaults, and how defaults are
 * chosen again when a device goes away. It also covers the statuses for bad objects, scopes, sizes
 * and values; injected faults; process objects that follow their apps; listener registration and
 * identity; workspace notifications; the text sim commands; and a scenario whose audio section
 * replaces the default world. Reader makes the reads. Recorder and listen register blocks on the
 * main loop that log each changed selector, and these run only after runUntilIdle.
 */
#include "base/Json.h"
#include "sim/AudioCommands.h"
#include "sim/Mac.h"
#include "sim/SimAudioScenario.h"
#include "support/HalAddress.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace irvo;
using platform::AudioObjectID;
using platform::OSStatus;
using test::address;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;

namespace {

// Raw reads through the hardware interface, as the app's layer makes them.
struct Reader {
    // Every read goes through this platform interface, so statuses are observed exactly as the app
    // would see them.
    platform::AudioHardware& hw;

    template <class T>
    std::optional<T>
    get(AudioObjectID object, uint32_t selector, uint32_t scope = hal::scope::global,
        std::span<const std::byte> qualifier = {})
    {
        // Value-initializes T and offers sizeof(T); any status other than noError becomes nullopt,
        // and the returned size is not checked.
        T value {};
        uint32_t size = sizeof value;
        if (hw.getPropertyData(object, address(selector, scope), qualifier, size, &value) != status::noError)
            return std::nullopt;
        return value;
    }
    std::vector<AudioObjectID> ids(uint32_t selector)
    {
        uint32_t size = 0;
        // Two steps: the size query, then a read into size / 4 IDs; a failed size query gives an
        // empty list.
        if (hw.getPropertyDataSize(hal::systemObject, address(selector), {}, size) != status::noError)
            return {};
        std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
        hw.getPropertyData(hal::systemObject, address(selector), {}, size, ids.data());
        return ids;
    }
    std::optional<std::string> string(AudioObjectID object, uint32_t selector)
    {
        // The reference is adopted before the status is checked, so ownership is taken either way;
        // an error or a null reference gives nullopt.
        platform::StringRef ref = nullptr;
        uint32_t size = sizeof ref;
        auto result = hw.getPropertyData(object, address(selector), {}, size, &ref);
        auto owned = platform::adoptString(ref);
        if (result != status::noError || !owned)
            return std::nullopt;
        return *owned;
    }
    std::optional<AudioObjectID> processFor(int32_t pid)
    {
        // The pid travels as a 4-byte qualifier; an unknown pid still reads successfully as
        // unknownObject, while a failed lookup gives nullopt.
        return get<AudioObjectID>(
            hal::systemObject, sel::translatePIDToProcessObject, hal::scope::global, std::as_bytes(std::span(&pid, 1)));
    }
};

class SimAudioTest : public test::MacFixture {
protected:
    // Built from mac during member initialization, which works because the base fixture, and so
    // mac, is built first.
    Reader read {mac->platform().audio};
    sim::SimAudioHardware& audio() { return mac->audio(); }
    sim::SimWorkspace& apps() { return mac->workspace(); }

    // Counts listener calls per selector on the system object.
    struct Recorder {
        // One entry per changed address in each callback, in the order they were delivered.
        std::vector<uint32_t> calls;
        // Holds each registered block, so it lives as long as the recorder, and removal could
        // match it by identity.
        std::vector<platform::PropertyListenerBlockRef> blocks;
    };
    void listen(
        Recorder& recorder, AudioObjectID object, std::initializer_list<uint32_t> selectors,
        uint32_t scope = hal::scope::global)
    {
        for (auto selector : selectors) {
            // One block per selector; it captures the recorder by reference, so the recorder must
            // outlive the registration.
            auto block = std::make_shared<const platform::PropertyListenerBlock>(
                [&recorder](uint32_t count, const platform::PropertyAddress* changed) {
                    for (uint32_t i = 0; i < count; ++i)
                        recorder.calls.push_back(changed[i].selector);
                });
            ASSERT_EQ(
                mac->platform().audio.addPropertyListener(object, address(selector, scope), loop(), block),
                status::noError);
            recorder.blocks.push_back(block);
        }
    }
};

TEST_F(SimAudioTest, DefaultWorldHasTheDesignedDevicesAndApps)
{
    std::vector<std::string> names;
    // Names appear in the order of the system's device list, and the built-in speakers come first.
    for (auto id : read.ids(sel::devices))
        names.push_back(read.string(id, sel::name).value_or("?"));
    EXPECT_EQ(
        names,
        (std::vector<std::string> {
            "MacBook Pro Speakers", "External Headphones", "4K Monitor", "MacBook Pro Microphone"}));

    auto speakers = *audio().deviceID("BuiltInSpeakerDevice");
    auto hdmi = *audio().deviceID("HDMI-4K-MONITOR-0001");
    EXPECT_EQ(read.get<AudioObjectID>(hal::systemObject, sel::defaultOutputDevice), speakers);
    EXPECT_EQ(read.get<AudioObjectID>(hal::systemObject, sel::defaultSystemOutputDevice), speakers);
    EXPECT_EQ(
        read.get<AudioObjectID>(hal::systemObject, sel::defaultInputDevice),
        audio().deviceID("BuiltInMicrophoneDevice"));
    // HDMI offers no output volume property at all, rather than one that cannot be set.
    EXPECT_FALSE(mac->platform().audio.hasProperty(hdmi, address(sel::volume, hal::scope::output)))
        << "HDMI has no hardware volume";
    EXPECT_EQ(read.get<uint32_t>(hdmi, sel::transportType), hal::transport::hdmi);

    // Music, Spotify and Safari's web content play; Finder and Irvo do not.
    std::vector<std::string> playing;
    for (auto id : read.ids(sel::processes)) {
        // A missing or failed read compares unequal to 1, so such a process does not count as
        // playing.
        if (read.get<uint32_t>(id, sel::processIsRunningOutput) == 1u)
            playing.push_back(read.string(id, sel::processBundleID).value_or("?"));
    }
    EXPECT_EQ(
        playing, (std::vector<std::string> {"com.apple.Music", "com.spotify.client", "com.apple.WebKit.WebContent"}));
    auto webContent = *apps().pid("com.apple.WebKit.WebContent");
    // The responsibility function maps the helper's pid to its browser's pid.
    EXPECT_EQ(apps().responsibilityFunction()(webContent), *apps().pid("com.apple.Safari"));
    EXPECT_EQ(apps().frontmostApplication()->bundleIdentifier, "com.apple.finder");
    EXPECT_EQ(
        audio().process(*audio().processObject(*apps().pid("com.apple.Music")))->signal,
        (sim::TestSignal {sim::TestSignal::Kind::sine, 440, 0.3f}));

    // The app's own process exists and the pid translation finds it.
    EXPECT_EQ(read.processFor(apps().ownPID()), audio().ownProcessObject());
    // An unknown pid translates successfully, to unknownObject.
    EXPECT_EQ(read.processFor(99999), hal::unknownObject);
    EXPECT_EQ(mac->platform().workspace.currentApplication().bundleIdentifier, "app.irvo");
    // The current application is the app itself, and its bundle URL is the simulated bundle path.
    EXPECT_EQ(mac->platform().workspace.currentApplication().bundleURL, mac->application().bundlePath());
}

TEST_F(SimAudioTest, ReplugGivesANewIDAndTheVolumeTheDeviceHad)
{
    Recorder system;
    listen(system, hal::systemObject, {sel::devices, sel::defaultOutputDevice, sel::defaultSystemOutputDevice});
    auto headphones = *audio().deviceID("BuiltInHeadphoneOutputDevice");
    // Volume and mute are changed before unplugging, to show that replugging restores them.
    audio().changeVolume(headphones, hal::scope::output, 0.2f);
    audio().changeMute(headphones, hal::scope::output, true);

    EXPECT_TRUE(audio().unplug("BuiltInHeadphoneOutputDevice"));
    // The unplugged ID is dead: reads fail, a string read gives nullopt, and a raw read gives
    // badObject.
    EXPECT_EQ(read.string(headphones, sel::deviceUID), std::nullopt);
    AudioObjectID none = 0;
    uint32_t size = sizeof none;
    EXPECT_EQ(
        mac->platform().audio.getPropertyData(headphones, address(sel::volume, hal::scope::output), {}, size, &none),
        status::badObject);

    // Replugging a known UID makes a new object ID; the true argument also makes it the default
    // output.
    auto again = audio().replug("BuiltInHeadphoneOutputDevice", true);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, headphones);
    EXPECT_EQ(read.get<float>(*again, sel::volume, hal::scope::output), 0.2f);
    EXPECT_EQ(read.get<uint32_t>(*again, sel::mute, hal::scope::output), 1u);
    EXPECT_EQ(read.get<AudioObjectID>(hal::systemObject, sel::defaultOutputDevice), *again);
    // Replug works only for a UID seen before that is not plugged in now.
    EXPECT_FALSE(audio().replug("BuiltInHeadphoneOutputDevice")) << "already plugged in";
    EXPECT_FALSE(audio().replug("never-seen"));

    // A brand-new device of a known UID also takes the kept volume.
    audio().unplug(*again);
    // The kept volume is stored by UID, so even a freshly described device with that UID takes it.
    auto fresh = audio().plug(
        sim::DeviceSpec::speakers("BuiltInHeadphoneOutputDevice", "External Headphones", hal::transport::builtIn));
    EXPECT_EQ(read.get<float>(fresh, sel::volume, hal::scope::output), 0.2f);

    mac->runUntilIdle();
    // Unplug: devices. Replug as default: devices, then both defaults. Unplug again: devices and
    // both defaults move back. Plain plug: devices only.
    EXPECT_EQ(
        system.calls,
        (std::vector<uint32_t> {
            sel::devices, sel::devices, sel::defaultOutputDevice, sel::defaultSystemOutputDevice, sel::devices,
            sel::defaultOutputDevice, sel::defaultSystemOutputDevice, sel::devices}));
}

TEST_F(SimAudioTest, SystemChoosesANewDefaultWhenTheDefaultGoesAway)
{
    auto speakers = *audio().deviceID("BuiltInSpeakerDevice");
    auto headphones = *audio().deviceID("BuiltInHeadphoneOutputDevice");
    auto hdmi = *audio().deviceID("HDMI-4K-MONITOR-0001");
    // The user sends system sounds elsewhere: 'sOut' no longer follows.
    EXPECT_TRUE(audio().userSetDefault(sel::defaultSystemOutputDevice, headphones));
    EXPECT_TRUE(audio().userSetDefault(sel::defaultOutputDevice, hdmi));
    EXPECT_EQ(audio().defaultDevice(sel::defaultSystemOutputDevice), headphones);

    audio().unplug(hdmi);
    // With the default output gone, a new one is chosen while the system-sound device the user set
    // stays put.
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), speakers) << "built-in first";
    EXPECT_EQ(audio().defaultDevice(sel::defaultSystemOutputDevice), headphones);
    // When the system-sound device goes, it follows the default again.
    audio().unplug(headphones);
    EXPECT_EQ(audio().defaultDevice(sel::defaultSystemOutputDevice), speakers);
    audio().unplug(speakers);
    // With no output left, both defaults become unknownObject.
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), hal::unknownObject);
    EXPECT_EQ(audio().defaultDevice(sel::defaultSystemOutputDevice), hal::unknownObject);

    // The first output to appear becomes the default; a private aggregate never does.
    audio().plug(sim::DeviceSpec::privateAggregate("app.irvo.aggregate.1", "Irvo – Music"));
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), hal::unknownObject);
    auto usb = audio().plug(sim::DeviceSpec::speakers("usb", "USB", hal::transport::usb));
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), usb);
    EXPECT_EQ(audio().defaultDevice(sel::defaultSystemOutputDevice), usb);
    // The USB device has only outputs, so it cannot become the default input.
    EXPECT_FALSE(audio().userSetDefault(sel::defaultInputDevice, usb));
}

TEST_F(SimAudioTest, StatusesForMissingObjectsPropertiesAndSizes)
{
    auto& hw = mac->platform().audio;
    auto speakers = *audio().deviceID("BuiltInSpeakerDevice");
    float volume = 0.4f;
    bool settable = true;
    struct Case {
        const char* name;
        OSStatus got;
        OSStatus expected;
    };
    uint16_t small = 0;
    uint32_t smallSize = sizeof small;
    double rate = 12345;
    double supported = 96000;
    AudioObjectID mic = *audio().deviceID("BuiltInMicrophoneDevice");
    AudioObjectID nowhere = 4242;
    const Case cases[] = {
        {"unknown object",
         hw.setPropertyData(4242, address(sel::volume, hal::scope::output), {}, sizeof volume, &volume),
         status::badObject},
        {"missing property", hw.isPropertySettable(speakers, address(sel::volume, hal::scope::input), settable),
         status::unknownProperty},
        {"scoped property in global scope",
         hw.setPropertyData(speakers, address(sel::volume), {}, sizeof volume, &volume), status::unknownProperty},
        {"element 1", hw.setPropertyData(speakers, {sel::volume, hal::scope::output, 1}, {}, sizeof volume, &volume),
         status::unknownProperty},
        {"read-only property", hw.setPropertyData(speakers, address(sel::deviceUID), {}, sizeof volume, &volume),
         status::illegalOperation},
        {"buffer too small", hw.getPropertyData(speakers, address(sel::nominalSampleRate), {}, smallSize, &small),
         status::badPropertySize},
        {"rate not offered", hw.setPropertyData(speakers, address(sel::nominalSampleRate), {}, sizeof rate, &rate),
         status::unsupportedFormat},
        {"rate offered",
         hw.setPropertyData(speakers, address(sel::nominalSampleRate), {}, sizeof supported, &supported),
         status::noError},
        {"microphone as default output",
         hw.setPropertyData(hal::systemObject, address(sel::defaultOutputDevice), {}, sizeof mic, &mic),
         status::badDevice},
        {"no such default device",
         hw.setPropertyData(hal::systemObject, address(sel::defaultOutputDevice), {}, sizeof nowhere, &nowhere),
         status::badDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is also printed as a four-character code, to make a failure readable.
        EXPECT_EQ(c.got, c.expected) << platform::fourCCString(uint32_t(c.got));
    }
    EXPECT_EQ(read.get<double>(speakers, sel::nominalSampleRate), 96000.0);

    // An array read into a short buffer copies whole elements only.
    AudioObjectID two[2] = {};
    uint32_t size = sizeof two + 3;
    std::vector<std::byte> buffer(size);
    ASSERT_EQ(hw.getPropertyData(hal::systemObject, address(sel::devices), {}, size, buffer.data()), status::noError);
    // 11 bytes hold two whole 4-byte IDs, so size comes back as 8 and the 3 spare bytes are left
    // alone.
    EXPECT_EQ(size, 8u) << "two of four identifiers fit in 11 bytes";
    std::memcpy(two, buffer.data(), sizeof two);
    EXPECT_EQ(two[0], speakers);

    // Stream configurations are buffer lists.
    uint32_t listSize = 0;
    ASSERT_EQ(
        hw.getPropertyDataSize(speakers, address(sel::streamConfiguration, hal::scope::output), {}, listSize),
        status::noError);
    // The speakers have one output stream, so the configuration is a buffer list with a single
    // buffer.
    EXPECT_EQ(listSize, platform::AudioBufferList::sizeFor(1));
    // 64-bit storage keeps the list aligned; the +1 rounds a size that is not a multiple of 8 up.
    std::vector<uint64_t> storage(listSize / 8 + 1);
    ASSERT_EQ(
        hw.getPropertyData(
            speakers, address(sel::streamConfiguration, hal::scope::output), {}, listSize, storage.data()),
        status::noError);
    auto* list = reinterpret_cast<platform::AudioBufferList*>(storage.data());
    ASSERT_EQ(list->numberBuffers, 1u);
    EXPECT_EQ(list->buffers()[0].numberChannels, 2u);
}

TEST_F(SimAudioTest, FaultsHitTheirOperationUntilCleared)
{
    auto& hw = mac->platform().audio;
    auto speakers = *audio().deviceID("BuiltInSpeakerDevice");
    auto headphones = *audio().deviceID("BuiltInHeadphoneOutputDevice");
    float volume = 0.9f;
    bool settable = false;

    // A read fault hits only this object, selector and scope; the property still exists, and
    // writes still go through.
    auto readFault
        = audio().injectFault(sim::AudioFault::read(speakers, sel::volume, hal::scope::output, status::notRunning));
    EXPECT_EQ(read.get<float>(speakers, sel::volume, hal::scope::output), std::nullopt);
    EXPECT_TRUE(hw.hasProperty(speakers, address(sel::volume, hal::scope::output))) << "the property is still there";
    EXPECT_EQ(read.get<float>(headphones, sel::volume, hal::scope::output), 0.35f) << "other objects are untouched";
    EXPECT_EQ(
        hw.setPropertyData(speakers, address(sel::volume, hal::scope::output), {}, sizeof volume, &volume),
        status::noError)
        << "writes are untouched";

    // A nullopt object hits every object; the settable query then fails with unspecified.
    audio().injectFault(sim::AudioFault::settableQuery(std::nullopt, sel::mute));
    EXPECT_EQ(hw.isPropertySettable(headphones, address(sel::mute, hal::scope::output), settable), status::unspecified);
    // A write fault with wildcards hits every write, and the stored volume stays at its old value.
    audio().injectFault(sim::AudioFault::write(std::nullopt, hal::wildcard, hal::wildcard, status::permissions));
    EXPECT_EQ(
        hw.setPropertyData(headphones, address(sel::volume, hal::scope::output), {}, sizeof volume, &volume),
        status::permissions);
    EXPECT_EQ(audio().device(headphones)->output.volume->value, 0.35f);

    // A null-reference fault makes only the name read yield null, so string gives nullopt while
    // the UID still reads.
    audio().injectFault(sim::AudioFault::nullReference(headphones, sel::name));
    EXPECT_EQ(read.string(headphones, sel::name), std::nullopt);
    EXPECT_EQ(read.string(headphones, sel::deviceUID), "BuiltInHeadphoneOutputDevice");

    // Process lookup fails outright, so processFor gives nullopt rather than unknownObject.
    audio().failProcessLookup(status::badObject);
    EXPECT_EQ(read.processFor(apps().ownPID()), std::nullopt);

    audio().clearFault(readFault);
    // Clearing the read fault shows the 0.9 written while it was active, so the write took effect.
    EXPECT_EQ(read.get<float>(speakers, sel::volume, hal::scope::output), 0.9f);
    // Removes every fault, including those whose handles were never kept.
    audio().clearFaults();
    EXPECT_EQ(read.processFor(apps().ownPID()), audio().ownProcessObject());
    EXPECT_EQ(
        hw.setPropertyData(headphones, address(sel::volume, hal::scope::output), {}, sizeof volume, &volume),
        status::noError);
}

TEST_F(SimAudioTest, ProcessesFollowTheirAppsAndNotify)
{
    Recorder system;
    listen(system, hal::systemObject, {sel::processes});
    auto podcasts = apps().launch("com.apple.podcasts");
    // Marking output on the launched app creates its process object, which carries the app's
    // bundle ID.
    auto object = audio().setRunningOutput(podcasts, true);
    ASSERT_TRUE(object);
    EXPECT_EQ(read.string(*object, sel::processBundleID), "com.apple.podcasts");
    Recorder process;
    listen(process, *object, {sel::processIsRunningOutput, sel::processIsRunningInput});

    // Setting output to the value it already has notifies nothing; the next two changes notify
    // input, then output, in order.
    audio().setRunningOutput(podcasts, true);
    audio().setRunningInput(podcasts, true);
    audio().setRunningOutput(podcasts, false);
    mac->runUntilIdle();
    EXPECT_EQ(process.calls, (std::vector<uint32_t> {sel::processIsRunningInput, sel::processIsRunningOutput}));
    // A pid with no running app gets no process object.
    EXPECT_EQ(audio().setRunningOutput(4040, true), std::nullopt) << "no such process";

    // Quitting the browser takes its helpers and their audio objects with it.
    auto safari = *apps().pid("com.apple.Safari");
    auto helper = *apps().pid("com.apple.WebKit.WebContent");
    auto helperObject = *audio().processObject(helper);
    // Quitting the browser also ends its helper, and the helper's audio object goes too.
    EXPECT_TRUE(apps().terminate(safari));
    EXPECT_EQ(apps().process(helper), nullptr);
    EXPECT_EQ(audio().process(helperObject), std::nullopt);
    // The app's own process can neither be terminated nor have its audio object removed.
    EXPECT_FALSE(apps().terminate(apps().ownPID()));
    EXPECT_FALSE(audio().removeProcess(audio().ownProcessObject()));
    mac->runUntilIdle();
    // The process list changes twice: once when the launched app's object appears and once for the
    // quit.
    EXPECT_EQ(system.calls, (std::vector<uint32_t> {sel::processes, sel::processes}));
}

TEST_F(SimAudioTest, RemovedListenerIsNeverCalledAndDeadObjectsRefuseListeners)
{
    auto& hw = mac->platform().audio;
    auto speakers = *audio().deviceID("BuiltInSpeakerDevice");
    int calls = 0;
    auto block = std::make_shared<const platform::PropertyListenerBlock>(
        [&](uint32_t, const platform::PropertyAddress*) { ++calls; });
    auto volume = address(sel::volume, hal::scope::output);
    ASSERT_EQ(hw.addPropertyListener(speakers, volume, loop(), block), status::noError);
    audio().changeVolume(speakers, hal::scope::output, 0.1f);
    // A copy of the same callable under a new pointer is a different listener, because removal
    // matches by pointer identity.
    auto other = std::make_shared<const platform::PropertyListenerBlock>(*block);
    EXPECT_EQ(hw.removePropertyListener(speakers, volume, loop(), other), status::illegalOperation)
        << "matched by identity";
    EXPECT_EQ(hw.removePropertyListener(speakers, volume, loop(), block), status::noError);
    // The volume change was queued before removal but is delivered after it, so a removed listener
    // is never called.
    mac->runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(hw.addPropertyListener(4242, volume, loop(), block), status::badObject);

    // A wildcard registration hears every selector of the object.
    ASSERT_EQ(
        hw.addPropertyListener(speakers, {hal::wildcard, hal::wildcard, hal::wildcardElement}, loop(), block),
        status::noError);
    audio().changeMute(speakers, hal::scope::output, true);
    audio().changeBalance(speakers, hal::scope::output, 1.0f);
    mac->runUntilIdle();
    EXPECT_EQ(calls, 2);
}

TEST_F(SimAudioTest, WorkspaceAnnouncesOnTheMainLoop)
{
    auto& ws = mac->platform().workspace;
    std::vector<std::string> events;
    auto launched = ws.didLaunchApplication().connect([&](const platform::RunningApplication& app) {
        events.push_back("launch " + app.bundleIdentifier.value_or("?"));
    });
    auto terminated = ws.didTerminateApplication().connect([&](const platform::RunningApplication& app) {
        events.push_back("quit " + app.bundleIdentifier.value_or("?"));
    });
    auto activated = ws.didActivateApplication().connect([&](const platform::RunningApplication& app) {
        events.push_back("activate " + app.bundleIdentifier.value_or("?"));
    });

    auto clock = apps().launch("com.apple.clock");
    auto unknown = apps().launch("com.example.Tuner");
    // Launches are announced on the main loop, so nothing has arrived yet.
    EXPECT_TRUE(events.empty());
    apps().activate(clock);
    apps().terminate(clock);
    mac->runUntilIdle();
    EXPECT_EQ(
        events,
        (std::vector<std::string> {
            "launch com.apple.clock", "launch com.example.Tuner", "activate com.apple.clock", "quit com.apple.clock"}));
    // The frontmost app has quit, so none is frontmost.
    EXPECT_EQ(ws.frontmostApplication(), std::nullopt);
    // An app the world does not know still gets a bundle URL; com.example.Tuner gives
    // /Applications/Tuner.app.
    EXPECT_EQ(ws.runningApplication(unknown)->bundleURL, "/Applications/Tuner.app");
    sim::SimWorkspace::ProcessSpec taken;
    taken.pid = unknown;
    // Launching with a pid already in use fails and returns 0.
    EXPECT_EQ(apps().launch(taken), 0) << "a taken pid";

    // Opened URLs are only recorded, which lets tests count them.
    EXPECT_TRUE(ws.openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
    EXPECT_EQ(apps().openedURLs().size(), 1u);
    apps().setResponsibilityLookupAvailable(false);
    // With the lookup unavailable the responsibility function is empty, so callers have to test it
    // before calling.
    EXPECT_FALSE(ws.responsibilityFunction());
}

TEST_F(SimAudioTest, ScriptCommandsDriveTheWorld)
{
    struct Step {
        std::vector<std::string> words;
        const char* error; // nullptr: succeeds
    };
    // Steps run in order and depend on each other, for example the second plug of the same UID
    // fails because the first succeeded.
    const Step steps[] = {
        {{"unplug", "BuiltInSpeakerDevice"}, nullptr},
        {{"plug", "AC-90-85-12-34-56:output", "default"}, nullptr},
        {{"plug", "AC-90-85-12-34-56:output"}, "the audio device \"AC-90-85-12-34-56:output\" is already plugged in"},
        {{"default", "input", "AC-90-85-12-34-56:output"}, nullptr},
        {{"default", "input", "HDMI-4K-MONITOR-0001"}, "\"HDMI-4K-MONITOR-0001\" cannot be the default input device"},
        {{"volume", "AC-90-85-12-34-56:output", "output", "0.25"}, nullptr},
        {{"mute", "HDMI-4K-MONITOR-0001", "output", "on"}, "\"HDMI-4K-MONITOR-0001\" has no mute control for output"},
        {{"play", "com.apple.podcasts", "880", "0.4"}, nullptr},
        {{"record", "com.apple.FaceTime"}, "no running app \"com.apple.FaceTime\""},
        {{"launch", "com.apple.FaceTime"}, nullptr},
        {{"record", "com.apple.FaceTime"}, nullptr},
        {{"stop", "com.apple.Music"}, nullptr},
        {{"quit", "com.spotify.client"}, nullptr},
        {{"hide", "com.apple.Music"}, nullptr},
        {{"unplug", "nothing"}, "no audio device with UID \"nothing\" is plugged in"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.words[0] + " " + step.words[1]);
        // Every step passes the syntax check, so each listed error comes from the state of the
        // world, not from parsing.
        ASSERT_TRUE(sim::checkAudioCommand(step.words));
        auto result = sim::runAudioCommand(step.words, audio(), apps());
        if (step.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, step.error);
        } else {
            EXPECT_TRUE(result) << result.error().message;
        }
    }
    // The device plugged in by the commands became the default output and, by command, the default
    // input too.
    auto airpods = *audio().deviceID("AC-90-85-12-34-56:output");
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), airpods);
    EXPECT_EQ(audio().defaultDevice(sel::defaultInputDevice), airpods);
    EXPECT_EQ(audio().device(airpods)->output.volume->value, 0.25f);
    auto podcasts = *audio().process(*audio().processObject(*apps().pid("com.apple.podcasts")));
    EXPECT_TRUE(podcasts.isRunningOutput);
    EXPECT_EQ(podcasts.signal, (sim::TestSignal {sim::TestSignal::Kind::sine, 880, 0.4f}));
    EXPECT_TRUE(audio().process(*audio().processObject(*apps().pid("com.apple.FaceTime")))->isRunningInput);
    EXPECT_FALSE(audio().process(*audio().processObject(*apps().pid("com.apple.Music")))->isRunningOutput);
    EXPECT_EQ(apps().pid("com.spotify.client"), std::nullopt);
    EXPECT_TRUE(apps().runningApplication(*apps().pid("com.apple.Music"))->isHidden);
    ASSERT_TRUE(sim::runAudioCommand({"unhide", "com.apple.Music"}, audio(), apps()));
    EXPECT_FALSE(apps().runningApplication(*apps().pid("com.apple.Music"))->isHidden);

    // These fail the syntax check alone; 1e40 and −0.5 lie outside 0 to 1, and "sideways" is
    // neither output nor input.
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"fly"}, "unknown sim command \"fly\""},
        {{"volume", "x", "sideways", "1"}, "volume takes a device UID, output or input, and a number from 0 to 1"},
        {{"volume", "x", "output", "loud"}, "volume takes a device UID, output or input, and a number from 0 to 1"},
        {{"volume", "x", "output", "1e40"}, "volume takes a device UID, output or input, and a number from 0 to 1"},
        {{"volume", "x", "output", "-0.5"}, "volume takes a device UID, output or input, and a number from 0 to 1"},
        {{"play"}, "play takes an app and optionally a frequency and a level"},
        {{"plug", "x", "now"}, "plug takes a device UID and optionally \"default\""},
        {{"default", "speakers", "x"}, "default takes output, input or system and a device UID"},
        {{"quit"}, "quit takes an app (bundle ID or pid)"},
    };
    for (const auto& [words, message] : bad) {
        auto checked = sim::checkAudioCommand(words);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().message, message);
    }
}

TEST(SimAudioScenarioTest, AudioSectionReplacesTheDefaultWorld)
{
    test::TempHome home;
    // The scenario mixes valid entries with malformed ones (a string, a number, an empty array)
    // and out-of-range values, to show that bad entries are skipped or trimmed.
    auto json = base::parseJson(R"({"audio": {
        "devices": [
            {"uid": "usb", "name": "USB DAC", "transport": "usb ", "output": {"channels": 2, "volume": 0.6, "mute": false, "muteSettable": false},
             "sampleRates": [[44100, 192000]], "sampleRate": 96000},
            {"uid": "mic", "name": "Mic", "input": {"channels": 1}, "default": true},
            {"uid": "later", "name": "Later", "output": {"channels": 2}, "plugged": false},
            {"uid": "bad", "output": {"channels": 1e12, "volume": 1e300}},
            "nonsense", 42
        ],
        "apps": [
            {"bundleID": "com.apple.Music", "playing": {"frequency": 330, "level": 0.2}},
            {"bundleID": "org.example.Call", "name": "Call", "recording": true, "frontmost": true},
            {"bundleID": "com.apple.Safari", "helpers": [{"bundleID": "com.apple.WebKit.WebContent", "playing": true}]},
            []
        ]}})");
    ASSERT_TRUE(json);
    sim::Scenario scenario;
    scenario.setDescription(*json);
    sim::Mac mac({home.path(), true, scenario});
    auto& audio = mac.audio();

    // Only three devices are plugged: "later" is declared unplugged, and the non-object entries
    // are ignored.
    ASSERT_EQ(audio.deviceIDs().size(), 3u);
    auto usb = *audio.deviceID("usb");
    // The transport text "usb " with its trailing space still maps to USB.
    EXPECT_EQ(audio.device(usb)->transportType, hal::transport::usb);
    EXPECT_EQ(audio.device(usb)->output.volume, (sim::SimControl<float> {0.6f, true}));
    EXPECT_EQ(audio.device(usb)->output.mute, (sim::SimControl<bool> {false, false}));
    EXPECT_EQ(audio.device(usb)->sampleRate, 96000);
    // A channel count of 1e12 gives no stream, and a volume of 1e300 leaves the device with no
    // volume control.
    EXPECT_TRUE(audio.device(*audio.deviceID("bad"))->output.streams.empty());
    EXPECT_FALSE(audio.device(*audio.deviceID("bad"))->output.volume) << "a volume no float holds is none";
    // USB, the first output, becomes the default output; the mic is the default input because it
    // is marked so.
    EXPECT_EQ(audio.defaultDevice(sel::defaultOutputDevice), usb);
    EXPECT_EQ(audio.defaultDevice(sel::defaultInputDevice), audio.deviceID("mic"));
    // An unplugged device from the scenario is known by UID, so it can be replugged.
    EXPECT_TRUE(audio.replug("later"));

    auto& ws = mac.workspace();
    auto music = *audio.process(*audio.processObject(*ws.pid("com.apple.Music")));
    EXPECT_EQ(music.signal, (sim::TestSignal {sim::TestSignal::Kind::sine, 330, 0.2f}));
    EXPECT_EQ(ws.frontmostApplication()->localizedName, "Call");
    // The call app has no bundle URL, unlike apps launched by bundle ID in the workspace test.
    EXPECT_EQ(ws.runningApplication(*ws.pid("org.example.Call"))->bundleURL, std::nullopt);
    auto helper = *ws.pid("com.apple.WebKit.WebContent");
    EXPECT_EQ(ws.responsibilityFunction()(helper), *ws.pid("com.apple.Safari"));
    EXPECT_TRUE(audio.process(*audio.processObject(helper))->isRunningOutput);
    // The four process objects are the app's own, Music, the call and the web-content helper; the
    // browser itself gets none.
    EXPECT_EQ(audio.processObjects().size(), 4u) << "Irvo, Music, the call and the web content";
}

} // namespace
