/*
 * Drives SupportSettings::apply through the fixture's set, which also runs the simulated Mac until
 * idle, and checks both the returned outcome and the live models and stored defaults that the
 * change should reach. Outcomes are compared as text built by describe, so a mismatch prints the
 * applied row's report or the error's description instead of an opaque value. Several tables run
 * their cases in order against one launched app, and later cases rely on state left by earlier
 * ones, such as the boost limit, smooth scrolling or granted permissions.
 */
#include "support_settings/SettingsFixture.h"

#include "app/Permissions.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "clipboard/ClipboardHistory.h"
#include "input/PointerPreferences.h"
#include "input/ShortcutCenter.h"
#include "maintenance/CrashReporter.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "sim/SimLoginItems.h"
#include "sim/SimPrivacy.h"
#include "windows/DockPreviews.h"
#include "windows/WindowSnapper.h"

#include <cmath>
#include <limits>

namespace irvo::test {

namespace {
    using Error = SupportSettings::ApplyError;
    using Outcome = std::expected<std::string, Error>;

    // Wraps the expected report text as a successful outcome, for building case tables.
    Outcome ok(std::string text) { return Outcome(std::move(text)); }
    // Wraps an error kind as a failed outcome, so expected failures compare through describe just
    // like real ones.
    Outcome failed(Error error) { return Outcome(std::unexpected(error)); }

    std::string describe(const Outcome& outcome)
    {
        // Both sides of each comparison pass through here, so an error kind is matched by its
        // description text and a success by its report; the two prefixes keep a success whose text
        // happens to equal an error description from matching it.
        return outcome ? "done: " + *outcome : "failed: " + SupportSettings::description(outcome.error());
    }
} // namespace

// Adds lookups into the simulated platform's defaults, the mixer's app list and the persisted
// pointer preferences.
class SupportSettingsApplyTest : public SettingsFixture {
protected:
    // The simulated platform's defaults store, where the app's settings are persisted.
    base::Defaults& defaults() { return mac->platform().defaults; }
    AudioApp app(const std::string& id)
    {
        // Looks the app up by id in the mixer's current list; a miss records a non-fatal failure
        // and returns a default AudioApp so the remaining checks still run.
        for (const AudioApp& app : delegate().mixer().apps.get())
            if (app.id == id)
                return app;
        ADD_FAILURE() << "no app " << id;
        return {};
    }
    PointerPreferences storedPointer()
    {
        // Reads the pointer preferences back as stored, decoding the JSON under
        // "pointerPreferences", so checks see what was persisted rather than the live object.
        auto json = base::parseJsonData(*defaults().data("pointerPreferences"));
        Salvage salvage("pointerPreferences");
        return decodePointerPreferences(*json, salvage);
    }
};

TEST_F(SupportSettingsApplyTest, ValuesAreCoercedByTheRowsControlAndReportedWithItsTitle)
{
    // The Music app's volume row key, built from its app id; key matching is exact, so the
    // lowercase variant further down is unknown.
    const std::string music = "mixer.com.apple.Music.volume";
    struct Case {
        std::string key;
        base::Json value;
        Outcome expected;
    };
    // The cases run in order on one state: the boost row is set to "2.0" before the Music volume
    // cases, which is why 1.7 is kept and 2.5 is held to 2.0 and reported as %200; "2.0" matches
    // an option's text while the number 2 does not.
    const Case cases[] = {
        // Toggles take booleans and the numbers 1 and 0, nothing else.
        {"finder.cut", false, ok("⌘X ile kes, ⌘V ile taşı: Kapalı")},
        {"finder.cut", 1, ok("⌘X ile kes, ⌘V ile taşı: Açık")},
        {"finder.cut", 0.0, ok("⌘X ile kes, ⌘V ile taşı: Kapalı")},
        {"finder.cut", "true", failed(Error::invalid)},
        {"finder.cut", 2, failed(Error::invalid)},
        {"finder.cut", nullptr, failed(Error::invalid)},
        {"finder.cut", base::Json::array({true}), failed(Error::invalid)},
        // Choices match an option's value exactly; numbers as their plain decimal text.
        {"clipboard.limit", 100, ok("Saklanacak öğe sayısı: 100")},
        {"clipboard.limit", "25", ok("Saklanacak öğe sayısı: 25")},
        {"clipboard.limit", 25.5, failed(Error::invalid)},
        {"clipboard.limit", " 50", failed(Error::invalid)},
        {"general.maxBoost", 2, failed(Error::invalid)},
        {"general.maxBoost", "2.0", ok("En yüksek ses düzeyi: %200")},
        {"general.maxBoost", true, failed(Error::invalid)},
        {"output.device", "NoSuchDevice", failed(Error::invalid)},
        {"eq.preset", "custom", failed(Error::invalid)}, // a preset is selected: no custom option
        // Sliders clamp into their range; percent rounds half away from zero.
        {"output.volume", 5, ok("Çıkış Düzeyi: %100")},
        {"output.volume", -3, ok("Çıkış Düzeyi: %0")},
        {"output.volume", true, ok("Çıkış Düzeyi: %100")},
        {music, 0.8, ok("Music: %80")},
        {music, 0.755, ok("Music: %76")},
        // maxBoost is 2.0 by now: 1.7 stays, 2.5 is held to 2.
        {music, 1.7, ok("Music: %170")},
        {music, 2.5, ok("Music: %200")},
        {music, "0.5", failed(Error::invalid)},
        {music, std::numeric_limits<double>::quiet_NaN(), failed(Error::invalid)},
        {music, std::numeric_limits<double>::infinity(), failed(Error::invalid)},
        // Keys are whole texts.
        {"nope.key", true, failed(Error::unknown)},
        {"mixer.com.apple.music.volume", 0.5, failed(Error::unknown)},
        {"finder.cut ", true, failed(Error::unknown)},
        {"pointer.scrollSpeed", 2, failed(Error::unknown)}, // only while smooth scrolling is on
    };
    // Each case applies its value and compares outcomes; a failed case is expected to leave its
    // setting as it was, which the checks after the loop rely on.
    for (const Case& c : cases) {
        // Names the key and value in any failure message, since the table holds many cases per
        // key.
        SCOPED_TRACE(c.key + " = " + c.value.dump());
        EXPECT_EQ(describe(set(c.key, c.value)), describe(c.expected));
    }

    // The last accepted output volume was true, coerced to the slider's top, so 1.0; the 5 and -3
    // before it were clamped to 1 and 0.
    EXPECT_EQ(delegate().devices().output.get().volume, 1.0f);
    // 2.5 was held to the stored boost limit of 2.0, and the rejected "0.5", NaN and infinity that
    // follow left it there.
    EXPECT_FLOAT_EQ(delegate().mixer().settingsFor(app("com.apple.Music")).volume, 2.0f);
    // "25" was the last accepted limit; 25.5 and " 50" failed without changing it.
    EXPECT_EQ(delegate().clipboard().limit(), 25);
    // The accepted choice "2.0" is persisted as the number 2.0, not as the option text.
    EXPECT_EQ(defaults().doubleValue("maxBoost"), 2.0);
}

TEST_F(SupportSettingsApplyTest, NumberRowsReportOneDecimalAndTheSpeedIsHeldToItsRange)
{
    // Scroll speed and smoothness rows exist only while smooth scrolling is on, so it is switched
    // on first.
    EXPECT_EQ(describe(set("pointer.smoothScrolling", true)), "done: Yumuşak kaydırma: Açık");
    // 10 lies above the speed's range and is held to its top, 3.0, which is both reported and
    // stored.
    EXPECT_EQ(describe(set("pointer.scrollSpeed", 10)), "done: Kaydırma hızı: 3.0");
    EXPECT_EQ(storedPointer().scrollSpeed, 3.0);
    // Number rows report their value with one decimal, and 0.25 is expected to show as 0.2.
    EXPECT_EQ(describe(set("pointer.scrollSmoothness", 0.25)), "done: Akıcılık: 0.2");
    // The tree shows the clamped value, not the requested 10.
    EXPECT_EQ(row("pointer.scrollSpeed")["value"], 3.0);
}

TEST_F(SupportSettingsApplyTest, ADisabledRowFailsBeforeItsValueIsLookedAt)
{
    // The window features need both permissions, which the fresh Mac lacks.
    for (const char* key : {"windows.switcher", "windows.thumbnails", "windows.dock"}) {
        SCOPED_TRACE(key);
        // A string would otherwise be rejected as invalid, so getting the disabled error proves
        // the value was never examined.
        EXPECT_EQ(describe(set(key, "not a boolean")), describe(failed(Error::disabled)));
    }
    // Snapping is not gated by those permissions, so it applies on the fresh Mac.
    EXPECT_EQ(describe(set("windows.snap", false)), "done: Kenara sürükleyerek yerleştir: Kapalı");

    // Turning clipboard history off makes its dependent rows disabled.
    ASSERT_TRUE(set("clipboard.enabled", false));
    EXPECT_EQ(describe(set("clipboard.shortcut", false)), describe(failed(Error::disabled)));
    EXPECT_EQ(describe(set("clipboard.limit", 7)), describe(failed(Error::disabled)));
    // The refused limit of 7 left the history at its default.
    EXPECT_EQ(delegate().clipboard().limit(), ClipboardHistory::defaultLimit);
    // The refused shortcut change left the history shortcut enabled.
    EXPECT_TRUE(delegate().shortcuts().isEnabled(Shortcut::clipboardHistory));
    // Switches history back on, returning the launched state.
    EXPECT_TRUE(set("clipboard.enabled", true));
}

TEST_F(SupportSettingsApplyTest, CrashReportsCannotBeSwitchedToSendWithoutAskingFromAfar)
{
    // Switching reports to never is allowed and is written under the reporter's policy key.
    EXPECT_EQ(describe(set("general.crashPolicy", "never")), "done: Çökme raporları: Gönderme");
    EXPECT_EQ(defaults().string(CrashReporter::policyKey), "never");

    // Moving to automatic sending is refused as disabled, and the stored policy stays never.
    EXPECT_EQ(describe(set("general.crashPolicy", "always")), describe(failed(Error::disabled)));
    EXPECT_EQ(defaults().string(CrashReporter::policyKey), "never");

    // Asking before sending is accepted from never and is stored as "ask".
    EXPECT_EQ(describe(set("general.crashPolicy", "ask")), "done: Çökme raporları: Göndermeden önce sor");
    EXPECT_EQ(defaults().string(CrashReporter::policyKey), "ask");
    // The row still offers every policy, as the Privacy page does.
    EXPECT_EQ(row("general.crashPolicy")["options"][1], base::Json::array({"always", "Otomatik gönder"}));
}

TEST_F(SupportSettingsApplyTest, ErrorTextsFollowTheInterfaceLanguage)
{
    // The error descriptions are fixed texts in the interface language, the same ones describe
    // puts after "failed: ".
    EXPECT_EQ(SupportSettings::description(Error::unknown), "Bu ayar bu Irvo sürümünde yok.");
    EXPECT_EQ(SupportSettings::description(Error::invalid), "Geçersiz değer.");
    EXPECT_EQ(
        SupportSettings::description(Error::disabled), "Bu ayar şu an değiştirilemiyor (izin eksik ya da kapalı).");
}

TEST_F(SupportSettingsApplyTest, CustomEqualizerGainsOfferCustomWhichChangesNothing)
{
    Equalizer& eq = delegate().equalizer();
    // Changing one band's gain leaves no preset selected, which is what makes the custom option
    // available.
    eq.setGain(4, 0);
    ASSERT_FALSE(eq.presetID.get());
    const auto gains = eq.gains.get();
    // Choosing custom is accepted but only reports: the gains stay as they were and the equalizer
    // is not switched on.
    EXPECT_EQ(describe(set("eq.preset", "custom")), "done: Hazır Ayar: Özel");
    EXPECT_EQ(eq.gains.get(), gains);
    EXPECT_FALSE(eq.isEnabled.get());

    // Options are [value, title] pairs; the sixth pair is used as a named preset.
    const base::Json options = row("eq.preset")["options"];
    const std::string rock = options[5][0];
    // The report uses the option's title, while the stored preset id is its value.
    EXPECT_EQ(describe(set("eq.preset", rock)), "done: Hazır Ayar: " + options[5][1].get<std::string>());
    EXPECT_EQ(eq.presetID.get(), rock);
    // Selecting a named preset also turns the equalizer on.
    EXPECT_TRUE(eq.isEnabled.get());
}

TEST_F(SupportSettingsApplyTest, SettingARowToItsCurrentValueLeavesTheStoreAlone)
{
    // Both pointer rows are already off on the fresh Mac, so these applies succeed without writing
    // anything.
    EXPECT_TRUE(set("pointer.smoothScrolling", false));
    EXPECT_TRUE(set("pointer.middleClick", false));
    // The store key is still absent, proving that equal values were not saved.
    EXPECT_FALSE(defaults().has("pointerPreferences"));

    const AudioApp music = app("com.apple.Music");
    // Applied twice with the same value; the second call must leave Music muted rather than flip
    // it back.
    EXPECT_TRUE(set("mixer.com.apple.Music.muted", true));
    EXPECT_TRUE(set("mixer.com.apple.Music.muted", true));
    EXPECT_TRUE(delegate().mixer().settingsFor(music).muted);
}

} // namespace irvo::test

namespace irvo::test {

// Each settable key changes what its page's control changes: the same stored
// key, or the same model state where the page keeps no key of its own.
TEST_F(SupportSettingsApplyTest, EverySettableKeyChangesWhatItsPageControlChanges)
{
    // A fake update controller makes the automatic-update row present; its check reads the
    // controller's automatic flag.
    auto controller = std::make_shared<FakeUpdateController>();
    delegate().updater().controller = controller;
    // Both privacy permissions are granted and refreshed so the window rows, disabled on a fresh
    // Mac, accept values.
    mac->privacy().setTrusted(true);
    mac->privacy().setScreenCapture(true);
    delegate().permissions().refresh();
    mac->runUntilIdle();

    DeviceStore& devices = delegate().devices();
    Mixer& mixer = delegate().mixer();
    // The value of the device picker's second option, a device other than the current default, so
    // switching to it is observable.
    const std::string otherOutput = row("output.device")["options"][1][0];
    // Yields no value when the key was never written, so a check like == false passes only if the
    // apply actually stored false.
    auto storedBool
        = [&](const char* key) { return defaults().has(key) ? defaults().boolValue(key) : std::optional<bool>(); };
    struct Case {
        std::string key;
        base::Json value;
        std::function<bool()> changed;
    };
    // Order matters: output.limit before its level, smooth scrolling before speed and smoothness,
    // disableAcceleration before pointer speed, since those rows exist only afterwards; the
    // clipboard shortcut and limit come before history is switched off, which would disable them.
    // The level 0.01 is expected held to 0.05 and the pointer speed 0.1 stored as 0.3.
    const std::vector<Case> cases = {
        {"mixer.com.apple.Music.volume", 0.5, [&] { return mixer.settingsFor(app("com.apple.Music")).volume == 0.5f; }},
        {"mixer.com.apple.Music.muted", true,
         [&] { return mixer.settingsFor(app("com.apple.Music")).muted && defaults().has(Mixer::appAudioSettingsKey); }},
        {"output.volume", 0.3, [&] { return devices.output.get().volume == 0.3f; }},
        {"output.muted", true, [&] { return devices.output.get().muted; }},
        {"output.limit", true, [&] { return devices.volumeLimit(devices.defaultOutputDevice()->uid) == 0.8f; }},
        {"output.limitValue", 0.01, [&] { return devices.volumeLimit(devices.defaultOutputDevice()->uid) == 0.05f; }},
        {"output.rules", true, [&] { return devices.rules.output.get().isEnabled && defaults().has("deviceRules"); }},
        {"output.device", otherOutput, [&] { return devices.defaultOutputDevice()->uid == otherOutput; }},
        {"input.micMuted", true, [&] { return devices.microphoneMuted.get(); }},
        {"input.volume", 0.4, [&] { return devices.input.get().volume == 0.4f; }},
        {"input.rules", true, [&] { return devices.rules.input.get().isEnabled; }},
        {"eq.enabled", true, [&] { return delegate().equalizer().isEnabled.get() && defaults().has("equalizer"); }},
        {"pointer.middleClick", true, [&] { return storedPointer().trackpadMiddleClick; }},
        {"pointer.smoothScrolling", true, [&] { return storedPointer().smoothScrolling; }},
        {"pointer.scrollSpeed", 2, [&] { return storedPointer().scrollSpeed == 2; }},
        {"pointer.scrollSmoothness", 0.75, [&] { return storedPointer().scrollSmoothness == 0.75; }},
        {"pointer.disableAcceleration", true, [&] { return storedPointer().disableAcceleration; }},
        {"pointer.pointerSpeed", 0.1, [&] { return storedPointer().pointerSpeed == 0.3; }},
        {"pointer.button.2", "middleClick",
         [&] { return storedPointer().buttons.at("2") == ButtonAction::middleClick; }},
        {"pointer.button.4", "nextSpace",
         [&] { return storedPointer().action(MouseButton::forward) == ButtonAction::nextSpace; }},
        {"pointer.trackpad.vertical", "classic",
         [&] { return row("pointer.trackpad.vertical")["value"] == "classic"; }},
        {"pointer.mouse.horizontal", "classic",
         [&] { return row("pointer.mouse.horizontal")["value"] == "classic" && defaults().has("scrollPreferences"); }},
        {"keyboard.indicator", false, [&] { return storedBool("keyboardIndicator") == false; }},
        {"shortcut.frontMute", false,
         [&] {
             // Stored as off and the front-mute hot key no longer registered.
             return storedBool("shortcut.frontMute") == false && !delegate().shortcuts().hasHotKey(Shortcut::frontMute);
         }},
        {"keyboard.mediaKeys", true, [&] { return storedBool("mediaKeysForSoftwareVolume") == true; }},
        {"display.2.brightness", 0.4,
         [&] { return defaults().has("externalDisplayBrightness") && row("display.2.brightness")["value"] == 0.4; }},
        {"displays.keys", true, [&] { return storedBool("brightnessKeysForExternalDisplays") == true; }},
        {"windows.switcher", false, [&] { return storedBool("shortcut.switchWindows") == false; }},
        {"windows.thumbnails", false, [&] { return storedBool("switcherThumbnails") == false; }},
        {"windows.dock", true,
         [&] { return storedBool("dockPreviews") == true && delegate().dockPreviews().isEnabled(); }},
        {"windows.snap", false,
         [&] { return storedBool("windowSnapping") == false && !delegate().snapper().isEnabled.peek(); }},
        {"windows.doubleClick", false,
         [&] {
             // Stored as off and the snapper's live flag off as well.
             return storedBool("doubleClickMaximize") == false && !delegate().snapper().doubleClickMaximize.peek();
         }},
        {"windows.closeQuits", false, [&] { return storedBool("quitOnLastWindowClose") == false; }},
        {"finder.cut", false, [&] { return storedBool("finderCutPaste") == false; }},
        {"finder.trash", false, [&] { return storedBool("finderDeleteToTrash") == false; }},
        {"finder.enter", false, [&] { return storedBool("finderEnterOpens") == false; }},
        {"clipboard.shortcut", false, [&] { return storedBool("shortcut.clipboardHistory") == false; }},
        {"clipboard.limit", 200, [&] { return defaults().integer("clipboardLimit") == 200; }},
        {"clipboard.enabled", false, [&] { return storedBool("clipboardHistory") == false; }},
        {"general.launchAtLogin", true,
         [&] { return mac->loginItems().mainAppStatus() == platform::LoginItems::Status::enabled; }},
        {"general.menuBar", false, [&] { return storedBool("showMenuBar") == false; }},
        {"general.autoUpdate", false, [&] { return !controller->automatic; }},
        {"general.crashPolicy", "never", [&] { return defaults().string("crashReportPolicy") == "never"; }},
        {"general.maxBoost", "1.0", [&] { return defaults().doubleValue("maxBoost") == 1.0; }},
        {"eq.preset", "flat", [&] { return delegate().equalizer().presetID.get() == "flat"; }},
    };
    // Each key is applied on the state left by the cases before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto result = set(c.key, c.value);
        // Prints the error description when an apply fails.
        EXPECT_TRUE(result) << describe(result);
        // Checked after the idle run that set performs, so asynchronous writes have landed.
        EXPECT_TRUE(c.changed());
    }
}

} // namespace irvo::test
