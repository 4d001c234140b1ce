/*
 * Tests the Mixer's tap routing against simulated audio hardware. An app whose settings are off
 * default gets a process tap that plays it through its chosen output at its gain. A remainder tap
 * carries the rest of the system's sound when the default output uses software volume or the
 * equaliser is on, leaving out tapped apps and the mixer's own process. Apps play tones at
 * distinct frequencies, so tone(device, frequency) after settleAndMeasure() separates each app's
 * level on each device. Further tests cover gain hand-over between taps, error reporting, retry
 * suppression and shutdown.
 */
#include "MixerFixture.h"
#include "audio/AudioObject.h"
#include "audio/DefaultOutputVolume.h"
#include "audio/PropertyListener.h"

#include <gtest/gtest.h>

#include <limits>

using namespace irvo;
using platform::AudioObjectID;
using Operation = sim::AudioFault::Operation;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;

namespace {

class MixerTapsTest : public test::MixerFixture {
protected:
    // The gain of -6 dB, 10^(-6/20) ≈ 0.5012, matching the equaliser preamp of -6 set below.
    static constexpr float minus6dB = 0.5011872f;

    // Level ratio in decibels: 0.4 against a reference of 0.8 gives 20·log10(0.5) ≈ -6.02.
    double dB(double level, double reference) { return 20 * std::log10(level / reference); }
    // Runs until idle so the mixer has reacted to the new default before the test goes on.
    void makeDefault(AudioObjectID device)
    {
        audio().userSetDefault(sel::defaultOutputDevice, device);
        runUntilIdle();
    }
    // The objects a tap's source lists; for the remainder these are the processes it leaves out.
    std::vector<AudioObjectID> excluded(const AudioTap& tap) { return tap.source().objects; }
    AudioObjectID processOf(int32_t pid) { return audio().processObject(pid).value(); }
};

// The request road: a slider moves, that app's sound changes at its sink, and
// nothing else does.
TEST_F(MixerTapsTest, AnAppsSliderChangesOnlyThatAppsSound)
{
    // Two apps at different frequencies and levels, both at default settings, so no tap exists
    // yet.
    launchPlaying("com.apple.Music", 1000, 0.8f);
    launchPlaying("com.spotify.client", 300, 0.25f);
    start();
    settleAndMeasure();
    EXPECT_NEAR(tone(speakers, 1000), 0.8, 0.005);
    EXPECT_NEAR(tone(speakers, 300), 0.25, 0.005);
    EXPECT_TRUE(mixer->taps().empty()) << "apps at default need no tap";
    EXPECT_EQ(mixer->remainder(), nullptr);

    auto music = app("com.apple.Music");
    mixer->setVolume(0.5f, music);
    const AudioTap* musicTap = tap(music.id);
    ASSERT_NE(musicTap, nullptr);
    EXPECT_EQ(musicTap->outputUID(), speakersUID);
    EXPECT_EQ(musicTap->source(), AudioTap::Source::processes(music.processObjects));
    settleAndMeasure();
    // 0.8 at gain 0.5 is 0.4, half the reference, which is -6.02 dB.
    EXPECT_NEAR(dB(tone(speakers, 1000), 0.8), -6.02, 0.1);
    EXPECT_NEAR(tone(speakers, 300), 0.25, 0.005) << "the other app is untouched";

    mixer->toggleMute(music);
    settleAndMeasure();
    EXPECT_LT(tone(speakers, 1000), 1e-4);
    EXPECT_NEAR(tone(speakers, 300), 0.25, 0.005);

    // 0.8 × 1.5 = 1.2 would pass full scale, so the measured tone must lie between 0.85 and 0.951.
    mixer->setVolume(1.5f, music); // unmutes; 1.2 at the tap, held by the limiter
    settleAndMeasure();
    EXPECT_GT(tone(speakers, 1000), 0.85);
    EXPECT_LE(tone(speakers, 1000), 0.951);
    EXPECT_EQ(tap(music.id), musicTap) << "gain changes on the same output keep the tap";

    mixer->setVolume(0.5f, music);
    // A new tap on the headphones gives 0.8 × 0.5 = 0.4 there and none of this app on the
    // speakers, while the other app stays on the speakers only.
    mixer->setOutput(headphonesUID, music);
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_EQ(tap(music.id)->outputUID(), headphonesUID);
    settleAndMeasure();
    EXPECT_NEAR(tone(headphones, 1000), 0.4, 0.005);
    EXPECT_LT(tone(speakers, 1000), 1e-4);
    EXPECT_NEAR(tone(speakers, 300), 0.25, 0.005);
    EXPECT_LT(tone(headphones, 300), 1e-4);

    // Spotify was touched and put back: it has no entry.
    mixer->setVolume(0.3f, app("com.spotify.client"));
    mixer->reset(app("com.spotify.client"));
    EXPECT_EQ(
        stored(Mixer::appAudioSettingsKey),
        R"({"com.apple.Music":{"volume":0.5,"muted":false,"outputUID":"BuiltInHeadphoneOutputDevice"}})");

    // The next launch rebuilds the tap from the stored settings.
    halt();
    // A fresh run that starts from the stored settings alone.
    boot();
    launchPlaying("com.apple.Music", 1000, 0.8f);
    launchPlaying("com.spotify.client", 300, 0.25f);
    start();
    ASSERT_NE(tap("com.apple.Music"), nullptr);
    EXPECT_EQ(tap("com.apple.Music")->outputUID(), headphonesUID);
    settleAndMeasure();
    EXPECT_NEAR(tone(headphones, 1000), 0.4, 0.005);
    EXPECT_NEAR(tone(speakers, 300), 0.25, 0.005);
    EXPECT_LT(tone(speakers, 1000), 1e-4);
}

TEST_F(MixerTapsTest, AnOutputWithoutHardwareVolumeGetsTheRemainderTapAtItsSoftwareVolume)
{
    // HDMI is the output without hardware volume; an unknown UID also reports no software volume.
    auto musicPID = launchPlaying("com.apple.Music", 1000, 0.5f);
    makeDefault(hdmi);
    start();
    EXPECT_TRUE(mixer->usesSoftwareVolume(hdmiUID));
    EXPECT_FALSE(mixer->usesSoftwareVolume(speakersUID));
    EXPECT_FALSE(mixer->usesSoftwareVolume("Nowhere"));

    // DefaultOutputVolume acts on the default output, which here means the mixer's software volume
    // for HDMI.
    DefaultOutputVolume volume {*devices, *mixer};
    volume.setVolume(1.0f);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {1.0f, false}));
    EXPECT_EQ(mixer->remainder(), nullptr) << "nothing to do at full volume";

    // At 0.5 the remainder tap is made on HDMI, taking the device's sound except the mixer's own
    // process; the app's 0.5 tone arrives at 0.5 × 0.5 = 0.25.
    volume.setVolume(0.5f);
    ASSERT_NE(mixer->remainder(), nullptr);
    const AudioTap& remainder = *mixer->remainder();
    EXPECT_EQ(remainder.outputUID(), hdmiUID);
    EXPECT_EQ(remainder.source(), AudioTap::Source::device({audio().ownProcessObject()}));
    EXPECT_EQ(remainder.dsp().target.load(), 0.5f);
    EXPECT_EQ(render().tapDescription(remainder.tapID())->name, "Irvo – Sistem");
    settleAndMeasure();
    EXPECT_NEAR(tone(hdmi, 1000), 0.25, 0.003);

    volume.toggleMute();
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.5f, true}));
    settleAndMeasure();
    EXPECT_LT(tone(hdmi, 1000), 1e-4);
    volume.toggleMute();
    volume.setVolume(1.0f);
    EXPECT_EQ(mixer->remainder(), &remainder) << "once made it stays while the output uses software volume";
    EXPECT_EQ(remainder.dsp().target.load(), 1.0f);

    // A ceiling takes effect at once, not at the next volume change.
    devices->setVolumeLimit(0.3f, hdmiUID);
    runUntilIdle();
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.3f, false}));
    settleAndMeasure();
    EXPECT_NEAR(tone(hdmi, 1000), 0.15, 0.003);
    volume.setVolume(0.8f);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.3f, false}));

    // An app tap on that output carries the software volume too, and the
    // remainder leaves the app's process out.
    auto music = app("com.apple.Music");
    // The app tap's target combines app gain and software volume, 0.5 × 0.3 = 0.15, so its 0.5
    // tone arrives at 0.075. The remainder now leaves the app's process out, so the tone is not
    // heard twice.
    mixer->setVolume(0.5f, music);
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_FLOAT_EQ(tap(music.id)->dsp().target.load(), 0.15f);
    EXPECT_EQ(
        excluded(*mixer->remainder()), (std::vector<AudioObjectID> {processOf(musicPID), audio().ownProcessObject()}));
    settleAndMeasure();
    EXPECT_NEAR(tone(hdmi, 1000), 0.075, 0.002) << "heard once, through the app tap";

    // An output with hardware volume needs no remainder.
    makeDefault(speakers);
    EXPECT_EQ(mixer->remainder(), nullptr);
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_EQ(tap(music.id)->outputUID(), speakersUID);
    EXPECT_EQ(tap(music.id)->dsp().target.load(), 0.5f);
}

TEST_F(MixerTapsTest, CeilingsCapSoftwareVolumes)
{
    makeDefault(hdmi);
    start();

    // A ceiling set or lowered caps the effective level of a software-volume
    // output, keeping its mute; levels below it and hardware outputs stay.
    struct Case {
        const char* name;
        std::optional<SoftwareVolume> before;
        const char* uid;
        float limit;
        std::optional<SoftwareVolume> after;
    };
    const std::vector<Case> cases {
        {"no entry is full volume", std::nullopt, hdmiUID, 0.5f, SoftwareVolume {0.5f, false}},
        {"a muted entry stays muted", SoftwareVolume {0.8f, true}, hdmiUID, 0.5f, SoftwareVolume {0.5f, true}},
        {"an entry below the ceiling", SoftwareVolume {0.4f, false}, hdmiUID, 0.5f, SoftwareVolume {0.4f, false}},
        {"a hardware output", std::nullopt, speakersUID, 0.5f, std::nullopt},
    };
    // Each case starts with no ceilings and an empty table, optionally sets a software volume,
    // then sets the ceiling. For HDMI the remainder's target is the resulting level, or 0 when
    // muted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices->setVolumeLimit(std::nullopt, hdmiUID);
        devices->setVolumeLimit(std::nullopt, speakersUID);
        runUntilIdle();
        mixer->softwareVolumes.set({});
        if (c.before)
            mixer->setSoftwareVolume(*c.before, c.uid);
        devices->setVolumeLimit(c.limit, c.uid);
        runUntilIdle();
        EXPECT_EQ(mixer->softwareVolume(c.uid), c.after);
        if (c.after && c.uid == std::string(hdmiUID)) {
            ASSERT_NE(mixer->remainder(), nullptr);
            EXPECT_EQ(mixer->remainder()->dsp().target.load(), c.after->muted ? 0.0f : c.after->volume);
        }
    }

    // With a ceiling of 0.6, asking for 0.8 gives 0.6. Stepping by 0.05 from 0.6 returns 0.65
    // while the effective level stays 0.6.
    devices->setVolumeLimit(0.6f, hdmiUID);
    runUntilIdle();
    mixer->setSoftwareVolume({0.8f, false}, hdmiUID);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.6f, false}));
    auto stepped = mixer->adjustDefaultSoftwareVolume(0.05f);
    ASSERT_TRUE(stepped);
    EXPECT_FLOAT_EQ(stepped->volume, 0.65f) << "the value before the ceiling";
    EXPECT_FALSE(stepped->muted);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.6f, false}));

    // Non-finite values never reach the table or a tap.
    mixer->setSoftwareVolume({std::numeric_limits<float>::quiet_NaN(), false}, hdmiUID);
    // A NaN volume is ignored and an infinite step returns nothing; the table and the remainder
    // keep 0.6.
    EXPECT_EQ(mixer->adjustDefaultSoftwareVolume(std::numeric_limits<float>::infinity()), std::nullopt);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.6f, false}));
    EXPECT_EQ(mixer->remainder()->dsp().target.load(), 0.6f);

    // Stepping clamps to 0...1, unmutes, and only on a software-volume default.
    mixer->setSoftwareVolume({0.02f, true}, hdmiUID);
    // 0.02 - 0.05 = -0.03 clamps to 0, and the result is unmuted though the entry was muted.
    EXPECT_EQ(mixer->adjustDefaultSoftwareVolume(-0.05f), (SoftwareVolume {0.0f, false}));
    // With the speakers as default there is no software volume to step, so nothing is returned.
    makeDefault(speakers);
    EXPECT_EQ(mixer->adjustDefaultSoftwareVolume(0.05f), std::nullopt);
}

TEST_F(MixerTapsTest, AppTapsFollowTheirOutputAndStartFromTheGainTheyReplace)
{
    auto musicPID = launchPlaying("com.apple.Music", 1000, 0.5f);
    start();
    auto music = app("com.apple.Music");
    // With the equaliser on, even an output with hardware volume gets a remainder, whose target is
    // the -6 dB preamp and which carries ten bands.
    equalizer->preamp = -6.0; // active on every output once switched on
    equalizer->isEnabled = true;
    ASSERT_NE(mixer->remainder(), nullptr) << "the equaliser needs the remainder";
    EXPECT_NEAR(mixer->remainder()->dsp().target.load(), minus6dB, 1e-5);
    EXPECT_EQ(mixer->remainder()->dsp().bandCount(), 10);

    // The app tap's target is 0.2 × 0.5012 ≈ 0.100; it starts at unity and ramps, carries the ten
    // bands too, and the remainder leaves the app's process out.
    mixer->setVolume(0.2f, music);
    const AudioTap* first = tap(music.id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dsp().current(), 1.0f) << "a first tap starts at unity";
    EXPECT_NEAR(first->dsp().target.load(), 0.2f * minus6dB, 1e-6);
    EXPECT_EQ(first->dsp().bandCount(), 10);
    auto remainderSource = mixer->remainder()->source();
    EXPECT_EQ(remainderSource.objects, (std::vector<AudioObjectID> {processOf(musicPID), audio().ownProcessObject()}));

    // Moved to another device: a new tap there, starting where the old one was.
    render().runCycles(40);
    // After 40 render cycles the ramp is within 0.01 of its target. The tap made on the headphones
    // starts from that reached gain, not from unity, and the remainder is kept as it was.
    float reached = first->dsp().current();
    ASSERT_NEAR(reached, 0.2f * minus6dB, 0.01f);
    const AudioTap* remainder = mixer->remainder();
    mixer->setOutput(headphonesUID, music);
    const AudioTap* moved = tap(music.id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->outputUID(), headphonesUID);
    EXPECT_EQ(moved->dsp().current(), reached);
    EXPECT_EQ(mixer->remainder(), remainder);
    EXPECT_EQ(mixer->remainder()->source(), remainderSource);

    // Its device unplugged: back on the default output, the choice kept.
    audio().unplug(headphones);
    // With the headphones gone the tap falls back to the default output while the stored choice
    // stays.
    runUntilIdle();
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_EQ(tap(music.id)->outputUID(), speakersUID);
    EXPECT_EQ(mixer->settingsFor(music).outputUID, headphonesUID);

    // Back at default the tap stays, at unity, until the app leaves the list.
    mixer->reset(music);
    // After reset the tap stays at unity times the preamp; it goes only once the app's process
    // ends.
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_NEAR(tap(music.id)->dsp().target.load(), minus6dB, 1e-6);
    mac->workspace().terminate(musicPID);
    runUntilIdle();
    EXPECT_TRUE(mixer->taps().empty());

    // The equaliser off on an output with hardware volume: no remainder.
    equalizer->isEnabled = false;
    // Turning the equaliser off drops the remainder at once; after idle the render side holds no
    // tap or aggregate.
    EXPECT_EQ(mixer->remainder(), nullptr);
    runUntilIdle();
    EXPECT_EQ(render().tapCount(), 0u);
    EXPECT_EQ(render().aggregateCount(), 0u);
}

TEST_F(MixerTapsTest, TapFailuresBecomeOneLoggedErrorText)
{
    // Three apps; the first one listed supplies the expected error text.
    launchPlaying("com.apple.Music", 1000);
    launchPlaying("com.spotify.client", 300);
    launchPlaying("com.apple.podcasts", 500);
    auto denied
        = "Irvo'nun uygulama seslerine erişim izni yok. Sistem Ayarları › Gizlilik ve Güvenlik › Ses Kaydı bölümünden izin verin.";

    struct Case {
        const char* name;
        std::optional<sim::AudioFault> fault;
        bool captureDenied;
        std::string expected; // of Music, the first listed app
    };
    const std::vector<Case> cases {
        {"capture refused", std::nullopt, true, denied},
        {"!hog", sim::AudioFault::step(Operation::startDevice, status::permissions), false, denied},
        {"the tap", sim::AudioFault::step(Operation::createProcessTap, -50), false,
         "Music: Tap oluşturulamadı (OSStatus -50)"},
        {"the aggregate", sim::AudioFault::step(Operation::createAggregateDevice, -10), false,
         "Music: Birleşik aygıt oluşturulamadı (OSStatus -10)"},
        {"the IOProc", sim::AudioFault::step(Operation::createIOProc, -1), false,
         "Music: IOProc oluşturulamadı (OSStatus -1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        std::optional<int> fault;
        if (c.fault)
            fault = audio().injectFault(*c.fault);
        // 1 refuses capture and 0 grants it, chosen from captureDenied.
        mac->privacy().setAudioCaptureResult(c.captureDenied ? 1 : 0);
        int before = logLines("Hata: ");

        // Every listed app asks for a tap and all three fail, yet one error line is logged.
        for (const auto& a : mixer->apps.peek())
            mixer->setVolume(0.5f, a);
        runUntilIdle();
        EXPECT_TRUE(mixer->taps().empty());
        EXPECT_EQ(mixer->lastError.peek(), c.expected);
        EXPECT_EQ(logLines("Hata: "), before + 1) << "three failing taps, one line";
        // The denied text is expected in two cases, so by the second the log holds it twice; every
        // other text is expected in one case only.
        EXPECT_EQ(logLines("Hata: " + c.expected), c.expected == denied ? (before > 0 ? 2 : 1) : 1);

        // The same error again is not logged again; success clears it.
        mixer->setVolume(0.4f, app("com.spotify.client"));
        // Another failing request with the same error adds no log line.
        runUntilIdle();
        EXPECT_EQ(mixer->lastError.peek(), c.expected);
        EXPECT_EQ(logLines("Hata: "), before + 1);
        if (fault)
            audio().clearFault(*fault);
        mac->privacy().setAudioCaptureResult(0);
        // With the fault cleared and capture granted, a new request clears the error. All three
        // apps, each with a stored volume off default, then get taps.
        mixer->setVolume(0.3f, app("com.apple.Music"));
        EXPECT_EQ(mixer->lastError.peek(), std::nullopt);
        EXPECT_EQ(mixer->taps().size(), 3u);

        // Stopping and removing the stored settings gives the next case fresh apps at default.
        stop();
        defaults().remove(Mixer::appAudioSettingsKey);
        runUntilIdle();
    }
}

TEST_F(MixerTapsTest, WithoutItsOwnProcessTheRemainderReportsIt)
{
    makeDefault(hdmi);
    start();
    audio().failProcessLookup();
    // Without the mixer's own process object no remainder is made, and lastError says why.
    mixer->setSoftwareVolume({0.5f, false}, hdmiUID);
    EXPECT_EQ(mixer->remainder(), nullptr);
    EXPECT_EQ(mixer->lastError.peek(), "Sistem geneli ses işleme başlatılamadı (Irvo süreci bulunamadı).");
}

// A tap that fails after its aggregate device was made changes the device
// list, which reloads the store, which calls the routing callback. Were that
// to retry the tap, the cycle would never end: make, fail, destroy, two
// device-list changes, reconcile, make again… and `runUntilIdle` below would
// not return.
TEST_F(MixerTapsTest, AFailedTapIsNotRetriedUntilSomethingRelevantChanges)
{
    launchPlaying("com.apple.Music", 1000);
    SupportLog::setVerbose(true);
    start();
    int deviceListChanges = 0;
    // Counts changes to the system object's device list.
    PropertyListener counter(
        platform().audio, platform::hal::systemObject, propertyAddress(sel::devices), [&] { ++deviceListChanges; });

    // Routing reloads come in bursts: one reconciliation for the lot.
    int reconciliations = logLines("Uygulama sesleri: ");
    // Two devices plugged in one burst produce a single reconciliation log line.
    audio().plug(sim::DeviceSpec::speakers("USBInterface", "USB Arayüzü", platform::hal::transport::usb));
    audio().plug(sim::DeviceSpec::speakers("Dock", "Dock Hoparlörü", platform::hal::transport::usb));
    runUntilIdle();
    EXPECT_EQ(logLines("Uygulama sesleri: "), reconciliations + 1);
    deviceListChanges = 0;

    // Every tap attempt now fails at IOProc creation, after its aggregate device was made.
    auto fault = audio().injectFault(sim::AudioFault::step(Operation::createIOProc, -1));

    auto music = app("com.apple.Music");
    mixer->setVolume(0.5f, music);
    runUntilIdle();
    // The device-list echo of the failure does not retry the tap, so exactly one aggregate was
    // made and destroyed.
    EXPECT_EQ(deviceListChanges, 2) << "one aggregate made and destroyed";
    EXPECT_EQ(mixer->lastError.peek(), "Music: IOProc oluşturulamadı (OSStatus -1)");
    EXPECT_EQ(logLines("Hata: Music: IOProc"), 1);

    // A change that matters tries once more.
    mixer->setVolume(0.4f, music);
    runUntilIdle();
    // A new volume counts as a relevant change: one more attempt, two more device-list changes.
    EXPECT_EQ(deviceListChanges, 4);

    // The echo of our own devices changes nothing; a device of the user's does.
    audio().clearFault(fault);
    // Four seconds of polling after the fault clears find the same apps, so no retry happens.
    advance(4); // polling finds the same apps: nothing to retry
    EXPECT_EQ(tap(music.id), nullptr);
    audio().unplug("Dock");
    runUntilIdle();
    ASSERT_NE(tap(music.id), nullptr) << "a new device list lets it try again";
    EXPECT_EQ(mixer->lastError.peek(), std::nullopt);
}

TEST_F(MixerTapsTest, ShutdownLeavesNothingBehind)
{
    launchPlaying("com.apple.Music", 1000);
    makeDefault(hdmi);
    start();
    mixer->setVolume(0.5f, app("com.apple.Music"));
    mixer->setSoftwareVolume({0.5f, false}, hdmiUID);
    // One app tap plus one remainder for HDMI's software volume.
    ASSERT_EQ(render().tapCount(), 2u);

    mixer->shutdown();
    EXPECT_TRUE(mixer->taps().empty());
    EXPECT_EQ(mixer->remainder(), nullptr);
    // After shutdown a routing change builds no tap, aggregate or IOProc.
    audio().plug(sim::DeviceSpec::speakers("USBInterface", "USB Arayüzü", platform::hal::transport::usb));
    runUntilIdle();
    EXPECT_EQ(render().tapCount(), 0u) << "a routing change after the shutdown builds nothing";
    EXPECT_EQ(render().aggregateCount(), 0u);
    EXPECT_EQ(render().ioProcCount(), 0u);
}

} // namespace
