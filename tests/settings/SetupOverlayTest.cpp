/*
 * Checks the setup overlay that the settings window shows when the language or the theme choice is
 * missing from defaults. The fixture stores whichever choices a case gives, marks a fresh install
 * with the onboarding already seen, launches, and opens the main window as the menu-bar panel
 * does. Tests tap Continue in the language shown, or a language or theme row, then read what was
 * stored under appLanguage and appTheme. The overlay goes away once both are stored.
 */
#include "onboarding/SetupOverlay.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "base/Defaults.h"
#include "onboarding/LanguageStep.h"
#include "onboarding/ThemeStep.h"
#include "shell/DelegateFixture.h"
#include "sim/SimLocale.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;

namespace {

// The settings window of the launched app, over what the earlier runs stored
// (the tour and the news seen), opened as the menu-bar panel opens it: with a
// choice missing the launch shows the onboarding window instead.
struct SetupOverlayTest : test::DelegateFixture {
    void open(std::optional<std::string> language, std::optional<std::string> theme)
    {
        if (language)
            mac->defaults().set(AppLanguage::settingsKey, *language);
        if (theme)
            mac->defaults().set(AppTheme::settingsKey, *theme);
        freshInstall = true;
        storeSeenOnboarding();
        launch();
        window = application.openWindow("main");
        ASSERT_TRUE(window);
        settle();
    }
    void settle()
    {
        mac->runUntilIdle();
        // The host is updated after running, so overlay nodes that appear or disappear can be
        // found.
        host().update();
    }
    ui::Host& host() const { return *window->host(); }
    ui::NodeRef overlay() const { return host().find(Query::type<SetupOverlay>()); }
    ui::NodeRef page(const char* id) const { return overlay().find(Query::id(std::string(id))); }
    void proceed(const char* title = "Devam")
    {
        // Matches a button by both role and text, so the title has to be in the language currently
        // shown.
        overlay().find(Query::role(ui::Role::button) && Query::text(title)).tap();
        settle();
    }
    std::optional<std::string> stored(const char* key) { return mac->defaults().string(key); }

    ui::Window* window = nullptr;
};

struct OverlayCase {
    const char* name;
    std::optional<std::string> language, theme;
    const char* firstPage; // none: no overlay
};

struct SetupOverlayFlowTest : SetupOverlayTest, ::testing::WithParamInterface<OverlayCase> { };

// "Devam" (in the language shown) on each page the overlay opens with.
TEST_P(SetupOverlayFlowTest, ItAsksForWhatIsMissingAndGoesOnceBothAreStored)
{
    const OverlayCase& c = GetParam();
    open(c.language, c.theme);
    if (!c.firstPage) {
        EXPECT_FALSE(overlay());
        return;
    }
    ASSERT_TRUE(overlay());
    EXPECT_TRUE(page(c.firstPage));
    // The button reads "Continue" only when English is stored; otherwise it is Turkish, which is
    // also what is suggested under the default locale.
    proceed(c.language == std::optional<std::string>("en") ? "Continue" : "Devam");
    // With nothing stored, the first Continue stores the suggested Turkish, the theme page opens
    // with system preselected, and a second Continue stores that.
    if (!c.theme && !c.language) {
        EXPECT_EQ(stored("appLanguage"), "tr") << "the suggested language";
        ASSERT_TRUE(page("theme"));
        EXPECT_EQ(overlay().component<SetupOverlay>()->themeChoice.get(), AppTheme::system);
        proceed();
    }
    EXPECT_FALSE(overlay()) << "both stored: the overlay is gone";
    // A missing choice ends up stored as tr for the language and system for the theme.
    EXPECT_EQ(stored("appLanguage"), c.language.value_or("tr"));
    EXPECT_EQ(stored("appTheme"), c.theme.value_or("system"));
}

INSTANTIATE_TEST_SUITE_P(
    Stored, SetupOverlayFlowTest,
    ::testing::Values(
        OverlayCase {"both", "en", "dark", nullptr}, OverlayCase {"onlyLanguage", "en", std::nullopt, "theme"},
        OverlayCase {"onlyAppearance", std::nullopt, "dark", "language"},
        OverlayCase {"neither", std::nullopt, std::nullopt, "language"}),
    [](const ::testing::TestParamInfo<OverlayCase>& info) { return std::string(info.param.name); });

TEST_F(SetupOverlayTest, ContinueWithoutATapStoresTheStoredOrSuggestedLanguage)
{
    // With es-ES listed first among the preferred languages, Spanish is suggested. Continue stores
    // only the language and moves on to the theme page.
    mac->locale().setPreferredLanguages({"es-ES", "en-GB"});
    open(std::nullopt, std::nullopt);
    ASSERT_TRUE(page("language"));
    EXPECT_EQ(overlay().component<SetupOverlay>()->languageChoice.get(), AppLanguage::es);
    proceed("Continuar");
    EXPECT_EQ(stored("appLanguage"), "es");
    EXPECT_FALSE(stored("appTheme"));
    EXPECT_TRUE(page("theme"));
}

TEST_F(SetupOverlayTest, ALanguageTapMovesOnAtOnceInTheNewLanguage)
{
    mac->locale().setPreferredLanguages({"en-US"});
    open(std::nullopt, std::nullopt);
    EXPECT_TRUE(overlay().find(Query::text("Choose a Language")));
    // Tapping a language stores it and moves on at once, and the theme page appears in the newly
    // chosen language.
    page("language").find(Query::id(std::string("tr"))).tap();
    settle();
    EXPECT_EQ(stored("appLanguage"), "tr");
    EXPECT_TRUE(page("theme"));
    EXPECT_TRUE(overlay().find(Query::text("Görünümünüzü seçin")));
    page("theme").find(Query::id(std::string("dark"))).tap();
    settle();
    EXPECT_EQ(stored("appTheme"), "dark");
    EXPECT_FALSE(overlay());
}

TEST_F(SetupOverlayTest, WithTheAppearanceStoredALanguageTapEndsTheOverlayAtOnce)
{
    open(std::nullopt, "light");
    // With the theme already stored, a language tap is the last missing choice, so the overlay
    // closes without a theme page.
    page("language").find(Query::id(std::string("en"))).tap();
    settle();
    EXPECT_EQ(stored("appLanguage"), "en");
    EXPECT_EQ(stored("appTheme"), "light") << "kept";
    EXPECT_FALSE(overlay());
}

} // namespace
