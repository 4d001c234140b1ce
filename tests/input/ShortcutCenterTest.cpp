/*
 * Tests the keyboard shortcut center through the shortcut fixture. It covers the fixed table of
 * shortcuts, how permissions and stored switches decide which hot keys get registered, and what
 * each shortcut does to the mixer, equalizer, output devices and HUD. start() builds the center,
 * which on first launch stores each listed shortcut's switch and registers hot keys by id. Each id
 * is one more than the shortcut's position in the table. refreshAvailability() checks trust and
 * screen capture again. The media-key tests steer software volume on a device that uses it, and
 * brightness over an external screen. They go through an event tap that exists only with trust and
 * an option that wants it.
 */
#include "ShortcutFixture.h"

#include "base/Defaults.h"
#include "windows/NativeTiling.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

// Control plus Option is the base of the front-app volume and mute shortcuts pressed below.
constexpr uint64_t ctrlOpt = EventFlags::control | EventFlags::alternate;

class ShortcutCenterTest : public test::ShortcutFixture { };

TEST_F(ShortcutCenterTest, TheTableKeepsItsOrderIdsAndKeys)
{
    // The table has 21 entries, so hot key ids run from 1 to 21, and 0 and 22 match nothing. Raw
    // values are case-sensitive. listed() leaves out the backward switcher, which shares the
    // forward switcher's defaults key.
    auto all = Shortcut::allCases();
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(all[0].rawValue(), "frontVolumeUp");
    EXPECT_EQ(all[20].rawValue(), "snapRightTwoThirds");
    for (Shortcut s : all) {
        SCOPED_TRACE(std::string(s.rawValue()));
        EXPECT_EQ(Shortcut::fromRawValue(s.rawValue()), s);
        EXPECT_EQ(Shortcut::fromHotKeyID(s.hotKeyID()), s);
        EXPECT_EQ(s.hotKeyID(), s.position() + 1);
    }
    EXPECT_FALSE(Shortcut::fromRawValue("FrontVolumeUp"));
    EXPECT_FALSE(Shortcut::fromHotKeyID(0));
    EXPECT_FALSE(Shortcut::fromHotKeyID(22));
    EXPECT_EQ(Shortcut::listed().size(), 20u);
    EXPECT_EQ(std::ranges::count(Shortcut::listed(), Shortcut(Shortcut::switchWindowsBackward)), 0);

    struct Case {
        Shortcut shortcut;
        std::vector<std::string> keys;
        std::optional<uint16_t> keyCode;
        uint32_t modifiers;
        std::string defaultsKey;
    };
    // The switcher pair has no key code of its own. The modifier masks follow the symbols: ⌘⇥
    // gives 0x0100 and ⌘⇧⇥ gives 0x0300, so ⇧ adds 0x0200. Likewise ⌃⌥ is 0x1800 and ⌃⌥⌘ is
    // 0x1900.
    const Case cases[] = {
        {Shortcut::frontVolumeUp, {"⌃", "⌥", "↑"}, 126, 0x1800, "shortcut.frontVolumeUp"},
        {Shortcut::clipboardHistory, {"⌘", "⇧", "V"}, 9, 0x0300, "shortcut.clipboardHistory"},
        {Shortcut::switchWindows, {"⌘", "⇥"}, std::nullopt, 0x0100, "shortcut.switchWindows"},
        {Shortcut::switchWindowsBackward, {"⌘", "⇧", "⇥"}, std::nullopt, 0x0300, "shortcut.switchWindows"},
        {Shortcut::keepAwake, {"⌃", "⌥", "⇧", "U"}, 32, 0x1A00, "shortcut.keepAwake"},
        {Shortcut::snapTopHalf, {"⌃", "⌥", "⌘", "⇧", "↑"}, 126, 0x1B00, "shortcut.snapTopHalf"},
        {Shortcut::snapRightTwoThirds, {"⌃", "⌥", "⌘", "T"}, 17, 0x1900, "shortcut.snapRightTwoThirds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shortcut.rawValue()));
        EXPECT_EQ(c.shortcut.keys(), c.keys);
        EXPECT_EQ(c.shortcut.keyCode(), c.keyCode);
        EXPECT_EQ(c.shortcut.modifiers(), c.modifiers);
        EXPECT_EQ(c.shortcut.defaultsKey(), c.defaultsKey);
    }
    EXPECT_EQ(Shortcut(Shortcut::frontMute).title(), "Öndeki uygulamayı sessize al");
}

TEST_F(ShortcutCenterTest, FirstLaunchWritesEveryKeyAndRegistersWhatThePermissionsAllow)
{
    start();
    for (Shortcut s : Shortcut::listed()) {
        SCOPED_TRACE(s.defaultsKey());
        EXPECT_TRUE(mac->defaults().has(s.defaultsKey()));
        EXPECT_TRUE(mac->defaults().boolValue(s.defaultsKey()));
    }
    // Untrusted, only eight ids are registered, all through a single handler, and the system keeps
    // symbolic hot key 1.
    EXPECT_EQ(hotKeyIDs(), (std::set<uint32_t> {1, 2, 3, 4, 5, 6, 9, 10})) << "untrusted: no snapping";
    EXPECT_EQ(mac->hotKeys().handlerCount(), 1u);
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1)) << "Command-Tab stays the system's";

    // Trust alone gives the snap keys, never the switcher pair (ids 7 and 8).
    mac->privacy().setTrusted(true);
    center->refreshAvailability();
    std::set<uint32_t> all;
    // Trust alone registers 19 ids: all 21 except the switcher pair.
    for (uint32_t id = 1; id <= 21; ++id)
        if (id != 7 && id != 8)
            all.insert(id);
    EXPECT_EQ(hotKeyIDs(), all);
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1));

    // Screen Recording as well: Command-Tab is taken over.
    mac->privacy().setScreenCapture(true);
    center->refreshAvailability();
    // Still 19. Taking over Command-Tab disables the system's symbolic keys 1 and 2 instead of
    // registering ids 7 and 8.
    EXPECT_EQ(hotKeyIDs().size(), 19u);
    EXPECT_FALSE(mac->symbolicHotKeys().isEnabled(1));
    EXPECT_FALSE(mac->symbolicHotKeys().isEnabled(2));

    // Trust withdrawn: the snap keys and the takeover go, the rest stays.
    mac->privacy().setTrusted(false);
    center->refreshAvailability();
    EXPECT_EQ(hotKeyIDs(), (std::set<uint32_t> {1, 2, 3, 4, 5, 6, 9, 10}));
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1));
}

TEST_F(ShortcutCenterTest, SwitchesAreStoredAndTakeEffectAtOnce)
{
    mac->privacy().setTrusted(true);
    mac->privacy().setScreenCapture(true);
    mac->defaults().set("shortcut.snapCenter", false);
    start();
    // A switch stored as false before start is kept: no hot key is registered, and the stored
    // value is not overwritten with true.
    EXPECT_FALSE(center->isEnabled(Shortcut::snapCenter)) << "a stored switch is kept";
    EXPECT_FALSE(center->hasHotKey(Shortcut::snapCenter));
    EXPECT_FALSE(mac->defaults().boolValue("shortcut.snapCenter", true));

    const int before = center->revision.peek();
    // setEnabled bumps the revision exactly once, stores the switch, and unregisters id 3 at once.
    // The unhandled press then reaches the app as two events, a down and an up.
    center->setEnabled(false, Shortcut::frontMute);
    EXPECT_EQ(center->revision.peek(), before + 1);
    EXPECT_FALSE(mac->defaults().boolValue("shortcut.frontMute", true));
    EXPECT_FALSE(hotKeyIDs().contains(3));
    // Off means the key reaches the front app.
    mac->events().clearRecords();
    press(46, ctrlOpt);
    EXPECT_EQ(mac->events().delivered().size(), 2u);

    center->setEnabled(true, Shortcut::frontMute);
    EXPECT_TRUE(hotKeyIDs().contains(3));

    // The switcher pair is one switch; off gives Command-Tab back.
    EXPECT_FALSE(mac->symbolicHotKeys().isEnabled(1));
    // Turning off the forward switcher turns the backward one off too. It also re-enables symbolic
    // keys 1 and 2 and stores takenKey as false.
    center->setEnabled(false, Shortcut::switchWindows);
    EXPECT_FALSE(center->isEnabled(Shortcut::switchWindowsBackward));
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1));
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(2));
    EXPECT_FALSE(mac->defaults().boolValue(SystemHotKeys::takenKey));
}

TEST_F(ShortcutCenterTest, ACombinationAnotherAppHoldsStaysOnWithoutAHotKey)
{
    // Key code 9 with ⌘⇧ is the clipboard-history combination, id 6. Its switch stays on without a
    // hot key, while the shortcut before it still registers.
    mac->hotKeys().holdByOtherApp(9, HotKeyModifiers::command | HotKeyModifiers::shift);
    start();
    EXPECT_TRUE(center->isEnabled(Shortcut::clipboardHistory));
    EXPECT_FALSE(center->hasHotKey(Shortcut::clipboardHistory));
    EXPECT_FALSE(hotKeyIDs().contains(6));
    EXPECT_TRUE(hotKeyIDs().contains(5));
}

TEST_F(ShortcutCenterTest, FrontAppVolumeThroughTheKeyboard)
{
    start();
    bringToFront("com.apple.Music");
    // Each step is 0.1. Up from the app's level gives 1.1, and two downs give 0.9.
    press(126, ctrlOpt);
    EXPECT_FLOAT_EQ(mixer->settingsFor(app("com.apple.Music")).volume, 1.1f);
    EXPECT_TRUE(mac->events().delivered().empty()) << "the hot key took the key";
    ASSERT_TRUE(hudShown());
    EXPECT_EQ(hudTitle(), "Music");
    EXPECT_EQ(hudSymbol(), "") << "the app's icon";
    ASSERT_TRUE(hudNode("level"));
    // The bar's scale is the ceiling: 1.5 when "maxBoost" was never stored.
    auto ratio = [this] { return hudNode("fill").frame().width / hudNode("track").frame().width; };
    EXPECT_NEAR(ratio(), 1.1 / 1.5, 0.01);

    press(125, ctrlOpt);
    press(125, ctrlOpt);
    EXPECT_FLOAT_EQ(mixer->settingsFor(app("com.apple.Music")).volume, 0.9f);

    // A stored ceiling of 0.5 is raised to 1.0.
    mac->defaults().set(Mixer::maxBoostKey, 0.5);
    press(126, ctrlOpt);
    EXPECT_FLOAT_EQ(mixer->settingsFor(app("com.apple.Music")).volume, 1.0f);
    EXPECT_NEAR(ratio(), 1.0, 0.01);

    // Muting and back.
    press(46, ctrlOpt);
    EXPECT_TRUE(mixer->settingsFor(app("com.apple.Music")).muted);
    EXPECT_EQ(hudTitle(), "Music");
    press(46, ctrlOpt);
    EXPECT_FALSE(mixer->settingsFor(app("com.apple.Music")).muted);
}

TEST_F(ShortcutCenterTest, AFrontAppWithoutSoundGetsTheNoSoundHUD)
{
    start();
    bringToFront("com.apple.Terminal");
    const auto before = mixer->settings.peek();
    // Up, down and mute on an app that plays no sound each show the no-sound HUD. None of them
    // touch the mixer's settings.
    for (uint16_t key : {126, 125, 46}) {
        SCOPED_TRACE(key);
        press(key, ctrlOpt);
        EXPECT_EQ(hudTitle(), "Terminal ses çalmıyor");
        EXPECT_FALSE(hudNode("level"));
        EXPECT_EQ(hudSymbol(), "speaker.slash");
    }
    EXPECT_EQ(mixer->settings.peek(), before);
}

TEST_F(ShortcutCenterTest, TheEqualizerShortcutNamesThePresetOrCustom)
{
    start();
    // Turning the equalizer on with no preset shows the custom title and no level bar. Turning it
    // off shows the off title, and both changes are stored under "equalizer".
    equalizer->isEnabled = false;
    equalizer->presetID = std::nullopt;
    center->perform(Shortcut::toggleEqualizer);
    EXPECT_TRUE(equalizer->isEnabled.peek());
    EXPECT_EQ(hudTitle(), "Ekolayzer: Özel");
    EXPECT_EQ(hudSymbol(), "slider.vertical.3");
    EXPECT_FALSE(hudNode("level"));
    center->perform(Shortcut::toggleEqualizer);
    EXPECT_FALSE(equalizer->isEnabled.peek());
    EXPECT_EQ(hudTitle(), "Ekolayzer kapalı");
    EXPECT_NE(mac->defaults().data("equalizer"), std::nullopt) << "the change is stored";

    // Selecting built-in preset 1 and turning the equalizer on shows that preset's name.
    auto preset = EQPreset::builtIn()[1];
    equalizer->select(preset);
    equalizer->isEnabled = false;
    center->perform(Shortcut::toggleEqualizer);
    EXPECT_EQ(hudTitle(), "Ekolayzer: " + preset.name);
}

TEST_F(ShortcutCenterTest, NextOutputWrapsAndStartsAtTheFirstForAnUnknownDefault)
{
    start();
    const auto outputs = devices->outputDevices.peek();
    ASSERT_GE(outputs.size(), 3u);
    struct Case {
        size_t from;
        size_t to;
    };
    // Cases: from the first output to the second, and from the last output wrapping round to the
    // first. The HUD names the new output each time.
    for (auto c : {Case {0, 1}, Case {outputs.size() - 1, 0}}) {
        SCOPED_TRACE(c.from);
        makeDefault(outputs[c.from].uid);
        mac->runUntilIdle();
        center->perform(Shortcut::nextOutput);
        mac->runUntilIdle();
        EXPECT_EQ(devices->defaultOutputID.peek(), outputs[c.to].id);
        EXPECT_EQ(hudTitle(), outputs[c.to].name);
    }
    makeDefault(outputs[1].uid);
    mac->runUntilIdle();
    // Setting the id directly leaves a default that matches no listed output, so the next output
    // is the first.
    devices->defaultOutputID = 9999;
    center->perform(Shortcut::nextOutput);
    mac->runUntilIdle();
    EXPECT_EQ(devices->defaultOutputID.peek(), outputs[0].id);
}

TEST_F(ShortcutCenterTest, CallbacksAndUnknownIds)
{
    mac->privacy().setTrusted(true);
    start();
    std::vector<std::string> calls;
    // Not wired yet: nothing happens.
    center->perform(Shortcut::clipboardHistory);
    center->perform(Shortcut::snapLeft);
    center->onClipboard = [&] { calls.push_back("clipboard"); };
    center->onMicrophoneMute = [&] { calls.push_back("microphone"); };
    center->onKeepAwake = [&] { calls.push_back("keepAwake"); };
    center->onSnap = [&](Shortcut s) { calls.push_back(std::string(s.rawValue())); };

    // The presses map as follows: ⌘⇧V to clipboard, ⌃⌥⇧ key 46 to the microphone, ⌃⌥⇧U (key 32) to
    // keep-awake, ⌃⌥⌘ key 3 to snapCenterThird, and ⌃⌥⌘⇧ down arrow to snapBottomHalf.
    press(9, EventFlags::command | EventFlags::shift);
    press(46, ctrlOpt | EventFlags::shift);
    press(32, ctrlOpt | EventFlags::shift);
    press(3, ctrlOpt | EventFlags::command);
    press(125, ctrlOpt | EventFlags::command | EventFlags::shift);
    EXPECT_EQ(
        calls,
        (std::vector<std::string> {"clipboard", "microphone", "keepAwake", "snapCenterThird", "snapBottomHalf"}));

    // The switcher pair's ids and ids past the table do nothing.
    calls.clear();
    const auto settings = mixer->settings.peek();
    // Reporting the switcher ids 7 and 8, or ids 0 and 22 outside the table, changes nothing: no
    // callback fires, the mixer is untouched and no HUD appears.
    for (uint32_t id : {7u, 8u, 22u, 0u})
        mac->hotKeys().report({Shortcut::signature, id});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mixer->settings.peek(), settings);
    EXPECT_FALSE(hudShown());

    // Gone: a press is dropped quietly.
    center.reset();
    press(9, EventFlags::command | EventFlags::shift);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ShortcutCenterTest, AskingForAccessibilityPollsUntilTrusted)
{
    mac->defaults().set(ShortcutCenter::mediaKeysKey, true);
    start();
    // With media keys stored on but no trust, there is no tap. The request prompts once and starts
    // polling. Trust granted at 3 s is not seen at 4.4 s but is seen by 4.5 s. The tap then
    // appears and polling stops.
    EXPECT_FALSE(center->hasMediaKeyTap());
    center->requestAccessibility();
    EXPECT_EQ(mac->privacy().prompts().size(), 1u);
    EXPECT_TRUE(center->isPollingTrust());
    advance(3);
    EXPECT_FALSE(center->isAccessibilityTrusted.peek());
    mac->privacy().setTrusted(true);
    advance(1.4);
    EXPECT_FALSE(center->isAccessibilityTrusted.peek()) << "seen at the next tick";
    advance(0.1);
    EXPECT_TRUE(center->isAccessibilityTrusted.peek());
    EXPECT_TRUE(center->hasMediaKeyTap());
    EXPECT_FALSE(center->isPollingTrust());
}

// ---- Media keys ---------------------------------------------------------------------

class MediaKeysTest : public test::ShortcutFixture {
protected:
    // Trust is on so the media-key tap can exist.
    MediaKeysTest() { mac->privacy().setTrusted(true); }
    void onHDMI(std::optional<SoftwareVolume> stored)
    {
        // Making the HDMI device the default selects software volume. Clearing the records
        // afterwards means delivery counts cover only the test's own keys.
        start();
        makeDefault(hdmiUID);
        mac->runUntilIdle();
        ASSERT_TRUE(mixer->usesSoftwareVolume(hdmiUID));
        if (stored)
            mixer->setSoftwareVolume(*stored, hdmiUID);
        center->mediaKeysEnabled = true;
        mac->events().clearRecords();
    }
    // With nothing stored, the level reads as a default SoftwareVolume.
    SoftwareVolume level() { return mixer->softwareVolume(hdmiUID).value_or(SoftwareVolume {}); }
};

TEST_F(MediaKeysTest, VolumeKeysDriveSoftwareVolumeAndTheirKeyUpsGo)
{
    onHDMI(SoftwareVolume {0.5f, false});
    EXPECT_TRUE(mac->defaults().boolValue(ShortcutCenter::mediaKeysKey));
    ASSERT_TRUE(center->hasMediaKeyTap());

    struct Case {
        float from;
        int key;
        uint64_t flags;
        float to;
    };
    const uint64_t shiftOpt = EventFlags::shift | EventFlags::alternate;
    // A plain step is 1/16 (0.5 to 0.5625). With Shift+Option it is 1/64, with or without Command.
    // Shift alone keeps 1/16. Results are clamped to the range 0 to 1. Each case starts muted to
    // show that a step unmutes.
    const Case cases[] = {
        {0.5f, MediaKeyType::soundUp, 0, 0.5625f},
        {0.5f, MediaKeyType::soundUp, shiftOpt, 0.515625f},
        {0.5f, MediaKeyType::soundDown, shiftOpt | EventFlags::command, 0.484375f},
        {0.5f, MediaKeyType::soundDown, EventFlags::shift, 0.4375f},
        {1.0f, MediaKeyType::soundUp, 0, 1.0f},
        {0.03f, MediaKeyType::soundDown, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key << " flags " << c.flags);
        mixer->setSoftwareVolume({c.from, true}, hdmiUID);
        mediaKey(c.key, c.flags);
        EXPECT_FLOAT_EQ(level().volume, c.to);
        EXPECT_FALSE(level().muted) << "a step unmutes";
    }
    // Neither the downs nor the ups of the handled keys reach the system.
    EXPECT_EQ(deliveredMediaKeys(), 0u) << "downs and ups alike";
    EXPECT_EQ(hudTitle(), "4K Monitor");
    EXPECT_TRUE(hudNode("level"));

    // Playback keys are not ours.
    for (int key : {MediaKeyType::play, MediaKeyType::next, MediaKeyType::previous})
        mediaKey(key);
    EXPECT_EQ(deliveredMediaKeys(), 6u);
}

TEST_F(MediaKeysTest, MuteWithoutAnEntryStoresFullVolumeMuted)
{
    onHDMI(std::nullopt);
    ASSERT_FALSE(mixer->softwareVolume(hdmiUID));
    // Muting with no stored level stores full volume, muted. A second press unmutes and keeps 1.0.
    mediaKey(MediaKeyType::mute);
    EXPECT_EQ(level(), (SoftwareVolume {1.0f, true}));
    EXPECT_EQ(hudNode("level").text(), "Sessiz");
    mediaKey(MediaKeyType::mute);
    EXPECT_EQ(level(), (SoftwareVolume {1.0f, false}));
    EXPECT_EQ(deliveredMediaKeys(), 0u);
}

TEST_F(MediaKeysTest, HardwareVolumeAndTheOptionOffLeaveTheKeysToTheSystem)
{
    start();
    center->mediaKeysEnabled = true;
    mac->events().clearRecords();
    // With a hardware-volume default device, two keys pass as four events and no HUD appears.
    ASSERT_FALSE(mixer->usesSoftwareVolume(devices->defaultOutputDevice()->uid));
    mediaKey(MediaKeyType::soundUp);
    mediaKey(MediaKeyType::mute);
    EXPECT_EQ(deliveredMediaKeys(), 4u);
    EXPECT_FALSE(hudShown());

    // Turning the option off removes the tap, even with HDMI as the default. The key then passes
    // and no level is stored.
    makeDefault(hdmiUID);
    center->mediaKeysEnabled = false;
    EXPECT_FALSE(center->hasMediaKeyTap());
    mediaKey(MediaKeyType::soundUp);
    EXPECT_EQ(deliveredMediaKeys(), 6u);
    EXPECT_FALSE(mixer->softwareVolume(hdmiUID));
}

TEST_F(MediaKeysTest, BrightnessKeysActOnlyOverAnExternalScreen)
{
    start();
    EXPECT_FALSE(center->hasMediaKeyTap());
    // The brightness option alone is enough to create the tap.
    displays->setBrightnessKeysEnabled(true);
    EXPECT_TRUE(mac->defaults().boolValue(DisplayController::keysKey));
    EXPECT_TRUE(center->hasMediaKeyTap()) << "the brightness option alone wants the tap";
    ASSERT_EQ(displays->displays.peek().size(), 1u);
    const auto external = displays->displays.peek()[0];

    // Over the built-in screen the system keeps its keys.
    mac->events().setPointerLocation({100, 100});
    // Over the built-in screen the system keeps the key, so its down and up are delivered and the
    // brightness stays at 1.0.
    mediaKey(MediaKeyType::brightnessDown);
    EXPECT_EQ(deliveredMediaKeys(), 2u);
    EXPECT_DOUBLE_EQ(displays->displays.peek()[0].brightness, 1.0);

    auto builtin = mac->screens().screens()[0].frame;
    // Just past the built-in screen's right edge is the external screen. There a plain step is
    // 1/16 and Shift+Option is 1/64, and no events are delivered.
    mac->events().setPointerLocation({builtin.maxX() + 200, 300});
    ASSERT_TRUE(displays->isExternalUnderCursor());
    mediaKey(MediaKeyType::brightnessDown);
    EXPECT_DOUBLE_EQ(displays->displays.peek()[0].brightness, 1.0 - 1.0 / 16);
    mediaKey(MediaKeyType::brightnessUp, EventFlags::shift | EventFlags::alternate);
    EXPECT_DOUBLE_EQ(displays->displays.peek()[0].brightness, 1.0 - 1.0 / 16 + 1.0 / 64);
    EXPECT_EQ(deliveredMediaKeys(), 2u) << "key ups go too";
    EXPECT_EQ(hudTitle(), external.name);
    EXPECT_EQ(hudSymbol(), "sun.max.fill");

    // Volume keys still pass: the volume option is off.
    mediaKey(MediaKeyType::soundUp);
    EXPECT_EQ(deliveredMediaKeys(), 4u);

    // Turning the brightness option off removes the tap, and brightness keys reach the system
    // again.
    displays->setBrightnessKeysEnabled(false);
    EXPECT_FALSE(center->hasMediaKeyTap());
    mediaKey(MediaKeyType::brightnessDown);
    EXPECT_EQ(deliveredMediaKeys(), 6u);
}

TEST_F(MediaKeysTest, NoTapWithoutTrustAndADisabledTapComesBack)
{
    mac->privacy().setTrusted(false);
    start();
    center->mediaKeysEnabled = true;
    // Without trust there is no tap, even with the option on. Refreshing after trust is granted
    // creates it.
    EXPECT_FALSE(center->hasMediaKeyTap());
    mac->privacy().setTrusted(true);
    center->refreshAvailability();
    ASSERT_TRUE(center->hasMediaKeyTap());
    EXPECT_TRUE(center->isAccessibilityTrusted.peek());

    makeDefault(hdmiUID);
    mac->runUntilIdle();
    mixer->setSoftwareVolume({0.5f, false}, hdmiUID);
    const size_t taps = mac->events().tapCount();
    // After the newest tap is disabled by timeout, a volume key still steps 0.5 to 0.5625, so the
    // tap came back.
    mac->events().disableTapByTimeout(taps - 1);
    mediaKey(MediaKeyType::soundUp);
    EXPECT_FLOAT_EQ(level().volume, 0.5625f);
}

} // namespace
