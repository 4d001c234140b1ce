/*
 * Checks the settings search: the contents of the index, how queries match in each language, which
 * pages are offered, how a revealed row flashes, and how the install id is stored. The fixture's
 * ids helper turns each hit into its id string. An id is the page name, a bar, then the entry
 * title; a page hit has an empty title. Tests that switch language call use before they query,
 * because matching follows the language in use.
 */
#include "settings/SettingsSearch.h"
#include "app/InstallID.h"
#include "controls/SearchAnchor.h"

#include "base/Defaults.h"
#include "controls/AppViewFixture.h"
#include "sim/SimScreens.h"

#include <gtest/gtest.h>

#include <set>

using namespace irvo;

namespace {

struct SettingsSearchTest : test::AppViewFixture {
    // Keeps only the ids of the hits, in result order, so comparisons check order as well as
    // membership. A default OfferedPages still offers the island and battery pages, as the
    // hidden-page test shows.
    std::vector<std::string> ids(std::string_view query, OfferedPages offered = {})
    {
        std::vector<std::string> out;
        for (const auto& result : SearchResults(query, offered))
            out.push_back(result.id());
        return out;
    }
};

// Fixes the index at known positions and checks that the ids form 42 distinct strings. The title
// shared by the output and input pages counts twice because the id includes the page.
TEST_F(SettingsSearchTest, TheIndexHoldsFortyTwoDistinctEntriesWithTheSharedTitleOnTwoPages)
{
    const auto& all = SettingEntry::all();
    EXPECT_EQ(all.front().title, "%100 üzerindeki değerler sesi yükseltir.");
    EXPECT_EQ(all[8].hint, "İmleç hızdan bağımsız hep aynı oranda gider. Trackpad etkilenmez.");
    EXPECT_EQ(all[40].page, Page::about);
    EXPECT_EQ(all.back().page, Page::general);
    EXPECT_EQ(all.back().title, "En yüksek ses düzeyi");
    std::set<std::string> resultIds;
    for (const auto& entry : all)
        resultIds.insert(SearchResult {entry.page, entry}.id());
    EXPECT_EQ(resultIds.size(), 42u);
    EXPECT_TRUE(resultIds.contains("output|Öncelik sırasına göre otomatik geç"));
    EXPECT_TRUE(resultIds.contains("input|Öncelik sırasına göre otomatik geç"));
}

// Pages first in catalogue order, then entries in index order, matched in the
// language in use whatever the case, accents, cedillas and blanks around.
TEST_F(SettingsSearchTest, FindsPagesThenSettingsInTheLanguageInUse)
{
    // For Turkish "ses": the three page hits come first in catalogue order, then the matching
    // entries in index order, each under its own page.
    const std::vector<std::string> ses {
        "mixer|",
        "output|",
        "shortcuts|",
        "mixer|%100 üzerindeki değerler sesi yükseltir.",
        "output|Ses sınırı",
        "output|Uyarı ve sistem sesleri",
        "shortcuts|Ses tuşlarını yazılımsal ses için kullan",
        "island|Çalan müziği göster",
        "island|Siri",
        "privacy|Sistem Sesi Kaydı",
        "general|En yüksek ses düzeyi",
    };
    // English "volume" and Spanish "volumen" expect this same list, so both languages lead to the
    // same pages and entries.
    const std::vector<std::string> volume {
        "mixer|",
        "output|",
        "mixer|%100 üzerindeki değerler sesi yükseltir.",
        "output|Ses sınırı",
        "shortcuts|Ses tuşlarını yazılımsal ses için kullan",
        "privacy|Sistem Sesi Kaydı",
        "general|En yüksek ses düzeyi",
    };
    struct Case {
        AppLanguage language;
        const char* query;
        std::vector<std::string> expected;
    };
    // Each case sets a language, a raw query and the full expected id list. An empty list means
    // nothing may match, including a blank or whitespace-only query.
    const Case cases[] = {
        {AppLanguage::tr, "ses", ses},
        {AppLanguage::tr, " \tSES  ", ses},
        {AppLanguage::tr, "calan MUZIGI", {"island|Çalan müziği göster"}},
        // The dotless ı is an i, so capitals and dotless typing both find "Çıkış".
        {AppLanguage::tr, "ÇIKIŞ", {"mixer|", "output|"}},
        {AppLanguage::tr, "cikis", {"mixer|", "output|"}},
        // Found by its hint; the hit is the entry itself.
        {AppLanguage::tr, "HIZDAN BAĞIMSIZ", {"pointer|İşaretçi hızlandırmasını kapat"}},
        {AppLanguage::en, "volume", volume},
        {AppLanguage::es, "VOLUMEN", volume},
        {AppLanguage::es, "portapapeles", {"shortcuts|", "clipboard|", "clipboard|Pano geçmişini kaydet"}},
        // A Turkish source text is matched only where the table has no entry.
        {AppLanguage::en, "Ses sınırı", {}},
        {AppLanguage::tr, "", {}},
        {AppLanguage::tr, " \t ", {}},
        {AppLanguage::tr, "xyzzy", {}},
    };
    for (const auto& c : cases) {
        // The trace shows the language and the quoted query, so a failing case names itself.
        SCOPED_TRACE(std::string(c.language.rawValue()) + ": '" + c.query + "'");
        // The language is set before each query, so cases in different languages can follow each
        // other in one loop.
        use(c.language);
        EXPECT_EQ(ids(c.query), c.expected);
    }
}

// Leaving a page out of the offer removes only the page hit. With the island off, the Dynamic
// Island entry is still found; with the battery off, "Pil" finds nothing, while by default it
// finds the battery page.
TEST_F(SettingsSearchTest, HiddenPagesAreNoHitsButTheirEntriesAre)
{
    EXPECT_EQ(ids("dynamic"), (std::vector<std::string> {"island|", "island|Dynamic Island"}));
    EXPECT_EQ(ids("dynamic", {.island = false}), (std::vector<std::string> {"island|Dynamic Island"}));
    EXPECT_EQ(ids("Pil", {.battery = false}), std::vector<std::string> {});
    EXPECT_EQ(ids("Pil"), std::vector<std::string> {"battery|"});

    // The built-in screen has a notch; without it the island page goes.
    EXPECT_TRUE(OfferedPages::of(&mac->platform()).island);
    // Emptying each screen's safe-area insets and clearing its auxiliary top-left area takes away
    // the notch, and after that OfferedPages::of stops offering the island.
    std::vector<platform::ScreenInfo> screens = mac->screens().screens();
    for (auto& screen : screens) {
        screen.safeAreaInsets = {};
        screen.auxiliaryTopLeftArea.reset();
    }
    mac->screens().setScreens(screens);
    EXPECT_FALSE(OfferedPages::of(&mac->platform()).island);
}

// A probe page: two anchored rows under a reveal the test sets.
struct AnchorPage : ui::Component {
    explicit AnchorPage(base::Property<std::optional<SearchReveal>>& reveal)
        : reveal(&reveal)
    {
    }
    base::Property<std::optional<SearchReveal>>* reveal;
    ui::View body(ui::Context&) const override
    {
        using namespace ui;
        return VStack({searchAnchor(Text("Ses sınırı"), "Ses sınırı"), searchAnchor(Text("Mikrofon"), "Mikrofon")})
            .environment(searchReveal, reveal->get());
    }
};

// A row lights once per reveal request and goes dark again; a row that was not asked for stays
// dark.
TEST_F(SettingsSearchTest, ARevealedRowFlashesOncePerRequestAndOthersStayDark)
{
    base::Property<std::optional<SearchReveal>> reveal;
    auto h = host(ui::View(AnchorPage(reveal)), {400, 200});
    // Finds the row by its anchor key, then reads lit on the SearchAnchor component of the row's
    // parent node, which wraps the anchored view.
    auto lit = [&](const char* key) {
        auto node = h->find(ui::Query::anchor(key));
        EXPECT_TRUE(node) << key;
        return node.parent().component<SearchAnchor>()->lit.get();
    };
    auto timeline = [&](const char* key) {
        std::vector<bool> seen;
        for (double step : {0.2, 0.1, 1.5, 0.1}) { // 0.2, 0.3, 1.8, 1.9 s after the request
            advance(step);
            seen.push_back(lit(key));
        }
        return seen;
    };
    // At 0.2 s the row is still dark, it is lit at 0.3 s and 1.8 s, and it is out by 1.9 s.
    const std::vector<bool> flash {false, true, true, false};
    reveal.set(SearchReveal::make("Ses sınırı"));
    EXPECT_EQ(timeline("Ses sınırı"), flash);
    EXPECT_FALSE(lit("Mikrofon"));
    // The same row again: a new token, a new flash.
    reveal.set(SearchReveal::make("Ses sınırı"));
    EXPECT_EQ(timeline("Ses sınırı"), flash);
    // A row shown under a request that is already there flashes as it appears.
    auto again = host(ui::View(AnchorPage(reveal)), {400, 200});
    std::swap(h, again);
    EXPECT_EQ(timeline("Ses sınırı"), flash);
}

// A made id is 32 lowercase hex characters, stored under settingsKey and returned again on the
// next call. A stored 32-character value is kept even when it is not hex.
TEST_F(SettingsSearchTest, TheInstallIdIsKeptWhenItHas32CharactersAndMadeAnewOtherwise)
{
    auto& defaults = mac->defaults();
    const std::string made = InstallID::getOrCreate(defaults);
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
    EXPECT_EQ(defaults.string(InstallID::settingsKey), made);
    EXPECT_EQ(InstallID::getOrCreate(defaults), made);

    defaults.set(InstallID::settingsKey, std::string(32, 'x'));
    EXPECT_EQ(InstallID::getOrCreate(defaults), std::string(32, 'x'));
    // Thirty a's plus ç is 32 bytes in UTF-8 but 31 characters. It is still replaced, so the
    // length checked is counted in characters, not bytes.
    for (std::string bad : {std::string("abc"), std::string(33, 'a'), std::string(30, 'a') + "ç"}) {
        SCOPED_TRACE(bad);
        defaults.set(InstallID::settingsKey, bad);
        std::string id = InstallID::getOrCreate(defaults);
        EXPECT_EQ(id.size(), 32u);
        // Each replacement differs from the first id, so a new one is made each time instead of
        // the old one being brought back.
        EXPECT_NE(id, made);
        EXPECT_EQ(defaults.string(InstallID::settingsKey), id);
    }
}

} // namespace
