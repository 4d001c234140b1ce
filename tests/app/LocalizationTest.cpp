/*
 * Tests the lookups `L`, `Lc` and `Ln` and the English and Spanish tables behind them. A fixture
 * installs the language source, and `use` stores a choice, which each lookup must follow on its
 * very next call. Turkish is the source language, so it returns keys unchanged. The table rows are
 * checked to keep their source's placeholders, percent signs, line breaks, trailing space and
 * marks. Each plural row must fall in a category its language's counts can reach.
 */
#include "app/Localization.h"
#include "app/AppLanguage.h"
#include "app/LocalizationTables.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

using namespace irvo;

namespace {

struct LocalizationTest : test::MacFixture {
    // Kept in an optional so a test can reset it to remove the source and emplace it again.
    std::optional<AppLanguage::Installation> installation {std::in_place, mac->platform()};

    // Writes only the raw value under the language key; lookups read the language again on every
    // call, so nothing more is needed to switch.
    void use(AppLanguage language) { mac->defaults().set(AppLanguage::settingsKey, std::string(language.rawValue())); }
};

TEST_F(LocalizationTest, LooksUpEachLanguage)
{
    struct Case {
        const char* source;
        const char* tr;
        const char* en;
        const char* es;
    };
    // Turkish returns the source verbatim, placeholders unfilled. The "%%%d" row shows a literal
    // percent sign may move around the number: "%d%%" in English, "%d %%" in Spanish.
    const Case cases[] = {
        {"Açık", "Açık", "On", "Activado"},
        {"İleri", "İleri", "Next", "Siguiente"},
        {"Klasik", "Klasik", "Classic", "Clásico"},
        {"Irvo'ya Hoş Geldiniz", "Irvo'ya Hoş Geldiniz", "Welcome to Irvo", "Te damos la bienvenida a Irvo"},
        {"Mikrofon kapalı. Açmak için tıklayın.", "Mikrofon kapalı. Açmak için tıklayın.",
         "Microphone off. Click to turn on.", "Micrófono desactivado. Haz clic para activarlo."},
        {"%d dakika", "%d dakika", "%d minutes", "%d minutos"},
        {"%@ · Sessiz", "%@ · Sessiz", "%@ · Muted", "%@ · Silenciado"},
        {"%%%d", "%%%d", "%d%%", "%d %%"},
        {"Siri", "Siri", "Siri", "Siri"},
        {"Tamam", "Tamam", "OK", "OK"},
        {"%d çökme raporu bulundu. ", "%d çökme raporu bulundu. ", "%d crash reports were found. ",
         "Se han encontrado %d informes de fallos. "},
        {"Pakette şunlar yer alır: %@\n\nGöndermek istiyor musun?",
         "Pakette şunlar yer alır: %@\n\nGöndermek istiyor musun?",
         "The package includes: %@\n\nDo you want to send it?", "El paquete incluye: %@\n\n¿Quieres enviarlo?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        use(AppLanguage::tr);
        EXPECT_EQ(L(c.source), c.tr);
        use(AppLanguage::en);
        EXPECT_EQ(L(c.source), c.en);
        use(AppLanguage::es);
        EXPECT_EQ(L(c.source), c.es);
    }
}

// `Lc` uses the row keyed by context and source when there is one, else the plain row for the
// source; another context's row never applies. Text missing from the table comes back unchanged in
// every language. Turkish always gives the source, never the joined key.
TEST_F(LocalizationTest, ContextRowsAndTheirPlainTwins)
{
    struct Case {
        const char* context;
        const char* source;
        const char* en;
        const char* es;
    };
    const Case cases[] = {
        {"tema", "Açık", "Light", "Claro"},
        {"fare", "İleri", "Forward", "Adelante"},
        {"eq", "Klasik", "Classical", "Clásica"},
        {"tema", "Kapalı", "Off", "Desactivado"}, // no context row: the plain row
        {"tema", "Koyu", "Dark", "Oscuro"},
        {"fare", "Açık", "On", "Activado"}, // another context's row does not apply
        {"eq", "Tabloda olmayan metin", "Tabloda olmayan metin", "Tabloda olmayan metin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + "|" + c.source);
        use(AppLanguage::en);
        EXPECT_EQ(Lc(c.source, c.context), c.en);
        use(AppLanguage::es);
        EXPECT_EQ(Lc(c.source, c.context), c.es);
        use(AppLanguage::tr);
        EXPECT_EQ(Lc(c.source, c.context), c.source); // never the context key
    }
    use(AppLanguage::en);
    // The joined form is an ordinary key, so plain `L` reaches the context row too.
    EXPECT_EQ(L("tema|Açık"), "Light"); // the key is just a key
}

// A miss returns the key unchanged; matching is exact on case and surrounding spaces, and the
// empty key returns empty.
TEST_F(LocalizationTest, AMissingEntryComesBackAsItsSource)
{
    for (auto language : {AppLanguage::en, AppLanguage::es}) {
        use(language);
        EXPECT_EQ(L("Bu metin tabloda yok"), "Bu metin tabloda yok");
        EXPECT_EQ(L("açık"), "açık"); // keys match case exactly
        EXPECT_EQ(L("Açık "), "Açık "); // and spaces
        EXPECT_EQ(L(""), "");
    }
}

// `Ln` picks the form for the plural category of `count` in the current language and otherwise
// uses the table's own entry. In English, 1 gives the singular and 0 or 2 the plural. A Spanish
// million falls in "many", which has no row, so it gets the general form. Texts without forms and
// texts missing from the table behave as with `L`.
TEST_F(LocalizationTest, ACountTakesTheFormItsLanguageGivesIt)
{
    struct Case {
        AppLanguage language;
        const char* source;
        int64_t count;
        const char* expected;
    };
    const Case cases[] = {
        {AppLanguage::tr, "%d öğe", 1, "%d öğe"},
        {AppLanguage::tr, "%d öğe", 2, "%d öğe"},
        {AppLanguage::en, "%d öğe", 1, "%d item"},
        {AppLanguage::en, "%d öğe", 0, "%d items"},
        {AppLanguage::en, "%d öğe", 2, "%d items"},
        {AppLanguage::es, "%d öğe", 1, "%d elemento"},
        {AppLanguage::es, "%d öğe", 0, "%d elementos"},
        {AppLanguage::es, "%d öğe", 1'000'000, "%d elementos"}, // "many": no form of its own, the general one
        {AppLanguage::en, "%d uygulama ses çalıyor", 1, "%d app playing sound"},
        {AppLanguage::es, "%d uygulama ses çalıyor", 3, "%d apps reproduciendo sonido"},
        {AppLanguage::en, "%@ ve %d dosya daha", 1, "%@ and %d more file"},
        {AppLanguage::es, "%@ ve %d dosya daha", 1, "%@ y %d archivo más"},
        {AppLanguage::es, "%d çökme raporu bulundu. ", 1, "Se ha encontrado %d informe de fallos. "},
        {AppLanguage::en, "%d izin eksik", 1, "%d permission missing"},
        {AppLanguage::en, "Açık", 1, "On"}, // a text without forms reads its entry
        {AppLanguage::es, "Bu metin tabloda yok", 1, "Bu metin tabloda yok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()) + " " + c.source + " " + std::to_string(c.count));
        use(c.language);
        EXPECT_EQ(Ln(c.source, c.count), c.expected);
    }
    use(AppLanguage::en);
    // Plain `L` never consults plural rows and returns the table's own entry.
    EXPECT_EQ(L("%d öğe"), "%d items") << "the plain key keeps its general form";
}

// With nothing stored, "es-419" is detected as es. Removing a choice goes back to detection, and a
// stored "de" counts as none, so a German-then-French preference gives en.
TEST_F(LocalizationTest, ReadsTheLanguageAnewOnEveryCall)
{
    mac->locale().setPreferredLanguages({"es-419"});
    EXPECT_EQ(L("Açık"), "Activado"); // nothing chosen: detected
    use(AppLanguage::en);
    EXPECT_EQ(L("Açık"), "On");
    use(AppLanguage::tr);
    EXPECT_EQ(L("Açık"), "Açık");
    mac->defaults().remove(AppLanguage::settingsKey);
    EXPECT_EQ(L("Açık"), "Activado");
    mac->locale().setPreferredLanguages({"de-DE", "fr-FR"});
    EXPECT_EQ(L("Açık"), "On");
    mac->defaults().set(AppLanguage::settingsKey, "de"); // not a language of the app
    EXPECT_EQ(L("Açık"), "On");
}

// Without an installation `current()` is tr even with en stored, so both lookups return the
// source; a new installation restores en at once.
TEST_F(LocalizationTest, TurkishWhileNoSourceIsInstalled)
{
    use(AppLanguage::en);
    installation.reset();
    EXPECT_EQ(AppLanguage::current(), AppLanguage::tr);
    EXPECT_EQ(L("Açık"), "Açık");
    EXPECT_EQ(Lc("Açık", "tema"), "Açık");
    installation.emplace(mac->platform());
    EXPECT_EQ(L("Açık"), "On");
}

// Four readers loop over `L` and `Lc` while the main thread cycles through the three languages 300
// times. Any result outside the three valid texts for each lookup counts as bad.
TEST_F(LocalizationTest, CallableFromManyThreadsWhileTheLanguageChanges)
{
    std::atomic<bool> stop {false};
    std::atomic<int> bad {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                auto plain = L("Açık");
                auto context = Lc("Açık", "tema");
                if (plain != "Açık" && plain != "On" && plain != "Activado")
                    ++bad;
                if (context != "Açık" && context != "Light" && context != "Claro")
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 300; ++i)
        use(AppLanguage::allCases()[i % 3]);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad, 0);
}

// The placeholders that consume an argument, in order ("%%" consumes none).
std::vector<std::string> arguments(std::string_view text)
{
    static const std::regex placeholder(R"(%%|%(\d+\$)?[-+0#]*\d*(\.\d+)?(ll|l|h)?[@diuxXfeEgGsc])");
    std::vector<std::string> found;
    std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it) {
        if (it->str() != "%%")
            found.push_back(it->str());
    }
    return found;
}

// Counts occurrences that do not overlap, resuming the search just past each match.
size_t count(std::string_view text, std::string_view what)
{
    size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(LocalizationTables, EveryTranslationKeepsItsSourcesPlaceholdersAndShape)
{
    using localization::englishTranslations;
    using localization::spanishTranslations;
    // The scanner itself: a literal "%100" or "%200'e" is no placeholder.
    EXPECT_EQ(
        arguments("%@ · %d×%d %%%+.1f %lld %100 %200'e"),
        (std::vector<std::string> {"%@", "%d", "%d", "%+.1f", "%lld"}));
    std::set<std::string_view> sources;
    // Row i of the English and Spanish tables must carry the same source, so both tables hold the
    // same texts in the same order; a source may appear only once.
    for (size_t i = 0; i < localization::translationCount; ++i) {
        const auto& en = englishTranslations[i];
        const auto& es = spanishTranslations[i];
        SCOPED_TRACE(std::to_string(i + 1) + ": " + std::string(en.source));
        // An empty source stops the test here, before `source.back()` below would be read on it.
        ASSERT_FALSE(en.source.empty());
        EXPECT_EQ(en.source, es.source); // same texts, same order
        EXPECT_TRUE(sources.insert(en.source).second) << "twice in the table";
        for (const auto* row : {&en, &es}) {
            EXPECT_FALSE(row->text.empty());
            // Each translation keeps its source's argument placeholders in the same order, so the
            // same arguments format correctly in every language.
            EXPECT_EQ(arguments(row->text), arguments(row->source)) << row->text;
            EXPECT_EQ(count(row->text, "%%"), count(row->source, "%%")) << row->text;
            EXPECT_EQ(count(row->text, "\n"), count(row->source, "\n")) << row->text;
            // A trailing space is kept or dropped together with the source, since texts like "%d
            // çökme raporu bulundu. " are followed by more text.
            EXPECT_EQ(row->text.back() == ' ', row->source.back() == ' ') << row->text;
            for (std::string_view mark : {" · ", "…", "›", "×"})
                EXPECT_EQ(count(row->text, mark), count(row->source, mark)) << row->text << " (" << mark << ")";
        }
    }
    // The looked-up tables hold exactly one entry per row, matching the duplicate check above.
    EXPECT_EQ(localization::english().size(), localization::translationCount);
    EXPECT_EQ(localization::spanish().size(), localization::translationCount);
}

TEST(LocalizationTables, EveryPluralFormIsAFormOfATranslatedTextInACategoryOfItsLanguage)
{
    struct Forms {
        AppLanguage language;
        const std::array<localization::PluralForm, localization::pluralFormCount>& rows;
        const localization::Table& table;
    };
    for (const Forms& forms :
         {Forms {AppLanguage::en, localization::englishPluralForms, localization::english()},
          Forms {AppLanguage::es, localization::spanishPluralForms, localization::spanish()}}) {
        std::set<std::string> seen;
        // Each plural row must belong to a text in the table and keep its placeholders. It must
        // not be "other", since the table's own entry is the general form, and may appear only
        // once per source and category.
        for (const auto& row : forms.rows) {
            SCOPED_TRACE(std::string(forms.language.rawValue()) + ": " + std::string(row.source));
            ASSERT_TRUE(forms.table.contains(row.source)) << "a form of a text the table lacks";
            EXPECT_EQ(arguments(row.text), arguments(row.source));
            EXPECT_NE(row.category, "other") << "the table's own entry is the general form";
            EXPECT_TRUE(seen.insert(std::string(row.source) + "|" + std::string(row.category)).second);
            bool used = false;
            // Samples every count from 0 to 200 one by one, then 2000, 20000 and 200000; the row's
            // category must come up for at least one of them.
            for (int64_t count = 0; count <= 1'000'000 && !used; count = count < 200 ? count + 1 : count * 10)
                used = localization::pluralCategory(forms.language, count) == row.category;
            EXPECT_TRUE(used) << row.category << " is no category of the language's counts";
        }
    }
}

// Both tables hold the three context rows, their plain twins and `aboutDescription`; the English
// table has exactly three keys containing '|'.
TEST(LocalizationTables, HoldTheContextRowsAndTheAboutText)
{
    for (const auto* table : {&localization::english(), &localization::spanish()}) {
        for (std::string_view key : {"tema|Açık", "fare|İleri", "eq|Klasik", "Açık", "İleri", "Klasik"})
            EXPECT_TRUE(table->contains(key)) << key;
        EXPECT_TRUE(table->contains(aboutDescription));
    }
    size_t contextRows = 0;
    for (const auto& row : localization::englishTranslations)
        contextRows += row.source.find('|') != std::string_view::npos;
    EXPECT_EQ(contextRows, 3u);
}

} // namespace
