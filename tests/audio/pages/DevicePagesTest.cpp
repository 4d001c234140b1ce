/*
 * Drives the output and input device pages through a UI host built over the mixer fixture,
 * tapping, toggling, sliding and picking their controls, then checks both the stores the pages
 * write (default and alert device, volume, balance, limit, sample rate, equalizer profile,
 * priority rules) and the text the page shows back. The fixture plugs a microphone and sets
 * "tr-TR" as the preferred language before start(), so every lookup by text uses Turkish strings.
 * Each page() call replaces the previous host, and settle() must follow every interaction before a
 * store or the page is checked. A last test checks LevelMeter's segment opacities without a page.
 */
#include "mixer/MixerFixture.h"

#include "app/AppLanguage.h"
#include "app/Localization.h"
#include "audio/DevicePrioritySection.h"
#include "audio/DeviceRow.h"
#include "audio/InputMeter.h"
#include "audio/pages/DeviceView.h"
#include "audio/pages/LevelMeter.h"
#include "mixer/EQPreset.h"
#include "sim/SimLocale.h"
#include "sim/SimPrivacy.h"
#include "ui/Host.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

// The device pages over the mixer fixture's three outputs (speakers as the
// default, headphones, HDMI without hardware volume) and a microphone.
struct DevicePagesTest : test::MixerFixture {
    DevicePagesTest()
    {
        // Plugged before start(), so the microphone already exists when the fixture starts and the
        // input page has a device to show.
        microphone = audio().plug(
            sim::DeviceSpec::microphone(
                "BuiltInMicrophoneDevice", "MacBook Pro Mikrofonu", platform::hal::transport::builtIn),
            true);
        // Set ahead of start() and of any page, so the pages render in Turkish and the text
        // queries in the tests match.
        mac->locale().setPreferredLanguages({"tr-TR"});
        start();
        // Made once the fixture has started, from its platform, and handed to every page as an
        // environment object.
        meter = std::make_unique<InputMeter>(platform());
    }
    ~DevicePagesTest() override
    {
        // The host goes first: its view was given the meter by reference through
        // environmentObject, so the meter has to outlive it.
        pageHost.reset();
        meter.reset();
    }

    // Wraps a DeviceView for the given scope (output or input) and shows it in a fresh host.
    Host& page(AudioScope scope) { return show(View(DeviceView(scope))); }
    Host& show(View view)
    {
        // Assigning a new host destroys any earlier one, so only one page is live at a time; the
        // view gets the device, mixer, equalizer and meter stores as environment objects and the
        // platform through the host environment, and runs on the simulated loop.
        pageHost = std::make_unique<Host>(
            std::move(view)
                .environmentObject(*devices)
                .environmentObject(*mixer)
                .environmentObject(*equalizer)
                .environmentObject(*meter),
            HostOptions {
                .loop = &mac->loop(),
                .size = {640, 2400},
                .environment = ui::Environment().withObject(mac->platform())});
        // Renders once right away so queries find the page's nodes without a settle().
        pageHost->update();
        return *pageHost;
    }
    void settle()
    {
        // Drains the simulated loop so store writes triggered by a control land, then re-renders
        // the host if one exists so later queries read the new state.
        mac->runUntilIdle();
        if (pageHost)
            pageHost->update();
    }
    // Returns the first node whose text matches; an empty NodeRef converts to false, which shows()
    // relies on.
    NodeRef find(const std::string& text) { return pageHost->find(Query::text(text)); }
    // Narrows a text match to one role, so a title that also appears as plain text is not mistaken
    // for the control.
    NodeRef control(Role role, const std::string& title)
    {
        return pageHost->find(Query::role(role) && Query::text(title));
    }
    bool shows(const std::string& text) { return bool(find(text)); }

    // Zero until the constructor plugs the microphone.
    platform::AudioObjectID microphone = 0;
    std::unique_ptr<InputMeter> meter;
    std::unique_ptr<Host> pageHost;
};

TEST_F(DevicePagesTest, OutputListFollowsTheDefaultAndARowChoosesIt)
{
    Host& h = page(AudioScope::output);
    // One row per fixture output, in the order speakers, headphones, HDMI; the third row's name is
    // the HDMI device's.
    auto rows = h.findAll(Query::type<DeviceRow>());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].component<DeviceRow>()->device.name, "LG UltraFine");
    // The speakers are the fixture's default, so only the first row is selected.
    EXPECT_TRUE(rows[0].component<DeviceRow>()->isSelected);
    EXPECT_FALSE(rows[1].component<DeviceRow>()->isSelected);
    EXPECT_TRUE(shows("Çıkış Aygıtı"));

    // Tapping the second row's button makes headphones the default output; settle() lets that
    // write reach devices before it is read.
    rows[1].find(Query::role(Role::button)).tap();
    settle();
    EXPECT_EQ(devices->defaultOutputID.peek(), headphones);
    // Rows are fetched again after settle() so the check reads the re-rendered state.
    rows = h.findAll(Query::type<DeviceRow>());
    EXPECT_TRUE(rows[1].component<DeviceRow>()->isSelected);
    EXPECT_TRUE(shows("Harici Kulaklık")) << "the current-device section is headed by its name";
}

TEST_F(DevicePagesTest, HardwareLevelMuteAndBalance)
{
    Host& h = page(AudioScope::output);
    // The first slider is the hardware level; the balance slider comes second.
    auto level = h.find(Query::role(Role::slider));
    ASSERT_TRUE(level);
    // Slider 0.4 is stored as volume 0.4 and shown as "%40", with the percent sign first as the
    // Turkish locale writes it.
    level.setValue(0.4);
    settle();
    EXPECT_NEAR(*devices->output.peek().volume, 0.4f, 1e-4);
    EXPECT_TRUE(shows("%40"));

    // Toggling the control titled "Sessiz" writes the output's muted flag.
    control(Role::toggle, "Sessiz").toggle();
    settle();
    EXPECT_TRUE(devices->output.peek().muted);

    // Pairs of balance slider value and stored balance: 0.52 and 0.48 both store 0.5 while 0.53
    // and 0.1 are kept, so values this close to the centre snap to it.
    struct Case {
        double slider;
        float stored;
    };
    for (const Case& c : {Case {0.52, 0.5f}, Case {0.48, 0.5f}, Case {0.53, 0.53f}, Case {0.1, 0.1f}}) {
        SCOPED_TRACE(c.slider);
        auto sliders = h.findAll(Query::role(Role::slider));
        ASSERT_EQ(sliders.size(), 2u) << "level and balance";
        // Index 1 is the balance slider; each case is traced by its slider value.
        sliders[1].setValue(c.slider);
        settle();
        EXPECT_NEAR(*devices->output.peek().balance, c.stored, 1e-4);
    }
}

TEST_F(DevicePagesTest, AnOutputWithoutHardwareVolumeGetsTheSoftwareBlock)
{
    // Switching the default to the HDMI output as a user would, and settling before the page is
    // built, so the page opens on a device without hardware volume.
    audio().userSetDefault(platform::hal::selector::defaultOutputDevice, hdmi);
    settle();
    Host& h = page(AudioScope::output);
    EXPECT_TRUE(shows("Yazılımsal"));
    EXPECT_TRUE(shows("Bu aygıtın donanım ses denetimi yok; ses Irvo tarafından yazılımsal ayarlanıyor."));
    EXPECT_TRUE(shows("%100")) << "no stored entry reads as full volume";

    control(Role::toggle, "Sessiz").toggle();
    settle();
    // Muting stores a software entry keyed by UID; its volume is 1.0 because no level had been
    // stored before.
    EXPECT_EQ(mixer->softwareVolumes.peek().at(hdmiUID), (SoftwareVolume {1.0f, true}));

    // Moving the only slider to 0.3 rewrites the same entry with volume 0.3.
    h.find(Query::role(Role::slider)).setValue(0.3);
    settle();
    const SoftwareVolume moved = mixer->softwareVolumes.peek().at(hdmiUID);
    EXPECT_NEAR(moved.volume, 0.3f, 1e-4);
    EXPECT_FALSE(moved.muted) << "moving the slider unmutes";
    // The mute toggle stays on the page after the slider has unmuted the device.
    EXPECT_FALSE(h.findAll(Query::role(Role::toggle)).empty());
}

TEST_F(DevicePagesTest, TheVolumeLimitIsSetAtSeventyPercentAndRemoved)
{
    Host& h = page(AudioScope::output);
    // The limit control is found by its anchor; the row it reveals is absent until the limit is
    // on.
    auto limit = h.find(Query::anchor("Ses sınırı"));
    ASSERT_TRUE(limit);
    EXPECT_FALSE(shows("En yüksek düzey"));
    // Turning the limit on stores 0.7 for the current default, the speakers, and shows it as
    // "%70".
    limit.toggle();
    settle();
    EXPECT_EQ(devices->volumeLimit(speakersUID), 0.7f);
    EXPECT_TRUE(shows("En yüksek düzey"));
    EXPECT_TRUE(shows("%70"));

    // A second toggle clears the stored limit, so volumeLimit returns no value and the extra row
    // goes away.
    h.find(Query::anchor("Ses sınırı")).toggle();
    settle();
    EXPECT_FALSE(devices->volumeLimit(speakersUID).has_value());
    EXPECT_FALSE(shows("En yüksek düzey"));
}

TEST_F(DevicePagesTest, SampleRateRowByWhatTheDeviceOffers)
{
    // Each case is a device's current rate and offered ranges, whether the page should show a
    // picker, and the row text expected when it should not.
    struct Case {
        const char* name;
        double rate;
        std::vector<platform::AudioValueRange> rates;
        bool picker;
        std::string label; // the value row's text, when no picker
    };
    for (const Case& c : {
             // Two offered rates give a picker; a single rate gives a plain row reading "48 kHz";
             // no rates and a zero rate give no sample-rate row at all.
             Case {"two rates", 48000, {{44100, 44100}, {48000, 48000}}, true, ""},
             Case {"one rate", 48000, {{48000, 48000}}, false, "48 kHz"},
             Case {"none", 0, {}, false, ""},
         }) {
        SCOPED_TRACE(c.name);
        auto spec = sim::DeviceSpec::speakers("Studio", "Stüdyo", platform::hal::transport::usb);
        spec.sampleRate = c.rate;
        spec.sampleRates = c.rates;
        // The checks below read devices->output, so once settled this plug is expected to make the
        // studio device the current output.
        auto id = audio().plug(spec, true);
        settle();
        page(AudioScope::output);
        auto picker = control(Role::picker, "Örnekleme Hızı");
        EXPECT_EQ(bool(picker), c.picker);
        if (c.picker) {
            // Choices are rendered with the locale's decimal comma, so 44100 Hz reads "44,1 kHz".
            EXPECT_EQ(picker.choices(), (std::vector<std::string> {"44,1 kHz", "48 kHz"}));
            // Choices are tagged by rate in hertz as a double; picking 44100 writes the device's
            // sample rate.
            picker.pick(Tag(44100.0));
            settle();
            EXPECT_EQ(devices->output.peek().sampleRate, 44100);
        } else {
            EXPECT_EQ(shows("Örnekleme Hızı"), !c.label.empty());
            if (!c.label.empty()) {
                EXPECT_TRUE(shows(c.label));
            }
        }
        // Unplugged again so the next case starts with only the fixture's devices.
        audio().unplug(id);
        settle();
    }
}

TEST_F(DevicePagesTest, EqualizerProfileOfTheCurrentOutput)
{
    page(AudioScope::output);
    // The picker sets the equalizer profile of the current output, the speakers.
    auto picker = control(Role::picker, "Ekolayzer");
    ASSERT_TRUE(picker);
    auto choices = picker.choices();
    ASSERT_GE(choices.size(), 3u);
    // The first choice follows the global equalizer, labelled with the global selection in
    // parentheses; while the global equalizer is off it reads as off.
    EXPECT_EQ(choices[0], "Genel ayar (Kapalı)") << "the switch is off";
    EXPECT_EQ(choices[1], "Kapalı");
    // A device with no stored profile follows the global one.
    EXPECT_EQ(picker.selection(), Tag(DeviceEQProfile::global()));

    // The last built-in preset is used so the chosen profile differs from the first choices.
    const EQPreset preset = EQPreset::builtIn().back();
    picker.pick(Tag(DeviceEQProfile::preset(preset.id)));
    settle();
    EXPECT_EQ(equalizer->profile(speakersUID), DeviceEQProfile::preset(preset.id));

    // Changing the global selection relabels the first choice with that preset's name, while the
    // device keeps its own profile.
    equalizer->select(preset);
    settle();
    EXPECT_EQ(control(Role::picker, "Ekolayzer").choices()[0], "Genel ayar (" + preset.name + ")");
}

TEST_F(DevicePagesTest, TheAlertPickerWritesTheSystemSettingAndFollowsTheStore)
{
    Host& h = page(AudioScope::output);
    auto picker = h.find(Query::anchor("Uyarı ve sistem sesleri"));
    ASSERT_TRUE(picker);
    // The alert picker is tagged by device ID and starts on the speakers.
    EXPECT_EQ(picker.selection(), Tag(speakers));
    picker.pick(Tag(headphones));
    settle();
    EXPECT_EQ(devices->systemOutputID.peek(), headphones);
    // Found again after settle() to confirm the picker reads the stored system output back.
    EXPECT_EQ(h.find(Query::anchor("Uyarı ve sistem sesleri")).selection(), Tag(headphones));
}

TEST_F(DevicePagesTest, WithoutADefaultOnlyTheListAndTheOtherSectionsShow)
{
    // Unplugging every output leaves no default device.
    for (auto id : {speakers, headphones, hdmi})
        audio().unplug(id);
    // The loop is run directly because no host exists yet to update.
    mac->runUntilIdle();
    Host& h = page(AudioScope::output);
    EXPECT_TRUE(h.findAll(Query::type<DeviceRow>()).empty());
    // Without a current device neither the rows nor the device's connection details render, while
    // the priority switch and the alert picker remain.
    EXPECT_FALSE(shows("Bağlantı"));
    EXPECT_TRUE(h.find(Query::anchor("Öncelik sırasına göre otomatik geç")));
    EXPECT_TRUE(h.find(Query::anchor("Uyarı ve sistem sesleri")));
}

TEST_F(DevicePagesTest, InputPageHasTheTestAndTheMicrophoneSwitchOnly)
{
    // Microphone access is granted first so the input page shows its controls.
    mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized);
    Host& h = page(AudioScope::input);
    EXPECT_TRUE(shows("Giriş Aygıtı"));
    EXPECT_TRUE(shows("MacBook Pro Mikrofonu"));
    // Output-only sections (equalizer, balance, limit, alert sounds) must not appear on the input
    // page.
    for (auto absent : {"Ekolayzer", "Denge", "Ses sınırı", "Uyarı ve sistem sesleri"})
        EXPECT_FALSE(shows(absent)) << absent;
    EXPECT_TRUE(shows("Giriş Düzeyi"));
    // The channel count of the mono microphone is shown as "1".
    EXPECT_TRUE(shows("1")) << "a mono microphone";

    // The page's microphone switch writes the devices store's muted flag.
    h.find(Query::anchor("Mikrofonu kapat")).toggle();
    settle();
    EXPECT_TRUE(devices->microphoneMuted.peek());

    // Tapping the test button starts the meter, and the button's title becomes "Durdur".
    control(Role::button, "Test Et").tap();
    settle();
    EXPECT_TRUE(meter->isRunning.peek());
    ASSERT_TRUE(control(Role::button, "Durdur"));
    pageHost.reset(); // leaving the page stops the test
    // The loop is run directly because the host is gone, so settle() would have nothing to update.
    mac->runUntilIdle();
    EXPECT_FALSE(meter->isRunning.peek());
}

TEST_F(DevicePagesTest, EveryLanguageNamesTheInputLevelAndTheInputVolumeApart)
{
    mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized);
    // Each language is selected through the settings key before the page is rebuilt, so L() and
    // the page both use it.
    for (AppLanguage language : AppLanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        mac->defaults().set(AppLanguage::settingsKey, std::string(language.rawValue()));
        page(AudioScope::input);
        // The two Turkish source texts name different things; every translation has to keep them
        // distinct and show both on the input page.
        const std::string level = L("Giriş Seviyesi"), volume = L("Giriş Düzeyi");
        EXPECT_NE(level, volume);
        EXPECT_TRUE(shows(level));
        EXPECT_TRUE(shows(volume));
    }
}

TEST_F(DevicePagesTest, PrioritySectionEditsTheRememberedOrder)
{
    Host& h = page(AudioScope::output);
    // Lookups are lambdas so each call searches the page as it is after the latest settle().
    auto section = [&] { return h.find(Query::type<DevicePrioritySection>()); };
    auto rowOf = [&](const std::string& uid) { return section().find(Query::id(uid)); };
    // Finds a row's button by its help text; returns an empty NodeRef when the row has no such
    // button.
    auto button = [&](const std::string& uid, const std::string& help) {
        for (auto b : rowOf(uid).findAll(Query::role(Role::button)))
            if (b.help() == help)
                return b;
        return NodeRef();
    };
    // While automatic switching is off the section shows only its toggle, so no device rows exist.
    EXPECT_FALSE(rowOf(speakersUID)) << "switching is off: the toggle alone";
    EXPECT_FALSE(shows("Engellenen aygıta macOS geçerse Irvo geri alır."));

    // Enabling switching and then unplugging headphones in the same settle leaves headphones
    // remembered but not connected.
    h.find(Query::anchor("Öncelik sırasına göre otomatik geç")).toggle();
    audio().unplug(headphones);
    settle();
    EXPECT_TRUE(devices->rules.output.peek().isEnabled);
    EXPECT_TRUE(shows("Engellenen aygıta macOS geçerse Irvo geri alır."));
    const std::vector<std::string> uids {speakersUID, headphonesUID, hdmiUID};
    for (size_t i = 0; i < uids.size(); ++i) {
        SCOPED_TRACE(uids[i]);
        ASSERT_TRUE(rowOf(uids[i]));
        // Each row's first text is its 1-based rank in the remembered order.
        EXPECT_EQ(rowOf(uids[i]).texts().front(), std::to_string(i + 1));
        // Moving up is disabled only on the first row and moving down only on the last; the remove
        // button exists only on the disconnected headphones row.
        EXPECT_EQ(button(uids[i], "Yukarı taşı").isDisabled(), i == 0);
        EXPECT_EQ(button(uids[i], "Aşağı taşı").isDisabled(), i == uids.size() - 1);
        EXPECT_EQ(bool(button(uids[i], "Listeden kaldır")), uids[i] == headphonesUID) << "only when not connected";
    }
    EXPECT_TRUE(rowOf(headphonesUID).find(Query::text("Dahili · bağlı değil")));

    // Moving HDMI up from third to second gives speakers, HDMI, headphones; blocking the speakers
    // leaves the order alone.
    button(hdmiUID, "Yukarı taşı").tap();
    button(speakersUID, "Asla otomatik seçme").tap();
    settle();
    std::vector<std::string> order;
    for (const KnownDevice& d : devices->rules.output.peek().order)
        order.push_back(d.uid);
    EXPECT_EQ(order, (std::vector<std::string> {speakersUID, hdmiUID, headphonesUID}));
    EXPECT_TRUE(devices->rules.output.peek().blocked.contains(speakersUID));
    // The rules are also persisted as JSON under DeviceRules::settingsKey; missing data parses as
    // empty bytes.
    auto stored = base::Json::parse(mac->defaults().data(DeviceRules::settingsKey).value_or(base::Data {}));
    EXPECT_EQ(stored["output"]["blocked"], base::Json::array({speakersUID}));
    EXPECT_TRUE(button(speakersUID, "Engeli kaldır"));

    // Unblocking empties the blocked set and removing drops the headphones row altogether.
    button(speakersUID, "Engeli kaldır").tap();
    button(headphonesUID, "Listeden kaldır").tap();
    settle();
    EXPECT_TRUE(devices->rules.output.peek().blocked.empty());
    EXPECT_FALSE(rowOf(headphonesUID));
}

TEST(LevelMeter, SegmentsLitMarkedAndDimmed)
{
    struct Case {
        float level, peak;
        bool active;
        // Opacities of segments 0, 1 and 23 of a 24-segment meter: 1 when lit, 0.15 when dim, 0.8
        // for a marked segment.
        std::vector<double> expected; // first, second and last segment
    };
    for (const Case& c : {
             // A full level lights all segments; an inactive meter dims everything regardless of
             // level.
             Case {1.0f, 1.0f, true, {1, 1, 1}},
             Case {0, 0, true, {0.8, 0.15, 0.15}},
             Case {0, 1.0f, true, {0.15, 0.15, 0.15}},
             Case {0, 0, false, {0.15, 0.15, 0.15}},
             Case {0.5f, 0.75f, true, {1, 1, 0.15}},
         }) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.peak << " " << c.active);
        LevelMeter meter(c.level, c.peak, c.active, 24);
        EXPECT_EQ(
            (std::vector<double> {meter.segmentOpacity(0), meter.segmentOpacity(1), meter.segmentOpacity(23)}),
            c.expected);
    }
    // With 24 segments a peak of 0.75 lands on segment 18 (0.75 × 24), which is marked at 0.8
    // rather than lit or dimmed.
    EXPECT_EQ(LevelMeter(0.5f, 0.75f, true, 24).segmentOpacity(18), 0.8);
}

} // namespace
