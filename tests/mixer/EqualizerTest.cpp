/*
 * Exercises Equalizer against a Defaults store kept in a temporary home. The tests cover how
 * gains, preamp, the enabled flag, the preset mark, user presets and per-device profiles change,
 * when each change calls onChange and writes the "equalizer" key as JSON, and how a stored value
 * is read back. make builds an equaliser over whatever is stored and counts onChange calls in
 * saves, while stored and store read and write the raw JSON text. Loading tests store JSON first,
 * then check each decoded member and that the stored text and the save count are left untouched.
 * The last tests use the mac fixture's platform settings and language.
 */
#include "mixer/Equalizer.h"

#include "app/AppLanguage.h"

#include "base/Defaults.h"
#include "base/Json.h"
#include "base/RunLoop.h"
#include "support/MacFixture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>

using namespace irvo;

namespace {

const std::vector<double> flat(10, 0.0);
// bass and rock are the gains of built-in presets 1 and 8, as
// BuiltInPresetsInMenuOrderWithTheirNames checks.
const std::vector<double> bass {6, 5, 4, 2.5, 1, 0, 0, 0, 0, 0};
const std::vector<double> rock {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5};

struct EqualizerTest : ::testing::Test {
    test::TempHome home;
    base::ManualClock clock;
    base::RunLoop loop {clock};
    // The settings file lives under the fixture's temporary home, so each test starts with no
    // stored equaliser.
    base::Defaults defaults {loop, home.path() / "app.irvo.plist", "app.irvo"};

    // An equaliser over the current settings that counts its saves.
    std::unique_ptr<Equalizer> make()
    {
        auto eq = std::make_unique<Equalizer>(defaults);
        // Each onChange call counts as one save; the tests compare this with what was written.
        eq->onChange = [this] { ++saves; };
        return eq;
    }
    std::optional<std::string> stored() const
    {
        auto data = defaults.data("equalizer");
        // Gives the stored JSON text, or nullopt when no data is stored under the key.
        return data ? std::optional(base::toString(*data)) : std::nullopt;
    }
    void store(const std::string& json) { defaults.set("equalizer", base::toData(json)); }

    int saves = 0;
};

// Builds an enabled value with a preamp of -1.5 and the given gains. By default the rest is empty
// user presets and profiles, and there is no preset mark.
std::string fullJson(const std::string& gains, const std::string& rest = R"("userPresets":[],"deviceProfiles":{})")
{
    return R"({"isEnabled":true,"gains":)" + gains + R"(,"preamp":-1.5,)" + rest + "}";
}

TEST_F(EqualizerTest, FirstLaunchStartsOffAndFlatAndStoresNothingUntilAChange)
{
    auto eq = make();
    EXPECT_FALSE(eq->isEnabled());
    EXPECT_EQ(eq->gains(), flat);
    EXPECT_EQ(eq->preamp(), 0.0);
    EXPECT_EQ(eq->presetID(), "flat");
    EXPECT_TRUE(eq->userPresets().empty());
    EXPECT_TRUE(eq->deviceProfiles().empty());
    EXPECT_FALSE(defaults.has("equalizer"));
    EXPECT_EQ(saves, 0);

    // setGain takes the gain first and the band second: 3 dB on band 5. The new gains match no
    // preset, and the stored JSON has no presetID member, so an empty mark is left out.
    eq->setGain(3, 5);
    EXPECT_EQ(
        stored(),
        R"({"isEnabled":false,"gains":[0,0,0,0,0,3,0,0,0,0],"preamp":0,"userPresets":[],"deviceProfiles":{}})");
    EXPECT_EQ(saves, 1);
}

TEST_F(EqualizerTest, BuiltInPresetsInMenuOrderWithTheirNames)
{
    auto presets = EQPreset::builtIn();
    ASSERT_EQ(presets.size(), 13u);
    const char* ids[] = {"flat",       "bass", "bassCut",   "treble",   "vocal", "speech", "acoustic",
                         "electronic", "rock", "classical", "loudness", "night", "laptop"};
    const char* names[]
        = {"Düz",
           "Bas Güçlendirici",
           "Bas Azaltıcı",
           "Tiz Güçlendirici",
           "Vokal",
           "Konuşma ve Podcast",
           "Akustik",
           "Elektronik",
           "Rock",
           "Klasik",
           "Yüksek Ses (Loudness)",
           "Gece Modu",
           "Dizüstü Hoparlörü"};
    for (size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(presets[i].id, ids[i]);
        EXPECT_EQ(presets[i].name, names[i]);
        EXPECT_EQ(presets[i].gains.size(), 10u);
        EXPECT_TRUE(presets[i].isBuiltIn);
    }
    EXPECT_EQ(presets[1].gains, bass);
    EXPECT_EQ(presets[8].gains, rock);
    // The bass-cut preset is the bass gains negated.
    EXPECT_EQ(presets[2].gains, (std::vector<double> {-6, -5, -4, -2.5, -1, 0, 0, 0, 0, 0}));
}

TEST_F(EqualizerTest, SetGainClampsAndIgnoresBandsOutOfRange)
{
    struct Case {
        double gain;
        int band;
        std::optional<double> stored; // none: nothing changes or saves
    };
    // Gains are clamped to ±12. A band outside 0 to 9, or a non-finite gain, changes nothing,
    // saves nothing and stores nothing.
    for (const auto& c : {
             Case {20, 0, 12.0},
             Case {-15, 3, -12.0},
             Case {-12, 4, -12.0},
             Case {11.9, 9, 11.9},
             Case {1, 10, std::nullopt},
             Case {1, -1, std::nullopt},
             Case {std::numeric_limits<double>::quiet_NaN(), 2, std::nullopt},
             Case {std::numeric_limits<double>::infinity(), 2, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message() << c.gain << " on band " << c.band);
        // The stored value and counter are cleared, so each case starts from first launch.
        defaults.remove("equalizer");
        saves = 0;
        auto eq = make();
        eq->setGain(c.gain, c.band);
        if (c.stored) {
            EXPECT_EQ(eq->gains()[size_t(c.band)], *c.stored);
            EXPECT_EQ(saves, 1);
        } else {
            EXPECT_EQ(eq->gains(), flat);
            EXPECT_EQ(saves, 0);
            EXPECT_FALSE(defaults.has("equalizer"));
        }
    }
}

TEST_F(EqualizerTest, BandChangesMatchPresetsExactly)
{
    auto eq = make();
    for (int band = 0; band < 10; ++band)
        eq->setGain(bass[size_t(band)], band);
    EXPECT_EQ(eq->presetID(), "bass");
    eq->setGain(6, 9);
    // One band off the bass gains leaves no matching preset, and looking up an empty mark finds
    // nothing.
    EXPECT_EQ(eq->presetID(), std::nullopt);
    EXPECT_EQ(eq->preset(eq->presetID()), std::nullopt);

    // A user preset with a built-in preset's gains is saved and selected, but
    // matching later finds the built-in one first.
    for (int band = 0; band < 10; ++band)
        eq->setGain(rock[size_t(band)], band);
    eq->saveCurrent("A");
    ASSERT_EQ(eq->userPresets().size(), 1u);
    const EQPreset user = eq->userPresets()[0];
    EXPECT_TRUE(
        std::regex_match(user.id, std::regex("user\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(user.name, "A");
    EXPECT_EQ(user.gains, rock);
    EXPECT_FALSE(user.isBuiltIn);
    EXPECT_EQ(eq->presetID(), user.id);
    EXPECT_EQ(eq->preset(user.id), user);
    eq->setGain(0, 0);
    // Band 0 goes to 0 and back to 5, restoring the rock gains. The match now names the built-in
    // "rock" rather than the user preset just saved.
    eq->setGain(5, 0);
    EXPECT_EQ(eq->presetID(), "rock");
}

TEST_F(EqualizerTest, IsEnabledAndPreampSaveOnEveryAssignment)
{
    auto eq = make();
    int notified = 0;
    auto sub = eq->isEnabled.observe([&](const bool&) { ++notified; });
    eq->isEnabled = false;
    eq->isEnabled = false;
    // Assigning the same value twice still notifies twice and saves twice.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(saves, 2);
    eq->preamp = 0.0;
    EXPECT_EQ(saves, 3);
    EXPECT_TRUE(defaults.has("equalizer"));

    // A non-finite preamp would make every later save fail: it is turned away.
    eq->preamp = std::numeric_limits<double>::quiet_NaN();
    eq->preamp = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(eq->preamp(), 0.0);
    EXPECT_EQ(saves, 3);

    // Gains, preset mark, presets and profiles only notify when assigned.
    eq->gains = bass;
    eq->presetID = std::optional<std::string>("bass");
    EXPECT_EQ(saves, 3);
}

TEST_F(EqualizerTest, SelectingAPresetSwitchesTheEqualiserOn)
{
    auto eq = make();
    eq->select(*eq->preset("vocal"));
    EXPECT_TRUE(eq->isEnabled());
    EXPECT_EQ(eq->presetID(), "vocal");
    EXPECT_EQ(eq->gains(), (std::vector<double> {-2, -2, -1, 0, 2, 4, 4, 3, 1, 0}));
    // select turns the equaliser on, copies the gains and sets the mark with a single save.
    EXPECT_EQ(saves, 1);
    EXPECT_NE(stored()->find(R"("isEnabled":true)"), std::string::npos);
}

TEST_F(EqualizerTest, ResetSavesTwiceEndingFlat)
{
    auto eq = make();
    eq->select(*eq->preset("rock"));
    eq->preamp = -4.0;
    saves = 0;
    eq->reset();
    EXPECT_EQ(eq->gains(), flat);
    EXPECT_EQ(eq->preamp(), 0.0);
    EXPECT_EQ(eq->presetID(), "flat");
    EXPECT_EQ(saves, 2); // once through the preamp, once at the end
    // The mark is written as presetID once set back to flat.
    EXPECT_NE(stored()->find(R"("presetID":"flat")"), std::string::npos);
}

TEST_F(EqualizerTest, DeletingAUserPresetClearsItsUsesButKeepsTheGains)
{
    auto eq = make();
    eq->setGain(7, 2);
    eq->saveCurrent("Mine");
    eq->saveCurrent("Other");
    const EQPreset mine = eq->userPresets()[0];
    const EQPreset other = eq->userPresets()[1];
    eq->select(mine);
    eq->setProfile(DeviceEQProfile::preset(mine.id), "usb");
    eq->setProfile(DeviceEQProfile::preset(other.id), "hdmi");
    eq->setProfile(DeviceEQProfile::off(), "speakers");
    const auto gainsBefore = eq->gains();

    saves = 0;
    eq->deletePreset(mine);
    // Deletion saves once.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(eq->userPresets(), std::vector<EQPreset> {other});
    EXPECT_EQ(eq->gains(), gainsBefore);
    EXPECT_EQ(eq->presetID(), std::nullopt);
    EXPECT_EQ(eq->profile("usb"), DeviceEQProfile::global());
    EXPECT_EQ(eq->profile("hdmi"), DeviceEQProfile::preset(other.id));
    // Only the profile that used the deleted preset falls back to global; hdmi and speakers keep
    // theirs.
    EXPECT_EQ(eq->profile("speakers"), DeviceEQProfile::off());

    // Built-in presets cannot be deleted; nothing is saved.
    eq->deletePreset(*eq->preset("flat"));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(eq->preset("flat"));
}

TEST_F(EqualizerTest, PerDeviceGainsAndActivity)
{
    auto eq = make();
    eq->saveCurrent("Silent"); // ten zeros
    const std::string silentID = eq->userPresets()[0].id;
    eq->setProfile(DeviceEQProfile::off(), "off");
    eq->setProfile(DeviceEQProfile::preset("rock"), "rock");
    // This profile names a preset that does not exist.
    eq->setProfile(DeviceEQProfile::preset("user.GONE"), "gone");
    eq->setProfile(DeviceEQProfile::preset(silentID), "silent");

    struct Case {
        const char* name;
        bool enabled;
        std::vector<double> gains;
        double preamp;
        const char* uid;
        std::optional<std::vector<double>> applied;
        bool active;
    };
    for (const auto& c : {
             // gainsFor gives the gains to apply to an output, or nullopt when none apply. Global
             // gains apply only while enabled. An off profile or a missing preset gives nullopt. A
             // preset profile applies even while the equaliser is off. In isActive, gains of ±0.05
             // and a preamp of 0.04 dB count as no change, while a preamp of -3 or +2 dB does.
             Case {"global while off", false, bass, 0, "speakers", std::nullopt, false},
             Case {"global while on", true, bass, 0, "speakers", bass, true},
             Case {"flat, preamp only", true, flat, -3, "speakers", flat, true},
             Case {"flat, preamp 0.04 dB", true, flat, 0.04, "speakers", flat, false},
             Case {
                 "tiny gains",
                 true,
                 {0.05, -0.05, 0, 0, 0, 0, 0, 0, 0, 0},
                 0,
                 "speakers",
                 std::vector<double> {0.05, -0.05, 0, 0, 0, 0, 0, 0, 0, 0},
                 false},
             Case {"off profile", true, bass, -3, "off", std::nullopt, false},
             Case {"preset profile while off", false, bass, 0, "rock", rock, true},
             Case {"flat user preset, preamp", false, bass, 2, "silent", flat, true},
             Case {"missing preset", true, bass, -3, "gone", std::nullopt, false},
         }) {
        SCOPED_TRACE(c.name);
        // Each assignment saves, but the cases read only gainsFor and isActive, so the save count
        // is not checked here.
        eq->isEnabled = c.enabled;
        eq->gains = c.gains;
        eq->preamp = c.preamp;
        EXPECT_EQ(eq->gainsFor(c.uid), c.applied);
        EXPECT_EQ(eq->isActive(c.uid), c.active);
    }
}

TEST_F(EqualizerTest, StoredJsonHasTheExactShape)
{
    auto eq = make();
    eq->select(*eq->preset("bass"));
    eq->preamp = -3.5;
    eq->setProfile(DeviceEQProfile::off(), "HDMI-1");
    eq->setProfile(DeviceEQProfile::preset("rock"), "BuiltInSpeakerDevice");
    eq->setProfile(DeviceEQProfile::off(), "USB-2");
    // Setting the global profile removes USB-2's entry, so it is absent from the JSON.
    eq->setProfile(DeviceEQProfile::global(), "USB-2");
    // Members appear in a fixed order, and numbers are written without trailing zeros. Profiles
    // are listed in key order, an off profile as {"off":{}} and a preset profile as
    // {"preset":{"_0":id}}.
    EXPECT_EQ(
        stored(),
        R"({"isEnabled":true,"gains":[6,5,4,2.5,1,0,0,0,0,0],"preamp":-3.5,"presetID":"bass","userPresets":[],)"
        R"("deviceProfiles":{"BuiltInSpeakerDevice":{"preset":{"_0":"rock"}},"HDMI-1":{"off":{}}}})");

    eq->setGain(0.1, 9);
    // saveCurrent also selects the new preset, so presetID becomes its id.
    eq->saveCurrent("Gece 2");
    const std::string id = eq->userPresets()[0].id;
    EXPECT_EQ(
        stored(),
        R"({"isEnabled":true,"gains":[6,5,4,2.5,1,0,0,0,0,0.1],"preamp":-3.5,"presetID":")" + id
            + R"(",)"
              R"("userPresets":[{"id":")"
            + id
            + R"(","name":"Gece 2","gains":[6,5,4,2.5,1,0,0,0,0,0.1],"isBuiltIn":false}],)"
              R"("deviceProfiles":{"BuiltInSpeakerDevice":{"preset":{"_0":"rock"}},"HDMI-1":{"off":{}}}})");

    // Everything comes back, and loading neither saves nor calls back.
    Equalizer again(defaults);
    EXPECT_TRUE(again.isEnabled());
    EXPECT_EQ(again.gains(), eq->gains());
    EXPECT_EQ(again.preamp(), -3.5);
    EXPECT_EQ(again.presetID(), id);
    EXPECT_EQ(again.userPresets(), eq->userPresets());
    EXPECT_EQ(again.deviceProfiles(), eq->deviceProfiles());
}

// What decodes is kept, what does not takes its default or is left out, and
// the stored value stays as it is until the next change.
TEST_F(EqualizerTest, StoredValuesKeepEveryMemberThatDecodesAndStayUntouched)
{
    const std::string profiles = R"("userPresets":[],"deviceProfiles":)";
    const std::vector<double> ramp {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::map<std::string, DeviceEQProfile> offA {{"a", DeviceEQProfile::off()}};
    // The defaults describe a well-formed fullJson value: enabled, flat gains, a preamp of -1.5
    // and the "flat" mark.
    struct Case {
        const char* name;
        std::string json;
        bool enabled = true;
        std::vector<double> gains = flat;
        double preamp = -1.5;
        std::optional<std::string> presetID = "flat";
        std::vector<std::string> userPresets = {};
        std::map<std::string, DeviceEQProfile> profiles = {};
    };
    for (const auto& c : {
             // Text that is not JSON, or not an object, or whose gain overflows a double, is
             // dropped whole: first-launch defaults apply (off, flat, preamp 0).
             Case {"not JSON", "{\"isEnabled\":", false, flat, 0},
             Case {"not an object", "[1,2]", false, flat, 0},
             Case {"a gain too large for a double", fullJson("[1e999,0,0,0,0,0,0,0,0,0]"), false, flat, 0},
             Case {
                 "missing isEnabled",
                 R"({"gains":[1,2,3,4,5,6,7,8,9,10],"preamp":0,"userPresets":[],"deviceProfiles":{}})", false, ramp, 0,
                 std::nullopt},
             Case {
                 "missing gains",
                 R"({"isEnabled":true,"preamp":0,"presetID":"bass","userPresets":[],"deviceProfiles":{}})", true, flat,
                 0},
             Case {
                 "isEnabled as a number",
                 R"({"isEnabled":1,"gains":[1,2,3,4,5,6,7,8,9,10],"preamp":-1.5,"userPresets":[],"deviceProfiles":{}})",
                 false, ramp, -1.5, std::nullopt},
             Case {
                 "a gain as a string",
                 fullJson(R"([6,"5",4,2.5,1])"),
                 true,
                 {6, 0, 4, 2.5, 1, 0, 0, 0, 0, 0},
                 -1.5,
                 std::nullopt},
             Case {"presetID as a number", fullJson("[]", R"("presetID":3,"userPresets":[],"deviceProfiles":{})")},
             Case {
                 "a user preset without isBuiltIn or id",
                 fullJson(
                     "[]", R"("userPresets":[{"id":"user.X","name":"A","gains":[]},{"name":"B"}],"deviceProfiles":{})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {"user.X"}},
             Case {
                 "an unknown profile",
                 fullJson("[]", profiles + R"({"a":{"off":{}},"b":{"loud":{}}})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {},
                 offA},
             Case {
                 "a profile with two cases",
                 fullJson("[]", profiles + R"({"a":{"off":{}},"b":{"off":{},"global":{}}})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {},
                 offA},
             Case {
                 "a preset profile without its id",
                 fullJson("[]", profiles + R"({"a":{"off":{}},"b":{"preset":{}}})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {},
                 offA},
             Case {
                 "a preset profile with a number",
                 fullJson("[]", profiles + R"({"a":{"off":{}},"b":{"preset":{"_0":7}}})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {},
                 offA},
             Case {
                 "a profile as a string",
                 fullJson("[]", profiles + R"({"a":{"off":{}},"b":"off"})"),
                 true,
                 flat,
                 -1.5,
                 "flat",
                 {},
                 offA},
             Case {"profiles as an array", fullJson("[]", profiles + "[]")},
             Case {
                 "a preamp beyond the slider",
                 R"({"isEnabled":true,"gains":[],"preamp":1000,"userPresets":[],"deviceProfiles":{}})", true, flat, 12},
             Case {
                 "a preamp far below it",
                 R"({"isEnabled":true,"gains":[],"preamp":-1e300,"userPresets":[],"deviceProfiles":{}})", true, flat,
                 -12},
         }) {
        SCOPED_TRACE(c.name);
        store(c.json);
        saves = 0;
        auto eq = make();
        EXPECT_EQ(eq->isEnabled(), c.enabled);
        EXPECT_EQ(eq->gains(), c.gains);
        EXPECT_EQ(eq->preamp(), c.preamp);
        EXPECT_EQ(eq->presetID(), c.presetID);
        std::vector<std::string> ids;
        for (const auto& p : eq->userPresets())
            ids.push_back(p.id);
        EXPECT_EQ(ids, c.userPresets);
        EXPECT_EQ(eq->deviceProfiles(), c.profiles);
        // Loading leaves the stored text exactly as it was and calls back nothing.
        EXPECT_EQ(stored(), c.json);
        EXPECT_EQ(saves, 0);
    }

    // A value of another type than data is no value at all, and stays.
    defaults.set("equalizer", std::string(fullJson("[]")));
    EXPECT_FALSE(make()->isEnabled());
    EXPECT_EQ(defaults.string("equalizer"), fullJson("[]"));
}

TEST_F(EqualizerTest, ABadDeviceProfileCostsNothingElseAtTheNextChange)
{
    store(fullJson(
        "[1,2,3,4,5,6,7,8,9,10]",
        R"("userPresets":[{"id":"user.A","name":"A","gains":[3,3,3,3,3,3,3,3,3,3],"isBuiltIn":false}],)"
        R"("deviceProfiles":{"hdmi":{"preset":{"_0":"user.A"}},"usb":{"loud":{}}})"));
    auto eq = make();
    // The first save after loading writes only what decoded. On reload the user preset, the hdmi
    // profile and the gains, with band 0 now 4, are back, and usb falls back to global.
    eq->setGain(4, 0);
    Equalizer again(defaults);
    ASSERT_EQ(again.userPresets().size(), 1u);
    EXPECT_EQ(again.userPresets()[0].name, "A");
    EXPECT_EQ(again.profile("hdmi"), DeviceEQProfile::preset("user.A"));
    EXPECT_EQ(again.profile("usb"), DeviceEQProfile::global());
    EXPECT_EQ(again.gains(), (std::vector<double> {4, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(again.isEnabled());
}

TEST_F(EqualizerTest, StoredProfilesAndAbsentPresetIDDecode)
{
    store(fullJson(
        "[1,2,3,4,5,6,7,8,9,10]",
        R"("userPresets":[],"deviceProfiles":{"a":{"global":{}},"b":{"off":{}},"c":{"preset":{"_0":"night"}}})"));
    auto eq = make();
    EXPECT_TRUE(eq->isEnabled());
    EXPECT_EQ(eq->preamp(), -1.5);
    EXPECT_EQ(eq->presetID(), std::nullopt);
    EXPECT_EQ(eq->profile("a"), DeviceEQProfile::global());
    EXPECT_EQ(eq->profile("b"), DeviceEQProfile::off());
    EXPECT_EQ(eq->profile("c"), DeviceEQProfile::preset("night"));
    EXPECT_EQ(eq->deviceProfiles().size(), 3u); // a stored "global" member is kept as read

    // A well-formed value is taken as it is, even a preset mark that no longer matches.
    store(fullJson("[1,2,3,4,5,6,7,8,9,10]", R"("presetID":"bass","userPresets":[],"deviceProfiles":{})"));
    EXPECT_EQ(make()->presetID(), "bass");
}

TEST_F(EqualizerTest, StoredGainsAreBroughtToTenBandsOnLoad)
{
    struct Case {
        const char* name;
        std::string gains;
        std::vector<double> loaded;
        std::optional<std::string> presetID;
    };
    for (const auto& c : {
             // Twelve values are cut to the first ten, which match bass. Three are padded with
             // zeros, none gives flat, and values beyond ±12 are clamped. The stored "night" mark
             // is replaced by the match, or cleared.
             Case {"twelve values", "[6,5,4,2.5,1,0,0,0,0,0,3,3]", bass, "bass"},
             Case {"three values", "[1,2,3]", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
             Case {"none", "[]", flat, "flat"},
             Case {
                 "beyond the range", "[99,-40,12,-12,0,0,0,0,0,0]", {12, -12, 12, -12, 0, 0, 0, 0, 0, 0}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        const std::string json = fullJson(c.gains, R"("presetID":"night","userPresets":[],"deviceProfiles":{})");
        store(json);
        saves = 0;
        auto eq = make();
        EXPECT_TRUE(eq->isEnabled());
        EXPECT_EQ(eq->gains(), c.loaded);
        EXPECT_EQ(eq->presetID(), c.presetID);
        EXPECT_EQ(eq->preamp(), -1.5);
        // Nothing is written until the next change.
        EXPECT_EQ(stored(), json);
        EXPECT_EQ(saves, 0);
    }

    // User presets get the same repair, so selecting one never shortens the bands.
    store(fullJson(
        "[0,0,0,0,0,0,0,0,0,0]",
        R"("userPresets":[{"id":"user.X","name":"Old","gains":[3,3],"isBuiltIn":false}],"deviceProfiles":{})"));
    auto eq = make();
    ASSERT_EQ(eq->userPresets().size(), 1u);
    // Two stored gains are padded to ten zeros-filled bands.
    EXPECT_EQ(eq->userPresets()[0].gains, (std::vector<double> {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    eq->select(eq->userPresets()[0]);
    EXPECT_EQ(eq->gains().size(), 10u);
    // Selecting the repaired preset writes its ten gains.
    EXPECT_NE(stored()->find(R"("gains":[3,3,0,0,0,0,0,0,0,0])"), std::string::npos);
}

TEST_F(EqualizerTest, ReadsBetweenViewsAreTracked)
{
    auto eq = make();
    // The tracker records the reads made while it exists; each property read counts once.
    base::ObservationTracker tracker;
    (void)eq->isEnabled();
    (void)eq->gains();
    EXPECT_EQ(tracker.reads().size(), 2u);
}

class EqualizerOnMacTest : public test::MacFixture { };

TEST_F(EqualizerOnMacTest, UsesTheAppSettingsOfThePlatform)
{
    Equalizer eq(mac->platform());
    eq.isEnabled = true;
    // Without an explicit Defaults, the equaliser uses the platform's app settings.
    EXPECT_TRUE(mac->defaults().has("equalizer"));
    Equalizer again(mac->platform());
    EXPECT_TRUE(again.isEnabled());
}

TEST_F(EqualizerOnMacTest, PresetNamesFollowTheLanguageOnEveryRead)
{
    AppLanguage::Installation installation(mac->platform());
    Equalizer eq(mac->platform());
    mac->defaults().set(AppLanguage::settingsKey, std::string("en"));
    // Built-in names are looked up on each read, so a language change after construction already
    // shows.
    EXPECT_EQ(eq.preset("flat")->name, "Flat");
    // "Klasik" is looked up in the equaliser's context: "Classical", not "Classic".
    EXPECT_EQ(eq.preset("classical")->name, "Classical");
    mac->defaults().set(AppLanguage::settingsKey, std::string("es"));
    EXPECT_EQ(eq.preset("classical")->name, "Clásica");
    // builtIn returns names in the current language as well.
    EXPECT_EQ(EQPreset::builtIn()[12].name, "Altavoz de portátil");
}

} // namespace
