/*
 * Tests how the app picks its language and theme, and what the two stores do when the user chooses
 * one. Each test sets the simulated Mac's defaults, locale and appearance directly. It then checks
 * the lookups `chosen`, `detected`, `current` and `fromRawValue`. It also checks what
 * `LanguageStore::set` and `ThemeStore::set` do to the defaults file, the store's revision, the
 * appearance and the appearance-choice notification. The fixture counts every such notification in
 * `choices`, so a test can tell a user's choice from merely applying a stored theme.
 */
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "app/ThemeStore.h"
#include "base/NotificationCenter.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::AppearanceName;

namespace {

// Holds an `AppLanguage::Installation` on the simulated platform for each whole test;
// LocalizationTest shows that without one the current language reads as Turkish whatever is
// stored.
struct LanguageAndThemeTest : test::MacFixture {
    AppLanguage::Installation installation {mac->platform()};
    int choices = 0;
    // The subscription lives as long as the fixture, so every choice notification posted during a
    // test is counted; each one must carry no object.
    base::Subscription choiceObserver = base::NotificationCenter::defaultCenter().addObserver(
        irvoAppearanceChoiceChanged, [this](const base::Notification& note) {
            EXPECT_FALSE(note.object.has_value());
            ++choices;
        });

    // What a fresh start of the app would read from the file.
    std::optional<std::string> storedOnDisk(const std::string& key)
    {
        // Flushes, then opens a second `Defaults` on the same path and domain, so the read sees
        // only what reached the file, as a relaunch would.
        mac->flush();
        base::Defaults reopened(loop(), mac->defaults().path(), "app.irvo");
        return reopened.string(key);
    }
};

TEST_F(LanguageAndThemeTest, ChosenLanguageIsOnlyAnExactRawValue)
{
    // An absent key means no choice; `stored` is a raw defaults value so non-string values can be
    // tried as well.
    struct Case {
        std::optional<base::Value> stored;
        std::optional<AppLanguage> chosen;
    };
    // Only the exact lowercase raw value of an offered language maps to it. An unoffered code
    // ("de"), another case ("EN"), a region suffix ("en-US"), the empty string and an integer all
    // count as no choice.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {base::Value("tr"), AppLanguage::tr},
        {base::Value("en"), AppLanguage::en},
        {base::Value("es"), AppLanguage::es},
        {base::Value("de"), std::nullopt},
        {base::Value("EN"), std::nullopt},
        {base::Value("en-US"), std::nullopt},
        {base::Value(""), std::nullopt},
        {base::Value(int64_t(1)), std::nullopt},
    };
    for (const auto& c : cases) {
        // `Value` is traced by its variant index, with 99 marking the absent case.
        SCOPED_TRACE(testing::PrintToString(c.stored ? c.stored->v.index() : 99));
        // Removing the key in the absent case keeps the previous iteration's value from leaking
        // into this one.
        if (c.stored)
            mac->defaults().set(AppLanguage::settingsKey, *c.stored);
        else
            mac->defaults().remove(AppLanguage::settingsKey);
        EXPECT_EQ(AppLanguage::chosen(mac->defaults()), c.chosen);
    }
}

// Detection walks the preferred languages in order and takes the first whose first two letters, in
// any case, name an offered language. So "ES-419" gives es and "En_GB" gives en. Entries too short
// to match, like "t" or "", are passed over; with no match, or an empty list, the result is en.
TEST_F(LanguageAndThemeTest, DetectsTheFirstPreferredLanguageTheAppOffers)
{
    struct Case {
        std::vector<std::string> preferred;
        AppLanguage detected;
    };
    const Case cases[] = {
        {{"tr-TR"}, AppLanguage::tr},
        {{"ES-419"}, AppLanguage::es},
        {{"de-DE", "es-ES"}, AppLanguage::es},
        {{"de-DE", "fr-FR"}, AppLanguage::en},
        {{}, AppLanguage::en},
        {{"t", "", "es"}, AppLanguage::es},
        {{"En_GB", "tr"}, AppLanguage::en},
        {{"ter", "tr"}, AppLanguage::tr}, // only the first two letters count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.preferred));
        EXPECT_EQ(AppLanguage::detected(c.preferred), c.detected);
    }
}

// `current()` uses a valid stored choice, else detection. A stored "xx" counts as no choice, so a
// German-then-French Mac gets en, and a Turkish one gets tr until "es" is stored. The overload
// taking explicit defaults and locale agrees with the parameterless one.
TEST_F(LanguageAndThemeTest, TheLanguageInUseIsTheChoiceElseTheDetectedOne)
{
    mac->locale().setPreferredLanguages({"de-DE", "fr-FR"});
    EXPECT_EQ(AppLanguage::current(), AppLanguage::en); // a fresh install on a German Mac
    mac->defaults().set(AppLanguage::settingsKey, "xx");
    EXPECT_EQ(AppLanguage::current(), AppLanguage::en);
    mac->locale().setPreferredLanguages({"tr-TR"});
    EXPECT_EQ(AppLanguage::current(), AppLanguage::tr);
    mac->defaults().set(AppLanguage::settingsKey, "es");
    EXPECT_EQ(AppLanguage::current(), AppLanguage::es);
    EXPECT_EQ(AppLanguage::current(mac->defaults(), mac->locale()), AppLanguage::es);
}

TEST_F(LanguageAndThemeTest, RawValuesAndCases)
{
    // The `allCases` orders are fixed: tr, en, es and light, dark, system. Every raw value
    // round-trips, and theme raw values match case exactly.
    EXPECT_EQ(
        AppLanguage::allCases(), (std::array<AppLanguage, 3> {AppLanguage::tr, AppLanguage::en, AppLanguage::es}));
    EXPECT_EQ(AppTheme::allCases(), (std::array<AppTheme, 3> {AppTheme::light, AppTheme::dark, AppTheme::system}));
    for (auto language : AppLanguage::allCases())
        EXPECT_EQ(AppLanguage::fromRawValue(language.rawValue()), language);
    for (auto theme : AppTheme::allCases())
        EXPECT_EQ(AppTheme::fromRawValue(theme.rawValue()), theme);
    EXPECT_EQ(AppTheme::fromRawValue("Dark"), std::nullopt);
    EXPECT_EQ(AppTheme::fromRawValue("auto"), std::nullopt);
}

// Every `set` writes the raw value under "appLanguage", raises the revision by one and posts one
// choice notification, even when the language is unchanged.
TEST_F(LanguageAndThemeTest, EveryLanguageChoiceIsStoredCountedAndAnnounced)
{
    LanguageStore store(mac->platform());
    int revisionChanges = 0;
    // The observer fires on each revision change, so two `set` calls give two calls here.
    auto sub = store.revision.observe([&](int) { ++revisionChanges; });

    store.set(AppLanguage::en);
    EXPECT_EQ(mac->defaults().string("appLanguage"), "en");
    EXPECT_EQ(store.revision.peek(), 1);
    EXPECT_EQ(choices, 1);

    store.set(AppLanguage::en); // the same again still counts
    EXPECT_EQ(store.revision.peek(), 2);
    EXPECT_EQ(revisionChanges, 2);
    EXPECT_EQ(choices, 2);

    store.set(AppLanguage::es);
    EXPECT_EQ(AppLanguage::current(), AppLanguage::es);
    // Reading through `storedOnDisk` shows the choice was written to the file, not only kept in
    // memory.
    EXPECT_EQ(storedOnDisk("appLanguage"), "es");
}

TEST_F(LanguageAndThemeTest, AViewReadingTheRevisionRebuildsAfterAChoice)
{
    LanguageStore store(mac->platform());
    int rebuilds = 0;
    base::ObservationToken token;
    // `withObservationTracking` runs the first closure to record its read of `revision`; the
    // second closure handles a change and calls `build` again to re-arm tracking. The test expects
    // exactly one rebuild for one `set`.
    std::function<void()> build = [&] {
        token = base::withObservationTracking(
            loop(), [&] { (void)store.revision.get(); },
            [&] {
                ++rebuilds;
                build();
            });
    };
    build();
    store.set(AppLanguage::tr);
    // Tracking is handed the loop, so the rebuild is counted only after the loop has run idle.
    mac->runUntilIdle();
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(LanguageAndThemeTest, ChosenThemeReadsTheSettings)
{
    // With nothing stored there is no theme; "dark" maps, but "Dark" and a bool both count as no
    // choice.
    EXPECT_EQ(AppTheme::chosen(mac->defaults()), std::nullopt);
    mac->defaults().set(AppTheme::settingsKey, "dark");
    EXPECT_EQ(AppTheme::chosen(mac->defaults()), AppTheme::dark);
    mac->defaults().set(AppTheme::settingsKey, "Dark");
    EXPECT_EQ(AppTheme::chosen(mac->defaults()), std::nullopt);
    mac->defaults().set(AppTheme::settingsKey, true);
    EXPECT_EQ(AppTheme::chosen(mac->defaults()), std::nullopt);
}

// `ThemeStore::set` stores the raw value under "appTheme", sets the application appearance (dark
// gives darkAqua), raises the revision and posts a choice on every call.
TEST_F(LanguageAndThemeTest, EveryThemeChoiceIsStoredAppliedCountedAndAnnounced)
{
    ThemeStore store(mac->platform());
    auto& appearance = mac->appearance();
    int appearanceChanges = 0;
    // The effective-appearance observer fires only when what is shown actually changes.
    auto sub = appearance.observeEffectiveAppearance([&] { ++appearanceChanges; });

    store.set(AppTheme::dark);
    EXPECT_EQ(mac->defaults().string("appTheme"), "dark");
    EXPECT_EQ(appearance.applicationAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(appearance.effectiveAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(store.revision.peek(), 1);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(appearanceChanges, 1);

    // Choosing dark again still counts as a choice, but the appearance observer stays at 1.
    store.set(AppTheme::dark);
    EXPECT_EQ(store.revision.peek(), 2);
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(appearanceChanges, 1); // nothing on screen changed

    // Following the system again clears the app's own appearance at once.
    store.set(AppTheme::system);
    EXPECT_EQ(appearance.applicationAppearance(), std::nullopt);
    EXPECT_EQ(appearance.effectiveAppearance(), AppearanceName::aqua);
    EXPECT_EQ(appearanceChanges, 2);
    // With system chosen there is no app appearance, so a system switch to darkAqua reaches the
    // effective appearance and fires the observer a third time.
    mac->appearance().setSystemAppearance(AppearanceName::darkAqua);
    EXPECT_EQ(appearance.effectiveAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(appearanceChanges, 3);

    store.set(AppTheme::light);
    EXPECT_EQ(appearance.effectiveAppearance(), AppearanceName::aqua);
    EXPECT_EQ(storedOnDisk("appTheme"), "light");
    // Four `set` calls (dark, dark, system, light) give four choices.
    EXPECT_EQ(choices, 4);
}

TEST_F(LanguageAndThemeTest, ApplyingAStoredThemeBeforeTheFirstWindow)
{
    mac->defaults().set(AppTheme::settingsKey, "dark");
    // `apply` only sets the appearance: nothing is stored, counted or announced, which is how a
    // stored theme is put in place at launch.
    if (auto theme = AppTheme::chosen(mac->defaults()))
        theme->apply(mac->appearance());
    EXPECT_EQ(mac->appearance().effectiveAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(choices, 0); // applying is not a choice
}

} // namespace
