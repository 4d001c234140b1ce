/*
 * Tests the Mixer model without a page. It covers how per-app settings and per-device software
 * volumes are normalised, stored as JSON data and loaded, and how apps are listed and ordered. It
 * also covers how polling speeds up while the panel or page is open, and how the frontmost app's
 * volume is stepped. Tests launch apps in the simulated workspace, start the mixer, act through
 * its methods, and read back settings, stored text, log lines or taps.
 */
#include "MixerFixture.h"
#include "base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace irvo;

namespace {

class MixerTest : public test::MixerFixture {
protected:
    // An application with a name of our choosing, playing.
    int32_t launchNamed(const std::string& bundleID, const std::string& name, bool playing)
    {
        sim::SimWorkspace::ProcessSpec params;
        params.bundleIdentifier = bundleID;
        params.name = name;
        params.bundlePath = "/Applications/" + name + ".app";
        auto pid = mac->workspace().launch(params);
        audio().setRunningOutput(pid, playing);
        return pid;
    }
    // Bundle ids of the mixer's app list in its display order.
    std::vector<std::string> listedIDs()
    {
        std::vector<std::string> ids;
        for (const auto& a : mixer->apps.peek())
            ids.push_back(a.id);
        return ids;
    }
};

TEST_F(MixerTest, SettingsOperationsKeepOnlyEntriesThatAreNotAtDefault)
{
    launchPlaying("com.apple.Music");
    start();
    auto music = app("com.apple.Music");
    // Returns the app's entry, or nothing when the table holds none, which is how a setting at
    // default shows.
    auto entry = [&]() -> std::optional<AppAudioSettings> {
        const auto& table = mixer->settings.peek();
        auto it = table.find(music.id);
        return it == table.end() ? std::nullopt : std::optional(it->second);
    };

    // 0.99 is 0.01 from unity and is kept; 0.997 is 0.003 away and removes the entry.
    mixer->setVolume(0.99f, music);
    EXPECT_EQ(entry(), (AppAudioSettings {0.99f, false, std::nullopt}));
    mixer->setVolume(0.997f, music);
    EXPECT_EQ(entry(), std::nullopt) << "within 0.005 of unity is the default";

    mixer->toggleMute(music);
    // Volume 0 after muting keeps the mute.
    mixer->setVolume(0, music);
    EXPECT_EQ(entry(), (AppAudioSettings {0, true, std::nullopt})) << "0 keeps the mute";
    mixer->setVolume(0.2f, music);
    EXPECT_EQ(entry(), (AppAudioSettings {0.2f, false, std::nullopt})) << "a positive volume unmutes";

    // Kept within the range of the controls: 0 to the highest app volume.
    mixer->setVolume(-0.5f, music);
    // -0.5 clamps to 0 and 2.5 to the default highest app volume of 1.5; the mute was already
    // cleared by the 0.2 step.
    EXPECT_EQ(entry(), (AppAudioSettings {0, false, std::nullopt}));
    mixer->setVolume(2.5f, music);
    EXPECT_EQ(entry()->volume, 1.5f);

    // A non-finite volume never reaches the table, a tap or the stored JSON.
    auto before = stored(Mixer::appAudioSettingsKey);
    // Each non-finite volume is ignored: the entry keeps 1.5, the stored JSON stays unchanged and
    // the tap's target is still 1.5.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        mixer->setVolume(bad, music);
        EXPECT_EQ(entry()->volume, 1.5f);
    }
    EXPECT_EQ(stored(Mixer::appAudioSettingsKey), before);
    ASSERT_NE(tap(music.id), nullptr);
    EXPECT_EQ(tap(music.id)->dsp().target.load(), 1.5f);

    // setOutput keeps volume and mute; reset removes the whole entry.
    mixer->setOutput(headphonesUID, music);
    EXPECT_EQ(entry(), (AppAudioSettings {1.5f, false, headphonesUID}));
    mixer->reset(music);
    EXPECT_EQ(entry(), std::nullopt);

    mixer->toggleMute(music);
    mixer->toggleMute(music);
    EXPECT_EQ(entry(), std::nullopt) << "muting twice comes back to the default";
    // With no entries left the stored table is the empty object.
    EXPECT_EQ(stored(Mixer::appAudioSettingsKey), "{}");
}

TEST_F(MixerTest, TablesAreStoredAsJsonDataInTheirExactShape)
{
    launchPlaying("com.apple.Music");
    launchPlaying("com.spotify.client");
    start();
    mixer->setVolume(0.7f, app("com.apple.Music"));
    mixer->toggleMute(app("com.spotify.client"));
    mixer->setOutput(headphonesUID, app("com.spotify.client"));
    // Software volumes are kept for an unknown UID and at 1.0, unlike app settings at default.
    mixer->setSoftwareVolume({0.3f, true}, hdmiUID);
    mixer->setSoftwareVolume({1.0f, false}, "Elsewhere");

    // Keys appear in sorted order, outputUID only when set, and 1.0 is written as 1.
    EXPECT_EQ(
        stored(Mixer::appAudioSettingsKey),
        R"({"com.apple.Music":{"volume":0.7,"muted":false},"com.spotify.client":{"volume":1,"muted":true,"outputUID":"BuiltInHeadphoneOutputDevice"}})");
    EXPECT_EQ(
        stored(Mixer::softwareVolumesKey),
        R"({"Elsewhere":{"volume":1,"muted":false},"HDMIDisplay":{"volume":0.3,"muted":true}})")
        << "software volumes stay even at 1.0";
    EXPECT_TRUE(defaults().data(Mixer::appAudioSettingsKey)) << "a data value, not a string";

    // A new mixer reads them back.
    stop();
    // A new mixer reads both tables back unchanged.
    start();
    EXPECT_EQ(mixer->settingsFor(app("com.apple.Music")), (AppAudioSettings {0.7f, false, std::nullopt}));
    EXPECT_EQ(mixer->settingsFor(app("com.spotify.client")), (AppAudioSettings {1.0f, true, headphonesUID}));
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.3f, true}));
}

// A stored table is the user's: an entry or a member that does not decode is
// left out alone, volumes come back within their ranges, and loading writes nothing.
TEST_F(MixerTest, StoredTablesKeepEveryEntryThatDecodesAndStayStored)
{
    using Apps = mixerSettings::AppTable;
    using Devices = mixerSettings::SoftwareTable;
    struct Case {
        const char* name;
        const char* key;
        std::string text;
        Apps apps = {};
        Devices devices = {};
    };
    // A missing or wrongly typed member takes its default (muted false, volume 1.0, no output),
    // and an entry that is no object is dropped. A top level that is no object or does not parse
    // gives an empty table. App volumes clamp to 0...1.5 and software volumes to 0...1.
    const std::vector<Case> cases {
        {"a member without muted",
         Mixer::appAudioSettingsKey,
         R"({"a":{"volume":0.5,"muted":true},"b":{"volume":0.5}})",
         {{"a", {0.5f, true, std::nullopt}}, {"b", {0.5f, false, std::nullopt}}}},
        {"a member without volume",
         Mixer::appAudioSettingsKey,
         R"({"a":{"muted":true}})",
         {{"a", {1.0f, true, std::nullopt}}}},
        {"muted as a number",
         Mixer::appAudioSettingsKey,
         R"({"a":{"volume":0.5,"muted":0}})",
         {{"a", {0.5f, false, std::nullopt}}}},
        {"outputUID as a number",
         Mixer::appAudioSettingsKey,
         R"({"a":{"volume":0.5,"muted":true,"outputUID":7}})",
         {{"a", {0.5f, true, std::nullopt}}}},
        {"an entry that is no object",
         Mixer::appAudioSettingsKey,
         R"({"a":7,"b":{"volume":0.2,"muted":false}})",
         {{"b", {0.2f, false, std::nullopt}}}},
        {"volumes beyond the range",
         Mixer::appAudioSettingsKey,
         R"({"a":{"volume":1e300,"muted":false},"b":{"volume":-1,"muted":true},"c":{"volume":3.4028235e38,"muted":false}})",
         {{"a", {1.5f, false, std::nullopt}}, {"b", {0, true, std::nullopt}}, {"c", {1.5f, false, std::nullopt}}}},
        {"not an object", Mixer::appAudioSettingsKey, R"([1,2])"},
        {"malformed", Mixer::appAudioSettingsKey, R"({"a":)"},
        {"a software volume without muted",
         Mixer::softwareVolumesKey,
         R"({"x":{"volume":0.5}})",
         {},
         {{"x", {0.5f, false}}}},
        {"a software volume as text",
         Mixer::softwareVolumesKey,
         R"({"x":{"volume":"0.5","muted":true},"y":{"volume":0.25,"muted":false}})",
         {},
         {{"x", {1.0f, true}}, {"y", {0.25f, false}}}},
        {"software volumes beyond the range",
         Mixer::softwareVolumesKey,
         R"({"x":{"volume":3,"muted":false},"y":{"volume":-1,"muted":true}})",
         {},
         {{"x", {1.0f, false}}, {"y", {0, true}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeText(c.key, c.text);
        start();
        EXPECT_EQ(mixer->settings.peek(), c.apps);
        EXPECT_EQ(mixer->softwareVolumes.peek(), c.devices);
        EXPECT_EQ(stored(c.key), c.text) << "loading never rewrites what is stored";
        stop();
        // Removing the key lets the next case start from its own text alone.
        defaults().remove(c.key);
    }

    // Members of other names are ignored.
    storeText(Mixer::appAudioSettingsKey, R"({"a":{"volume":0.5,"muted":true,"colour":"red"}})");
    start();
    EXPECT_EQ(mixer->settings.peek().at("a"), (AppAudioSettings {0.5f, true, std::nullopt}));
}

TEST_F(MixerTest, WhatLoadingLeftOutCostsNothingElseAtTheUsersNextChange)
{
    launchPlaying("com.apple.Music");
    storeText(Mixer::appAudioSettingsKey, R"({"com.example.a":{"volume":0.4,"muted":false},"com.example.b":[]})");
    // A ceiling lowers the software volume in memory; the table is not rewritten for it.
    const std::string software = R"({"HDMIDisplay":{"volume":0.8,"muted":false},"USB":7})";
    storeText(Mixer::softwareVolumesKey, software);
    // A 0.5 ceiling for HDMI stored before start, so loading caps the stored 0.8 to 0.5 in memory.
    defaults().set(DeviceStore::volumeLimitsKey, base::Dictionary {{hdmiUID, base::Value(0.5)}});
    start();
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {0.5f, false}));
    EXPECT_EQ(stored(Mixer::softwareVolumesKey), software);
    // The entry that is no object is logged once with its key and reason.
    EXPECT_EQ(logLines("Ayarın okunamayan kısmı atlandı (appAudioSettings): com.example.b: not an object"), 1);

    // The first user change writes each table from memory. The app table holds the new entry and
    // com.example.a but not com.example.b, and the software table holds only HDMI at 0.25, without
    // the USB entry.
    mixer->setVolume(0.3f, app("com.apple.Music"));
    mixer->setSoftwareVolume({0.25f, true}, hdmiUID);
    EXPECT_EQ(
        stored(Mixer::appAudioSettingsKey),
        R"({"com.apple.Music":{"volume":0.3,"muted":false},"com.example.a":{"volume":0.4,"muted":false}})");
    EXPECT_EQ(
        stored(Mixer::softwareVolumesKey),
        R"({"HDMIDisplay":{"volume":0.25,"muted":true}})");
}

// The largest float is written as a decimal just above it; a volume kept
// within its range never is, so the table always reads back.
TEST_F(MixerTest, ExtremeVolumesAreStoredWithinTheirRangesAndReadBack)
{
    launchPlaying("com.apple.Music");
    launchPlaying("com.spotify.client");
    defaults().set(Mixer::maxBoostKey, base::Value(1e300)); // beyond a float: the default 1.5
    start();
    EXPECT_EQ(mixer->highestAppVolume(), 1.5f);
    mixer->setVolume(0.4f, app("com.spotify.client"));
    // The largest float is clamped to 1.5 for the app and 1.0 for the software volume before
    // storing, so both read back after a restart.
    mixer->setVolume(std::numeric_limits<float>::max(), app("com.apple.Music"));
    mixer->setSoftwareVolume({std::numeric_limits<float>::max(), false}, hdmiUID);
    stop();
    start();
    EXPECT_EQ(mixer->settingsFor(app("com.apple.Music")).volume, 1.5f);
    EXPECT_EQ(mixer->settingsFor(app("com.spotify.client")).volume, 0.4f);
    EXPECT_EQ(mixer->softwareVolume(hdmiUID), (SoftwareVolume {1.0f, false}));

    // A new maxBoost of 2.0 applies without a restart, so a request of 3 is held at 2.0.
    defaults().set(Mixer::maxBoostKey, base::Value(2.0));
    mixer->setVolume(3, app("com.apple.Music"));
    EXPECT_EQ(mixer->settingsFor(app("com.apple.Music")).volume, 2.0f);
}

TEST_F(MixerTest, ListsAppsThatPlayedOrHaveSettingsPlayingFirstThenByName)
{
    auto music = launchNamed("com.apple.Music", "Music", true);
    launchNamed("com.example.app10", "App 10", true);
    launchNamed("com.example.app2", "App 2", true);
    launchNamed("com.example.quiet", "Quiet", false); // has an audio process, never played
    launchNamed("com.example.tuned", "Tuned", false);
    storeText(Mixer::appAudioSettingsKey, R"({"com.example.tuned":{"volume":0.4,"muted":false}})");
    start();
    // Quiet never played and has no settings, so it is not listed; Tuned is listed for its
    // settings. Playing apps come first by name, with numbers compared as numbers, so App 2
    // precedes App 10.
    EXPECT_EQ(
        listedIDs(),
        (std::vector<std::string> {"com.example.app2", "com.example.app10", "com.apple.Music", "com.example.tuned"}));

    // Stopping keeps an app listed, after the playing ones; names compare by number.
    audio().setRunningOutput(music, false);
    audio().setRunningOutput(mac->workspace().pid("com.example.app10").value(), false);
    audio().setRunningOutput(mac->workspace().pid("com.example.app2").value(), false);
    // With all stopped the order is by name alone, which here is the same order.
    mixer->refresh();
    EXPECT_EQ(
        listedIDs(),
        (std::vector<std::string> {"com.example.app2", "com.example.app10", "com.apple.Music", "com.example.tuned"}));
    // Once that app plays again it moves to the front.
    audio().setRunningOutput(music, true);
    mixer->refresh();
    EXPECT_EQ(
        listedIDs(),
        (std::vector<std::string> {"com.apple.Music", "com.example.app2", "com.example.app10", "com.example.tuned"}));

    // An app leaves the list when its processes are gone.
    mac->workspace().terminate(music);
    runUntilIdle();
    EXPECT_EQ(listedIDs(), (std::vector<std::string> {"com.example.app2", "com.example.app10", "com.example.tuned"}));
    EXPECT_EQ(mixer->allApps().size(), 4u);
}

TEST_F(MixerTest, PollsEveryTwoSecondsAndEverySecondWhileThePanelOrPageIsOpen)
{
    auto& center = base::NotificationCenter::defaultCenter();
    auto pid = launchNamed("com.apple.Music", "Music", true);
    start();
    EXPECT_EQ(mixer->pollingInterval(), Mixer::slowPolling);

    // Only 'piro' changes here, which no listener reports: polling finds it.
    auto playing = [&] { return mixer->apps.peek().at(0).isPlaying; };
    // Slow polling runs every two seconds: after one second the change is not seen, after two it
    // is.
    audio().setRunningOutput(pid, false);
    advance(1);
    EXPECT_TRUE(playing());
    advance(1);
    EXPECT_FALSE(playing());

    // Opening the panel refreshes at once, then polls every second.
    audio().setRunningOutput(pid, true);
    // Posting the panel-open notification refreshes at once and switches to fast polling, so a
    // change shows after one second.
    center.post(Mixer::panelWillOpenNotification);
    EXPECT_TRUE(mixer->panelOpen());
    EXPECT_TRUE(playing());
    EXPECT_EQ(mixer->pollingInterval(), Mixer::fastPolling);
    audio().setRunningOutput(pid, false);
    advance(1);
    EXPECT_FALSE(playing());

    // The page coming on screen while the panel is open changes nothing;
    // closing the panel while the page stays keeps the fast pace.
    audio().setRunningOutput(pid, true);
    mixer->setPageVisible(true);
    EXPECT_FALSE(playing()) << "no refresh when the other flag is already set";
    center.post(Mixer::panelDidCloseNotification);
    EXPECT_FALSE(mixer->panelOpen());
    EXPECT_EQ(mixer->pollingInterval(), Mixer::fastPolling);
    // With the panel closed but the page visible, the next poll still comes after one second.
    advance(1);
    EXPECT_TRUE(playing());

    // Page hidden and panel closed: back to two-second polling.
    mixer->setPageVisible(false);
    EXPECT_EQ(mixer->pollingInterval(), Mixer::slowPolling);
    audio().setRunningOutput(pid, false);
    advance(1);
    EXPECT_TRUE(playing());
    advance(1);
    EXPECT_FALSE(playing());

    // Polling ends with the shutdown.
    mixer->shutdown();
    audio().setRunningOutput(pid, true);
    // After shutdown four seconds pass with no refresh.
    advance(4);
    EXPECT_FALSE(playing());
}

TEST_F(MixerTest, SteppingTheFrontmostAppRoundsSnapsAndCapsAtTheHighestBoost)
{
    auto pid = launchPlaying("com.apple.Music");
    launchPlaying("com.spotify.client");
    start();
    auto music = app("com.apple.Music");

    // Without a frontmost app there is nothing to step.
    EXPECT_EQ(mixer->adjustFrontmost(0.1f), std::nullopt) << "nothing is frontmost yet";
    mac->workspace().activate(pid);
    runUntilIdle();
    ASSERT_EQ(mixer->frontmostApp(), music);

    auto settings = [](float volume, bool muted = false) { return AppAudioSettings {volume, muted, std::nullopt}; };
    struct Case {
        const char* name;
        std::optional<double> maxBoost;
        AppAudioSettings before;
        float step;
        AppAudioSettings after;
    };
    // 1.45 + 0.1 = 1.55 is capped at 1.5 by default but kept with maxBoost 2.0, and 0.95 + 0.1 is
    // capped at 1.0. A muted app steps up from 0 to 0.05, unmuted. 0.96 + 0.05 = 1.01 snaps to 1.0
    // and 0.03 - 0.05 stops at 0. A NaN step still returns the app, unchanged.
    const std::vector<Case> cases {
        {"capped at 1.5 by default", std::nullopt, settings(1.45f), 0.1f, settings(1.5f)},
        {"maxBoost 1.0", 1.0, settings(0.95f), 0.1f, settings(1.0f)},
        {"maxBoost 2.0", 2.0, settings(1.45f), 0.1f, settings(1.55f)},
        {"a muted app starts from 0", std::nullopt, settings(0.8f, true), 0.05f, settings(0.05f)},
        {"1.01 snaps to unity", std::nullopt, settings(0.96f), 0.05f, settings(1.0f)},
        {"never below 0", std::nullopt, settings(0.03f), -0.05f, settings(0.0f)},
        {"a non-finite step changes nothing", std::nullopt, settings(0.4f), std::numeric_limits<float>::quiet_NaN(),
         settings(0.4f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.maxBoost)
            defaults().set(Mixer::maxBoostKey, base::Value(*c.maxBoost));
        else
            defaults().remove(Mixer::maxBoostKey);
        // Reset first so each case starts from default settings.
        mixer->reset(music);
        mixer->setVolume(c.before.volume, music);
        // Muting comes after setVolume, because a positive volume unmutes.
        if (c.before.muted)
            mixer->toggleMute(music);

        auto result = mixer->adjustFrontmost(c.step);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, music);
        EXPECT_EQ(result->second, c.after);
        EXPECT_EQ(mixer->settingsFor(music), c.after);
    }
    // Only the frontmost app changed; the other app still has default settings.
    EXPECT_EQ(mixer->settingsFor(app("com.spotify.client")), AppAudioSettings {});
}

} // namespace
