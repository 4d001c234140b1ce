/*
 * Tests DeviceStore against the simulated audio hardware. It covers the device lists and defaults
 * the store reads, its listeners on the system object and on each default device, and its setters.
 * It also covers per-device output volume ceilings, the switching rules applied on routing
 * changes, and the microphone switch with its saved restore data. Hardware changes reach the store
 * through listeners, so most steps run the loop before checking the model, while setters update
 * the model at once. Settings live in the simulated defaults, so relaunch() and a fresh store show
 * what persists.
 */
#include "audio/DeviceStore.h"
#include "AudioFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/AudioObject.h"
#include "base/Defaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace irvo;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace transport = platform::hal::transport;
using platform::AudioObjectID;

namespace {

// Built-in speakers (the default output), an HDMI display without hardware
// volume and the built-in microphone (volume only), then the store.
class DeviceStoreTest : public test::AudioFixture {
protected:
    // Members are initialized in declaration order. The three devices are plugged before the store
    // is built, so its constructor sees them and the speakers are the first default output.
    AppContext::Installation installation {mac->platform()};
    AudioObjectID speakers = audio().plug(sim::DeviceSpec::speakers("spk", "MacBook Pro Speakers", transport::builtIn));
    AudioObjectID display = audio().plug(sim::DeviceSpec::passiveOutput("hdmi", "4K Monitor", transport::hdmi));
    AudioObjectID mic = audio().plug(micSpec());
    std::unique_ptr<DeviceStore> store = std::make_unique<DeviceStore>(mac->platform());

    static sim::DeviceSpec micSpec()
    {
        return sim::DeviceSpec::microphone("mic", "MacBook Pro Microphone", transport::builtIn);
    }
    static sim::DeviceSpec headphonesSpec()
    {
        auto params = sim::DeviceSpec::speakers("hp", "External Headphones", transport::usb);
        // Starting below the speakers' 0.5 lets the tests tell from the volume alone which device
        // the model follows.
        params.output.volume->value = 0.35f;
        return params;
    }
    // A USB microphone silenced through its mute control.
    static sim::DeviceSpec muteMicSpec()
    {
        auto params = sim::DeviceSpec::microphone("usbmic", "USB Microphone", transport::usb);
        params.input.mute = sim::SimControl<bool> {false, true};
        return params;
    }

    // Returns the UIDs in list order, so expectations check both membership and order.
    static std::vector<std::string> uids(const std::vector<AudioDevice>& devices)
    {
        std::vector<std::string> out;
        for (const auto& device : devices)
            out.push_back(device.uid);
        return out;
    }
    // Reads the simulated control directly, bypassing the store. It returns std::nullopt when the
    // device is gone or has no volume control in that scope.
    std::optional<float> volumeOf(AudioObjectID device, uint32_t scope = hal::scope::output)
    {
        auto params = audio().device(device);
        if (!params || !params->direction(scope).volume)
            return std::nullopt;
        return params->direction(scope).volume->value;
    }
    bool mutedOf(AudioObjectID device, uint32_t scope)
    {
        auto params = audio().device(device);
        return params && params->direction(scope).mute && params->direction(scope).mute->value;
    }
    // Counts listeners on the four per-device addresses the store watches: volume, mute and
    // balance in the given scope, plus the nominal sample rate. A count of 4 means one each.
    size_t listenersOn(AudioObjectID device, uint32_t scope)
    {
        size_t count = 0;
        for (auto address :
             {propertyAddress(sel::volume, scope), propertyAddress(sel::mute, scope),
              propertyAddress(sel::balance, scope), propertyAddress(sel::nominalSampleRate)})
            count += audio().listenerCount(device, address);
        return count;
    }
    std::optional<base::Dictionary> stored(const char* key) { return mac->defaults().dictionary(key); }
    std::string log() { return SupportLog::tail(200); }
    // The old store is destroyed first, removing its listeners, before the new one reads the
    // settings and registers its own.
    void relaunch()
    {
        store.reset();
        store = std::make_unique<DeviceStore>(mac->platform());
    }
};

TEST_F(DeviceStoreTest, StartsFromTheSystemsDevicesDefaultsAndControls)
{
    EXPECT_EQ(uids(store->outputDevices.peek()), (std::vector<std::string> {"spk", "hdmi"}));
    EXPECT_EQ(uids(store->inputDevices.peek()), (std::vector<std::string> {"mic"}));
    EXPECT_EQ(store->defaultOutputID.peek(), speakers);
    EXPECT_EQ(store->defaultInputID.peek(), mic);
    EXPECT_EQ(store->systemOutputID.peek(), speakers);
    EXPECT_EQ(store->output.peek(), AudioDevice::controls(hardware(), speakers, AudioScope::output));
    EXPECT_EQ(store->output.peek().volume, 0.5f);
    EXPECT_EQ(store->input.peek().volume, 0.75f);
    EXPECT_EQ(store->defaultOutputDevice()->uid, "spk");
    EXPECT_EQ(store->device("hdmi")->id, display);
    EXPECT_EQ(store->device("mic"), std::nullopt); // input devices are not searched

    for (auto selector :
         {sel::devices, sel::defaultOutputDevice, sel::defaultInputDevice, sel::defaultSystemOutputDevice})
        EXPECT_EQ(audio().listenerCount(hal::systemObject, propertyAddress(selector)), 1u)
            << platform::fourCCString(selector);
    // 12 listeners in total: four on the system object, four on the default output and four on the
    // default input.
    EXPECT_EQ(listenersOn(speakers, hal::scope::output), 4u);
    EXPECT_EQ(listenersOn(mic, hal::scope::input), 4u);
    EXPECT_EQ(audio().listenerCount(), 12u);

    auto text = log();
    EXPECT_NE(text.find("[ses] Varsayılan çıkış: MacBook Pro Speakers"), std::string::npos);
    EXPECT_NE(text.find("[ses] Varsayılan giriş: MacBook Pro Microphone"), std::string::npos);
    // The device-list line is written only in verbose mode.
    EXPECT_EQ(text.find("Aygıtlar:"), std::string::npos); // verbose only

    // Destroying the store removes every listener it added.
    store.reset();
    EXPECT_EQ(audio().listenerCount(), 0u);
}

TEST_F(DeviceStoreTest, FollowsHotPlugAndDefaultChangesAndMovesItsListeners)
{
    int routingChanges = 0;
    store->onRoutingChange = [&] { ++routingChanges; };

    // The headphones are plugged with the flag set and become the default output. After one loop
    // run, the store has moved all four output listeners off the speakers onto them.
    auto headphones = audio().plug(headphonesSpec(), true);
    runUntilIdle();
    EXPECT_EQ(uids(store->outputDevices.peek()), (std::vector<std::string> {"spk", "hdmi", "hp"}));
    EXPECT_EQ(store->defaultOutputID.peek(), headphones);
    EXPECT_EQ(store->output.peek().volume, 0.35f);
    EXPECT_EQ(listenersOn(speakers, hal::scope::output), 0u);
    EXPECT_EQ(listenersOn(headphones, hal::scope::output), 4u);
    EXPECT_GE(routingChanges, 1);
    EXPECT_NE(log().find("[ses] Varsayılan çıkış: External Headphones"), std::string::npos);

    audio().userSetDefault(sel::defaultOutputDevice, display);
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), display);
    // The HDMI device has no volume control, so the model shows no volume and reports the volume
    // as not settable.
    EXPECT_EQ(store->output.peek().volume, std::nullopt);
    EXPECT_FALSE(store->output.peek().canSetVolume);
    EXPECT_EQ(store->systemOutputID.peek(), display); // the alert device follows the default

    audio().unplug(display);
    runUntilIdle();
    EXPECT_EQ(uids(store->outputDevices.peek()), (std::vector<std::string> {"spk", "hp"}));
    // When the default display is unplugged, the store follows the system's fallback to the
    // speakers and puts four listeners back on them.
    EXPECT_EQ(store->defaultOutputID.peek(), speakers); // the system's choice: built-in
    EXPECT_EQ(listenersOn(speakers, hal::scope::output), 4u);
    EXPECT_EQ(audio().listenerCount(), 12u);

    // Input defaults follow the same way.
    auto usbMic = audio().plug(muteMicSpec(), true);
    runUntilIdle();
    EXPECT_EQ(store->defaultInputID.peek(), usbMic);
    EXPECT_EQ(listenersOn(mic, hal::scope::input), 0u);
    EXPECT_EQ(listenersOn(usbMic, hal::scope::input), 4u);
}

TEST_F(DeviceStoreTest, WithoutADefaultOutputShowsNoControlsAndObservesTheNextOne)
{
    audio().unplug(speakers);
    audio().unplug(display);
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), 0u);
    EXPECT_EQ(store->output.peek(), DeviceControls::empty);
    EXPECT_EQ(store->defaultOutputDevice(), std::nullopt);
    // 8 listeners: the four on the system object and the four on the input default. There is no
    // output device to watch.
    EXPECT_EQ(audio().listenerCount(), 8u); // system and input only
    EXPECT_NE(log().find("[ses] Varsayılan çıkış: yok"), std::string::npos);

    // A reload with no default output adds no listeners, so repeated reloads do not stack them.
    store->reload();
    EXPECT_EQ(audio().listenerCount(), 8u);

    // Plugged without the flag, the headphones still become the default, since no other output
    // exists.
    auto headphones = audio().plug(headphonesSpec());
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), headphones);
    EXPECT_EQ(listenersOn(headphones, hal::scope::output), 4u);
    EXPECT_EQ(store->output.peek().volume, 0.35f);
}

TEST_F(DeviceStoreTest, FollowsControlsChangedElsewhere)
{
    audio().changeVolume(speakers, hal::scope::output, 0.2f);
    audio().changeMute(speakers, hal::scope::output, true);
    audio().changeBalance(speakers, hal::scope::output, 0.25f);
    // Each control changed behind the store's back reaches the model once the loop runs its
    // listeners.
    audio().changeSampleRate(speakers, 44100);
    audio().changeVolume(mic, hal::scope::input, 0.4f);
    runUntilIdle();
    EXPECT_EQ(store->output.peek().volume, 0.2f);
    EXPECT_TRUE(store->output.peek().muted);
    EXPECT_EQ(store->output.peek().balance, 0.25f);
    EXPECT_EQ(store->output.peek().sampleRate, 44100);
    EXPECT_EQ(store->input.peek().volume, 0.4f);

    // A device that is no longer the default is no longer followed.
    audio().userSetDefault(sel::defaultOutputDevice, display);
    runUntilIdle();
    // The speakers lost their listeners when the default moved, so this change is not seen. The
    // model matches the display's controls.
    audio().changeVolume(speakers, hal::scope::output, 0.9f);
    runUntilIdle();
    EXPECT_EQ(store->output.peek(), AudioDevice::controls(hardware(), display, AudioScope::output));
}

TEST_F(DeviceStoreTest, SettersWriteTheDefaultDeviceAndShowTheValueAtOnce)
{
    store->setVolume(0.3f, AudioScope::output);
    EXPECT_EQ(volumeOf(speakers), 0.3f);
    EXPECT_EQ(store->output.peek().volume, 0.3f);

    store->setVolume(0.6f, AudioScope::input);
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.6f);
    EXPECT_EQ(store->input.peek().volume, 0.6f);

    store->setMuted(true, AudioScope::output);
    EXPECT_TRUE(mutedOf(speakers, hal::scope::output));
    EXPECT_TRUE(store->output.peek().muted);

    // The write is clamped; the model shows what was asked until the listener reads back.
    store->setBalance(1.4f);
    EXPECT_EQ(audio().device(speakers)->output.balance->value, 1.0f);
    EXPECT_EQ(store->output.peek().balance, 1.4f);
    runUntilIdle();
    EXPECT_EQ(store->output.peek().balance, 1.0f);

    store->setSampleRate(44100, AudioScope::output);
    // Sample rate differs from the other setters: the model keeps 48000, and the device shows
    // 44100 only after the loop runs.
    EXPECT_EQ(store->output.peek().sampleRate, 48000);
    runUntilIdle();
    EXPECT_EQ(audio().device(speakers)->sampleRate, 44100);
    EXPECT_EQ(store->output.peek().sampleRate, 44100);

    auto hdmi = *store->device("hdmi");
    // Choosing a default in the app records a manual selection for the rules. The model moves only
    // once the default-device listener fires.
    store->setDefault(hdmi, AudioScope::output);
    EXPECT_EQ(store->rules.manualSelection[AudioScope::output], "hdmi");
    EXPECT_EQ(store->defaultOutputID.peek(), speakers); // the listener moves the model
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), display);
}

TEST_F(DeviceStoreTest, ARefusedWriteIsReadBackAtOnce)
{
    struct Case {
        const char* name;
        uint32_t selector;
        std::function<void(DeviceStore&)> act;
    };
    for (const auto& c : std::vector<Case> {
             {"volume", sel::volume, [](DeviceStore& s) { s.setVolume(0.1f, AudioScope::output); }},
             {"mute", sel::mute, [](DeviceStore& s) { s.setMuted(true, AudioScope::output); }},
             {"balance", sel::balance, [](DeviceStore& s) { s.setBalance(0.0f); }},
         }) {
        SCOPED_TRACE(c.name);
        // Volume, mute and balance writes are each refused with a permissions status. The model
        // must at once equal what the hardware still reports (0.5, unmuted, 0.5), not the
        // requested value.
        auto fault = audio().injectFault(
            sim::AudioFault::write(speakers, c.selector, hal::wildcard, hal::status::permissions));
        c.act(*store);
        EXPECT_EQ(store->output.peek(), AudioDevice::controls(hardware(), speakers, AudioScope::output));
        EXPECT_EQ(store->output.peek().volume, 0.5f);
        EXPECT_FALSE(store->output.peek().muted);
        EXPECT_EQ(store->output.peek().balance, 0.5f);
        audio().clearFault(fault);
    }

    // A device without the control refuses too.
    audio().userSetDefault(sel::defaultOutputDevice, display);
    runUntilIdle();
    // The display has no volume control, so the write is refused and the model still shows no
    // volume.
    store->setVolume(0.4f, AudioScope::output);
    EXPECT_EQ(store->output.peek().volume, std::nullopt);
}

TEST_F(DeviceStoreTest, VolumeCeilingsAreClampedStoredAndEnforced)
{
    int routingChanges = 0;
    store->onRoutingChange = [&] { ++routingChanges; };

    struct Case {
        float value;
        double stored;
    };
    // Ceilings are clamped to [0.05, 1.0] and stored as doubles per UID: 0.02 gives 0.05, 1.7
    // gives 1.0, and 0.7 is kept. Each accepted change fires onRoutingChange.
    for (auto c : {Case {0.02f, 0.05}, Case {1.7f, 1.0}, Case {0.7f, 0.7}}) {
        SCOPED_TRACE(c.value);
        store->setVolumeLimit(c.value, "hdmi");
        EXPECT_EQ(store->volumeLimit("hdmi"), float(c.stored));
        EXPECT_EQ(stored(DeviceStore::volumeLimitsKey), (base::Dictionary {{"hdmi", base::Value(c.stored)}}));
    }
    EXPECT_EQ(routingChanges, 3);

    // NaN is ignored: the 0.7 ceiling stays and no routing change fires.
    store->setVolumeLimit(std::numeric_limits<float>::quiet_NaN(), "hdmi");
    EXPECT_EQ(store->volumeLimit("hdmi"), 0.7f);
    EXPECT_EQ(routingChanges, 3);

    // std::nullopt removes the ceiling, leaving an empty dictionary in the defaults, and counts as
    // a routing change.
    store->setVolumeLimit(std::nullopt, "hdmi");
    EXPECT_EQ(store->volumeLimit("hdmi"), std::nullopt);
    EXPECT_EQ(stored(DeviceStore::volumeLimitsKey), base::Dictionary {});
    EXPECT_EQ(routingChanges, 4);

    // Below the current volume (0.5): applied at once.
    store->setVolumeLimit(0.4f, "spk");
    EXPECT_EQ(volumeOf(speakers), 0.4f);
    EXPECT_EQ(store->output.peek().volume, 0.4f);

    // Writes above the ceiling are capped; input volumes have no ceiling.
    store->setVolumeLimit(0.6f, "spk");
    store->setVolumeLimit(0.3f, "mic");
    store->setVolume(0.9f, AudioScope::output);
    EXPECT_EQ(volumeOf(speakers), 0.6f);
    EXPECT_EQ(store->output.peek().volume, 0.6f);
    store->setVolume(0.9f, AudioScope::input);
    // Input volumes have no ceiling: the 0.3 limit on the microphone does not stop a 0.9 write.
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.9f);

    // Changes made elsewhere: a hair above the ceiling is left alone.
    for (auto [volume, expected] : {std::pair {0.6005f, 0.6005f}, std::pair {0.602f, 0.6f}}) {
        SCOPED_TRACE(volume);
        audio().changeVolume(speakers, hal::scope::output, volume);
        runUntilIdle();
        EXPECT_EQ(volumeOf(speakers), expected);
        EXPECT_EQ(store->output.peek().volume, expected);
    }

    // A new default output above its ceiling is lowered in the same reload.
    store->setVolumeLimit(0.2f, "hp");
    auto headphones = audio().plug(headphonesSpec(), true);
    runUntilIdle();
    EXPECT_EQ(volumeOf(headphones), 0.2f);
    EXPECT_EQ(store->output.peek().volume, 0.2f);
}

TEST_F(DeviceStoreTest, LoadsEveryCeilingThatIsANumberWithinTheRangeACeilingHas)
{
    // An integer 1 loads as the ceiling 1.0. The speakers' 0.5 is lowered to the 0.45 ceiling
    // during construction.
    mac->defaults().set(
        DeviceStore::volumeLimitsKey, base::Dictionary {{"spk", base::Value(0.45)}, {"hp", base::Value(int64_t(1))}});
    relaunch();
    EXPECT_EQ(store->volumeLimits.peek(), (std::map<std::string, float> {{"spk", 0.45f}, {"hp", 1.0f}}));
    EXPECT_EQ(volumeOf(speakers), 0.45f); // enforced at start-up

    struct Case {
        const char* name;
        base::Value stored;
        std::map<std::string, float> loaded;
    };
    // Non-numbers and values that do not fit a float (1e300, infinity) are dropped. Numbers out of
    // range are clamped: -1 and 0 become 0.05, 7 becomes 1.0. A value that is not a dictionary
    // yields no ceilings.
    for (const auto& c : {
             Case {
                 "one is no number",
                 base::Dictionary {{"spk", base::Value(0.45)}, {"hp", base::Value("loud")}},
                 {{"spk", 0.45f}}},
             Case {
                 "out of range",
                 base::Dictionary {
                     {"spk", base::Value(-1.0)}, {"hp", base::Value(7.0)}, {"hdmi", base::Value(int64_t(0))}},
                 {{"spk", 0.05f}, {"hp", 1.0f}, {"hdmi", 0.05f}}},
             Case {
                 "beyond a float",
                 base::Dictionary {
                     {"spk", base::Value(1e300)},
                     {"hp", base::Value(std::numeric_limits<double>::infinity())},
                     {"hdmi", base::Value(0.5)}},
                 {{"hdmi", 0.5f}}},
             Case {"not a dictionary", base::Value("spk"), {}},
         }) {
        SCOPED_TRACE(c.name);
        mac->defaults().set(DeviceStore::volumeLimitsKey, c.stored);
        relaunch();
        EXPECT_EQ(store->volumeLimits.peek(), c.loaded);
        // Loading never rewrites the stored value, whatever was dropped or clamped.
        EXPECT_EQ(mac->defaults().object(DeviceStore::volumeLimitsKey), c.stored) << "nothing is written back";
        // A ceiling of -1 never shows as a volume of -1.
        EXPECT_GE(store->output.peek().volume.value_or(0), 0.05f);
    }
}

TEST_F(DeviceStoreTest, SwitchesToPreferredDevicesAndAwayFromBlockedOnes)
{
    auto headphones = audio().plug(headphonesSpec());
    runUntilIdle();
    // The headphones were plugged without the flag, and switching is off, so the speakers stay the
    // default.
    EXPECT_EQ(store->defaultOutputID.peek(), speakers); // switching is off

    // Enabling switching and moving hp to the front each save the rules. The saved output order
    // had been learned from the initial devices plus hp, and the input order holds the microphone
    // although input switching is off.
    store->rules.setEnabled(true, AudioScope::output);
    store->rules.move("hp", -5, AudioScope::output);
    EXPECT_EQ(
        base::toString(*mac->defaults().data(DeviceRules::settingsKey)),
        R"({"output":{"isEnabled":true,"order":[{"uid":"hp","name":"External Headphones","symbol":"headphones","transport":"USB"},)"
        R"({"uid":"spk","name":"MacBook Pro Speakers","symbol":"laptopcomputer","transport":"Dahili"},)"
        R"({"uid":"hdmi","name":"4K Monitor","symbol":"display","transport":"HDMI"}],"blocked":[]},)"
        R"("input":{"isEnabled":false,"order":[{"uid":"mic","name":"MacBook Pro Microphone","symbol":"mic","transport":"Dahili"}],"blocked":[]}})");

    // Plugging the preferred headphones in again makes them the default.
    audio().unplug(headphones);
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), speakers);
    // Replugging hp changes the present set. The store then sets the system default to hp, the
    // first device in the order, and no manual selection is recorded for that switch.
    headphones = audio().plug(headphonesSpec());
    runUntilIdle();
    EXPECT_EQ(audio().defaultDevice(sel::defaultOutputDevice), headphones);
    EXPECT_EQ(store->defaultOutputID.peek(), headphones);
    EXPECT_FALSE(store->rules.manualSelection.contains(AudioScope::output));

    // A blocked display made the default from the system's controls is left at once.
    store->rules.setBlocked(true, "hdmi", AudioScope::output);
    audio().userSetDefault(sel::defaultOutputDevice, display);
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), headphones);

    // Picked in the app, it stays.
    store->setDefault(*store->device("hdmi"), AudioScope::output);
    runUntilIdle();
    EXPECT_EQ(store->defaultOutputID.peek(), display);
}

TEST_F(DeviceStoreTest, MicrophoneSwitchSilencesEveryInputAndGivesBackWhatEachHad)
{
    auto usbMic = audio().plug(muteMicSpec());
    auto fixed = sim::DeviceSpec::microphone("fixed", "Line In", transport::usb);
    // A microphone whose volume cannot be set and that has no mute control, so the switch leaves
    // it as it is.
    fixed.input.volume->settable = false;
    auto fixedID = audio().plug(fixed);
    runUntilIdle();
    std::vector<bool> changes;
    store->onMicrophoneMuteChange = [&](bool muted) { changes.push_back(muted); };

    store->setMicrophoneMuted(true);
    EXPECT_TRUE(store->microphoneMuted.peek());
    // Each input is silenced its own way: volume 0 for the built-in microphone, the mute control
    // for the USB one, whose volume stays at 0.75.
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.0f);
    EXPECT_TRUE(mutedOf(usbMic, hal::scope::input));
    EXPECT_EQ(volumeOf(usbMic, hal::scope::input), 0.75f); // silenced through mute only
    EXPECT_EQ(volumeOf(fixedID, hal::scope::input), 0.75f); // cannot be silenced
    EXPECT_EQ(store->input.peek().volume, 0.0f);
    // The saved dictionary is keyed by UID and records what was changed on each silenced device.
    // The fixed microphone has no entry.
    EXPECT_EQ(
        stored(DeviceStore::mutedInputsKey),
        (base::Dictionary {
            {"mic", base::Dictionary {{"volume", base::Value(0.75)}}},
            {"usbmic", base::Dictionary {{"mute", base::Value(true)}}},
        }));
    // A second request while already muted changes nothing and does not call
    // onMicrophoneMuteChange.
    store->setMicrophoneMuted(true);
    EXPECT_EQ(changes, (std::vector<bool> {true}));

    // A microphone plugged in meanwhile is silenced by the reload it causes.
    auto params = sim::DeviceSpec::microphone("mic2", "Desk Microphone", transport::usb);
    params.input.volume->value = 0.6f;
    auto desk = audio().plug(params);
    runUntilIdle();
    EXPECT_EQ(volumeOf(desk, hal::scope::input), 0.0f);

    // Unmuting restores each device from the saved data, removes the defaults key and reports
    // false.
    store->setMicrophoneMuted(false);
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.75f);
    EXPECT_FALSE(mutedOf(usbMic, hal::scope::input));
    EXPECT_EQ(volumeOf(desk, hal::scope::input), 0.6f);
    EXPECT_EQ(store->input.peek().volume, 0.75f);
    EXPECT_TRUE(store->mutedInputs().empty());
    EXPECT_FALSE(mac->defaults().has(DeviceStore::mutedInputsKey));
    EXPECT_EQ(changes, (std::vector<bool> {true, false}));
}

TEST_F(DeviceStoreTest, AMicrophoneReplugedWhileMutedGetsItsOwnVolumeBack)
{
    store->setMicrophoneMuted(true);
    audio().unplug(mic);
    runUntilIdle();
    // The system hands it back at its last volume, 0, under a new identifier.
    auto again = audio().plug(micSpec());
    runUntilIdle();
    ASSERT_NE(again, mic);
    EXPECT_EQ(volumeOf(again, hal::scope::input), 0.0f);
    EXPECT_EQ(store->mutedInputs().at("mic"), 0.75f);

    store->setMicrophoneMuted(false);
    EXPECT_EQ(volumeOf(again, hal::scope::input), 0.75f);

    // Away at the moment of the restore: given back when it returns.
    store->setMicrophoneMuted(true);
    audio().unplug(again);
    runUntilIdle();
    // The device is absent when unmuting, so its entry and the defaults key remain until it
    // returns. Its next plug-in restores 0.75 and clears both.
    store->setMicrophoneMuted(false);
    EXPECT_EQ(store->mutedInputs().at("mic"), 0.75f);
    EXPECT_TRUE(mac->defaults().has(DeviceStore::mutedInputsKey));
    auto back = audio().plug(micSpec());
    runUntilIdle();
    EXPECT_EQ(volumeOf(back, hal::scope::input), 0.75f);
    EXPECT_TRUE(store->mutedInputs().empty());
    EXPECT_FALSE(mac->defaults().has(DeviceStore::mutedInputsKey));
}

TEST_F(DeviceStoreTest, InputsLeftSilencedByARunThatEndedWithoutItsQuitPathAreRestoredAtLaunch)
{
    auto usbMic = audio().plug(muteMicSpec());
    runUntilIdle();
    store->setMicrophoneMuted(true);
    runUntilIdle(); // the settings reach the disk

    // The run ends without unmuting; the next launch reads the settings from disk.
    store.reset();
    mac->defaults().reload();
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.0f);
    EXPECT_TRUE(mac->defaults().has(DeviceStore::mutedInputsKey));

    // The new store restores every saved input during construction and clears the key. The switch
    // starts off.
    store = std::make_unique<DeviceStore>(mac->platform());
    EXPECT_FALSE(store->microphoneMuted.peek());
    EXPECT_EQ(volumeOf(mic, hal::scope::input), 0.75f);
    EXPECT_FALSE(mutedOf(usbMic, hal::scope::input));
    EXPECT_EQ(store->input.peek().volume, 0.75f); // restored before the first reload read it
    EXPECT_FALSE(mac->defaults().has(DeviceStore::mutedInputsKey));
}

TEST_F(DeviceStoreTest, VerboseDeviceLineQuotesNamesOnOneLine)
{
    // Verbose mode adds the device-list line. Quotes and the newline in the name are escaped, so
    // the whole list stays on one line.
    SupportLog::setVerbose(true);
    audio().plug(sim::DeviceSpec::microphone("odd", "Studio \"Mic\"\nX", transport::usb));
    runUntilIdle();
    EXPECT_NE(
        log().find(
            R"([ses] Aygıtlar: çıkış ["MacBook Pro Speakers", "4K Monitor"], giriş ["MacBook Pro Microphone", "Studio \"Mic\"\nX"])"),
        std::string::npos);
}

} // namespace
