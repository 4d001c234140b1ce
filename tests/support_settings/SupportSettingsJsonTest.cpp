/*
 * Checks the JSON tree that SupportSettings::json builds: a golden snapshot of one prepared state,
 * and which screens, sections and rows appear as device, permission, display, updater and mixer
 * state change. The fixture rebuilds the tree from live state on every read, so changes made
 * between reads show at once. Helpers pull one screen's section titles or row keys for compact
 * comparisons, and several checks confirm that apply treats a row missing from the tree as
 * unknown.
 */
#include "support_settings/SettingsFixture.h"

#include "app/Permissions.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "displays/DisplayController.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimPrivacy.h"
#include "sim/SimScreens.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace irvo::test {

class SupportSettingsJsonTest : public SettingsFixture {
protected:
    base::Json sectionTitles(const std::string& id) const
    {
        // Sections without a title contribute an empty string, so untitled sections still count
        // and keep their place.
        base::Json titles = base::Json::array();
        const base::Json tree = screen(id);
        for (const auto& section : tree["sections"])
            titles.push_back(section.value("title", ""));
        return titles;
    }
    std::vector<std::string> keys(const std::string& id) const
    {
        std::vector<std::string> keys;
        // Keyless rows such as notices appear as "-" followed by their title, so a notice is told
        // apart from a settable row.
        const base::Json tree = screen(id);
        for (const auto& section : tree["sections"])
            for (const auto& row : section["rows"])
                keys.push_back(row.value("key", "-" + row["title"].get<std::string>()));
        return keys;
    }
};

// The whole tree of one state, exactly: member order and presence, number
// kinds (1.0 is not 1), options as pairs, colours. IRVO_UPDATE_GOLDEN=1
// rewrites the file from the current tree.
TEST_F(SupportSettingsJsonTest, TheTreeOfAFixtureStateMatchesItsGoldenFile)
{
    // The state set here is what the golden file records: a changed and muted app, a volume limit,
    // an equalizer gain, a stored boost and crash policy, smooth scrolling, a remapped button and
    // accessibility trust.
    Mixer& mixer = delegate().mixer();
    for (const AudioApp& app : mixer.apps.get())
        if (app.id == "com.spotify.client") {
            mixer.setVolume(0.8f, app);
            mixer.toggleMute(app);
        }
    delegate().devices().setVolumeLimit(0.7f, "BuiltInSpeakerDevice");
    delegate().equalizer().setGain(3, 1);
    mac->platform().defaults.set("maxBoost", 2.0);
    mac->platform().defaults.set("crashReportPolicy", "never");
    ASSERT_TRUE(schema->apply("pointer.smoothScrolling", true));
    ASSERT_TRUE(schema->apply("pointer.button.3", "back"));
    mac->privacy().setTrusted(true);
    delegate().permissions().refresh();
    mac->runUntilIdle();

    // Dumped with one-space indentation; building and dumping a second time must give the same
    // text, so member order and number formatting are deterministic.
    const std::string tree = schema->json().dump(1);
    EXPECT_EQ(schema->json().dump(1), tree);
    const std::string path = IRVO_GOLDEN_DIR "/schema.golden.json";
    // With the variable set to any value, the file is rewritten from this tree and the test is
    // skipped rather than compared.
    if (std::getenv("IRVO_UPDATE_GOLDEN")) {
        std::ofstream(path) << tree << "\n";
        GTEST_SKIP() << "rewrote " << path;
    }
    std::stringstream golden;
    golden << std::ifstream(path).rdbuf();
    // The file ends with a newline that the dump lacks, so one is appended before comparing.
    EXPECT_EQ(tree + "\n", golden.str());
}

TEST_F(SupportSettingsJsonTest, DeviceScreensHaveTheirSectionsOnlyWithACurrentDevice)
{
    // With the built-in speakers current, the output screen has four sections, one of them
    // untitled.
    EXPECT_EQ(
        sectionTitles("output"), base::Json::array({"Çıkış Aygıtı", "MacBook Pro Speakers", "", "Otomatik Geçiş"}));
    EXPECT_EQ(sectionTitles("input"), base::Json::array({"Giriş Aygıtı", "MacBook Pro Microphone", "Otomatik Geçiş"}));

    // Unplugging every output leaves no current device, which drops the device's own sections.
    for (const AudioDevice& device : delegate().devices().outputDevices.get())
        mac->audio().unplug(device.uid);
    mac->runUntilIdle();
    EXPECT_EQ(sectionTitles("output"), base::Json::array({"Çıkış Aygıtı", "Otomatik Geçiş"}));
    // No device is selected, so the picker's value is an empty string.
    EXPECT_EQ(row("output.device")["value"], "");
    for (const char* key : {"output.volume", "output.muted", "output.limit", "output.limitValue"}) {
        SCOPED_TRACE(key);
        // The per-device rows are gone from the tree, so apply reports them unknown rather than
        // disabled.
        EXPECT_EQ(schema->apply(key, true), std::unexpected(SupportSettings::ApplyError::unknown));
    }
    // Automatic switching does not depend on a device and still applies.
    EXPECT_TRUE(schema->apply("output.rules", true));
}

TEST_F(SupportSettingsJsonTest, RowsFollowTheStateTheyDependOn)
{
    // The limit's level only while there is a limit.
    EXPECT_TRUE(row("output.limitValue").is_null());
    // The number 1 counts as on for a toggle.
    ASSERT_TRUE(schema->apply("output.limit", 1));
    EXPECT_EQ(row("output.limitValue")["value"], 0.8);
    EXPECT_EQ(row("output.limitValue")["min"], 0.05);

    // Scroll speed and smoothness only with smooth scrolling, pointer speed
    // only without acceleration.
    EXPECT_TRUE(row("pointer.scrollSpeed").is_null());
    EXPECT_TRUE(row("pointer.pointerSpeed").is_null());
    ASSERT_TRUE(schema->apply("pointer.smoothScrolling", true));
    ASSERT_TRUE(schema->apply("pointer.disableAcceleration", true));
    EXPECT_EQ(row("pointer.scrollSpeed")["value"], 1.0);
    EXPECT_EQ(row("pointer.scrollSmoothness")["value"], 0.5);
    EXPECT_EQ(row("pointer.pointerSpeed")["max"], 3.0);

    // The automatic-update switch only with the update framework.
    EXPECT_EQ(keys("general").size(), 9u);
    delegate().updater().controller = std::make_shared<FakeUpdateController>();
    EXPECT_EQ(keys("general")[7], "general.autoUpdate");
    EXPECT_EQ(row("general.autoUpdate")["value"], true);

    // The window rows are free once both permissions are granted.
    EXPECT_TRUE(row("windows.dock")["disabled"]);
    mac->privacy().setTrusted(true);
    mac->privacy().setScreenCapture(true);
    delegate().permissions().refresh();
    mac->runUntilIdle();
    EXPECT_FALSE(row("windows.dock").contains("disabled"));
    EXPECT_FALSE(screen("windows")["sections"][0].contains("footer"));

    // No external display: a notice instead of the brightness rows.
    for (const ExternalDisplay& display : delegate().displays().displays.get())
        mac->screens().remove(display.id);
    // After removing every external display, a notice row replaces the brightness rows, while the
    // keys toggle stays settable.
    mac->runUntilIdle();
    EXPECT_EQ(keys("displays"), (std::vector<std::string> {"-Harici ekran bağlı değil", "displays.keys"}));
    EXPECT_TRUE(schema->apply("displays.keys", true));
}

TEST_F(SupportSettingsJsonTest, MixerRowsOnlyForAppsWhoseIdsFitInAKey)
{
    Mixer& mixer = delegate().mixer();
    // Builds an app whose name is derived from its id, for checking row titles.
    auto listed = [](std::string id) {
        AudioApp app;
        app.id = id;
        app.name = "App " + id;
        return app;
    };
    // Ids with a space or a slash and the 101-character id get no rows; the 100-character id and
    // one with colon, underscore and hyphen each get a volume and a muted row, in list order.
    mixer.apps.set(
        {listed("pid.4242"), listed("has space"), listed("a/b"), listed(std::string(101, 'x')),
         listed(std::string(100, 'y')), listed("com.example:x_y-1")});
    EXPECT_EQ(
        keys("mixer"),
        (std::vector<std::string> {
            "mixer.pid.4242.volume", "mixer.pid.4242.muted", "mixer." + std::string(100, 'y') + ".volume",
            "mixer." + std::string(100, 'y') + ".muted", "mixer.com.example:x_y-1.volume",
            "mixer.com.example:x_y-1.muted"}));
    // The muted row's title joins the app name and the muted label.
    EXPECT_EQ(row("mixer.pid.4242.muted")["title"], "App pid.4242 · Sessiz");

    // With no apps, a single notice row takes their place and the old keys become unknown to
    // apply.
    mixer.apps.set({});
    EXPECT_EQ(keys("mixer"), (std::vector<std::string> {"-Şu anda ses çalan bir uygulama yok"}));
    EXPECT_EQ(schema->apply("mixer.pid.4242.volume", 0.5), std::unexpected(SupportSettings::ApplyError::unknown));
}

TEST_F(SupportSettingsJsonTest, TheShortcutScreenListsTwentyShortcutsWithoutTheBackwardSwitcher)
{
    const auto shortcutKeys = keys("shortcuts");
    // 22 rows: the indicator toggle first, the media keys toggle last and twenty shortcuts
    // between; the window switcher at 7 is followed directly by microphone mute.
    ASSERT_EQ(shortcutKeys.size(), 22u);
    EXPECT_EQ(shortcutKeys.front(), "keyboard.indicator");
    EXPECT_EQ(shortcutKeys[7], "shortcut.switchWindows");
    EXPECT_EQ(shortcutKeys[8], "shortcut.microphoneMute");
    EXPECT_EQ(shortcutKeys.back(), "keyboard.mediaKeys");
}

TEST_F(SupportSettingsJsonTest, AStoredBoostBetweenTheOptionsShowsAsItIs)
{
    // A stored boost that matches no option is shown as its own decimal text.
    mac->platform().defaults.set("maxBoost", 1.25);
    EXPECT_EQ(row("general.maxBoost")["value"], "1.25");
    // A stored value that is not a number shows as "1.5", and the mixer sliders' maximum follows
    // that same 1.5.
    mac->platform().defaults.set("maxBoost", "loud");
    EXPECT_EQ(row("general.maxBoost")["value"], "1.5");
    EXPECT_EQ(row("mixer.com.apple.Music.volume")["max"], 1.5);
}

} // namespace irvo::test
