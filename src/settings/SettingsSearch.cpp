/*
 * Holds the search index of setting rows and answers sidebar queries against it. SearchResults
 * trims the query, folds it with searchFolded and compares it with texts that foldedTexts folds
 * once per interface language and caches. Page titles and summaries are tried first, skipping
 * pages that OfferedPages leaves out, then every index entry. OfferedPages::of probes the
 * platform's screens and power sources for the island and battery pages, and SearchResult::id
 * gives each hit a string key.
 */
#include "settings/SettingsSearch.h"

#include "app/AppLanguage.h"
#include "app/Localization.h"
#include "base/Text.h"
#include "platform/Platform.h"
#include "platform/PowerSources.h"
#include "platform/Screens.h"

#include <algorithm>
#include <memory>

namespace irvo {

namespace settings_search_detail {

    // Titles and hints are the Turkish keys. The search folds their L() translations, while ids
    // and anchors use the keys as written. std::nullopt marks a row with no hint to search.
    constexpr std::array<SettingEntry, 42> entries {{
        {Page::mixer, "%100 üzerindeki değerler sesi yükseltir.", std::nullopt},
        {Page::output, "Öncelik sırasına göre otomatik geç", "Engellenen aygıta macOS geçerse Irvo geri alır."},
        {Page::output, "Ses sınırı", "Ses tuşlarıyla ya da uygulamalardan bu düzeyin üstüne çıkılamaz."},
        {Page::output, "Uyarı ve sistem sesleri",
         "Bildirim ve uyarı sesleri, müzik ve videolardan farklı bir aygıttan çalabilir."},
        {Page::input, "Mikrofonu kapat", "Tüm mikrofonlar susturulur; menü çubuğunda kırmızı mikrofon görünür."},
        {Page::input, "Öncelik sırasına göre otomatik geç", "Engellenen aygıta macOS geçerse Irvo geri alır."},
        {Page::equalizer, "Ekolayzer", "Bantları sürükleyin, sıfırlamak için çift tıklayın."},
        {Page::pointer, "Yumuşak kaydırma", std::nullopt},
        {Page::pointer, "İşaretçi hızlandırmasını kapat",
         "İmleç hızdan bağımsız hep aynı oranda gider. Trackpad etkilenmez."},
        {Page::pointer, "Üç parmakla dokunma: orta tık", std::nullopt},
        {Page::shortcuts, "Caps Lock ve klavye dili göstergesi",
         "Caps Lock ve klavye dili değişince kısa bir gösterge çıkar."},
        {Page::shortcuts, "Ses tuşlarını yazılımsal ses için kullan",
         "HDMI ve DisplayPort ekranlarda ses tuşları Irvo'nun sesini ayarlar."},
        {Page::displays, "Parlaklık tuşları harici ekranı ayarlasın",
         "Parlaklık tuşları imlecin bulunduğu ekranı ayarlar. ⌥⇧ ile ince ayar."},
        {Page::windows, "Pencereler arasında geçiş (Alt-Tab)",
         "⌘⇥ ile pencereler arasında gezinin, ⌘'yi bırakınca seçilen öne gelir. Yazarak süzün."},
        {Page::windows, "Pencere önizlemelerini göster", std::nullopt},
        {Page::windows, "Dock'ta pencere önizlemesi",
         "Dock'ta bir uygulamanın üzerinde bekleyince pencereleri gösterilir."},
        {Page::windows, "Kenara sürükleyerek yerleştir",
         "Kenara sürükleyince yarım, köşeye çeyrek, üste tam ekran yerleşir."},
        {Page::windows, "Başlığa çift tıklayınca ekranı kapla", "Tekrar çift tıklayınca pencere eski boyutuna döner."},
        {Page::windows, "Son pencere kapanınca uygulamayı kapat",
         "Son pencere kapanınca uygulama da kapanır (Finder hariç)."},
        {Page::island, "Dynamic Island", "Çentiğin üzerine gelince açılır; boştayken görünmez."},
        {Page::island, "Çalan müziği göster",
         "Spotify ya da Müzik arka plandayken kapak ve ses dalgası görünür; tıklayınca oynatıcı açılır."},
        {Page::island, "Siri",
         "Siri açılınca çentikten sıvı cam bir damla akar; ışığı sesle oynar, cevabı içinde yazar."},
        {Page::island, "İndirmeler ve AirDrop",
         "İndirme ve AirDrop ilerlemesi çentikte görünür. İndirilenler klasörü izni ister."},
        {Page::island, "Spotify'da ileri ve geri sarma",
         "Oynatıcıdaki çubukla şarkıda gezinilir. Spotify'ı denetleme izni ister."},
        {Page::island, "Uygulamalar", std::nullopt},
        {Page::clipboard, "Pano geçmişini kaydet", "Parola yöneticilerinin gizli işaretlediği içerikler kaydedilmez."},
        {Page::clipboard, "⌘⇧V ile göster",
         "⌘⇧V ile geçmişi açın, yazarak arayın, ↩ ile yapıştırın. Görseller yalnızca Irvo açıkken tutulur."},
        {Page::clipboard, "Saklanacak öğe sayısı", std::nullopt},
        {Page::finder, "⌘X ile kes, ⌘V ile taşı", "Kesilen dosyalar yapıştırıldıkları yere taşınır."},
        {Page::finder, "Delete ile çöpe at", "Klavyedeki Delete (ya da fn ⌫) seçili dosyaları çöpe atar."},
        {Page::finder, "Enter ile aç, F2 ile yeniden adlandır",
         "Enter seçili öğeyi açar; ad düzenlenirken her zamanki gibi çalışır."},
        {Page::general, "Uygulama dili", std::nullopt},
        {Page::general, "Girişte başlat", std::nullopt},
        {Page::general, "Menü çubuğunda göster", "Pencereyi kapatsanız da ayarlarınız çalışmaya devam eder."},
        {Page::general, "Güncellemeleri otomatik denetle", std::nullopt},
        {Page::privacy, "Çökme raporları", std::nullopt},
        {Page::privacy, "Sistem Sesi Kaydı",
         "Uygulama başına ses, ses yükseltme, ekolayzer ve HDMI ses denetimi. Ses kaydedilmez."},
        {Page::privacy, "Mikrofon", "Giriş sayfasındaki mikrofon seviye testi."},
        {Page::privacy, "Erişilebilirlik",
         "Kısayollar, fare tuşları ve kaydırma, orta tık, parlaklık tuşları, pencereleri öne getirme."},
        {Page::privacy, "Ekran Kaydı",
         "Alt-Tab ve Dock pencere önizlemeleri. İzin verildikten sonra Irvo yeniden başlatılmalıdır."},
        {Page::about, "Geri Bildirim Gönder", std::nullopt},
        {Page::general, "En yüksek ses düzeyi", std::nullopt},
    }};

    // Case and diacritics folded away, and the dotless ı taken as i: a
    // Turkish word typed in capitals ("ÇIKIŞ") or without its dots ("cikis")
    // finds "Çıkış".
    std::u16string searchFolded(std::string_view text)
    {
        std::u16string folded = base::foldedForContains(text);
        // Both the needle and every searched text pass through this function, so the replacement
        // applies to both sides and they stay comparable.
        std::ranges::replace(folded, u'\u0131', u'i');
        return folded;
    }

    // The searched texts of one language, folded once: the catalogue's titles
    // and summaries, then each entry's title and hint (empty without one).
    struct FoldedTexts {
        // Indexed by Page: sixteen pages in catalogue order.
        std::array<std::u16string, 16> pageTitles;
        std::array<std::u16string, 16> pageSummaries;
        // Index i here matches entries[i]; a missing hint leaves hints[i] empty.
        std::array<std::u16string, 42> titles;
        std::array<std::u16string, 42> hints;
    };

    // Built for the language in use on its first search; the tables never
    // change while the app runs. Main thread only.
    const FoldedTexts& foldedTexts(AppLanguage language)
    {
        // One lazily built slot per AppLanguage, three in all, with the language used as the array
        // index. A language nobody searches in is never folded.
        static std::array<std::unique_ptr<FoldedTexts>, 3> cache;
        auto& slot = cache[language];
        if (!slot) {
            slot = std::make_unique<FoldedTexts>();
            for (Page page : Page::allCases()) {
                slot->pageTitles[page] = searchFolded(page.title());
                slot->pageSummaries[page] = searchFolded(page.summary());
            }
            for (size_t i = 0; i < entries.size(); ++i) {
                // The text is folded from what L() returns, not from the language parameter, so a
                // slot holds whatever L() gave when it was built. SearchResults builds it with
                // AppLanguage::current().
                slot->titles[i] = searchFolded(L(entries[i].title));
                if (entries[i].hint)
                    slot->hints[i] = searchFolded(L(*entries[i].hint));
            }
        }
        return *slot;
    }

} // namespace settings_search_detail

const std::array<SettingEntry, 42>& SettingEntry::all() { return settings_search_detail::entries; }

std::string SearchResult::id() const
{
    // The Turkish title is used, not its translation, so the id stays the same in every language.
    // The page prefix keeps apart rows with the same title, such as the automatic-switch row that
    // appears on both the output and input pages.
    std::string id(page.rawValue());
    id += '|';
    if (setting)
        id += setting->title;
    return id;
}

bool OfferedPages::offers(Page page) const
{
    // Only the island and battery pages depend on the Mac; every other page is always offered.
    if (page == Page::island)
        return island;
    if (page == Page::battery)
        return battery;
    return true;
}

OfferedPages OfferedPages::of(platform::Platform* platform)
{
    OfferedPages offered;
    // With no platform both flags keep their true defaults, so every page is offered.
    if (platform) {
        // Starts false and turns true on the first screen whose hasNotch() holds; later screens
        // cannot turn it back.
        offered.island = false;
        for (const auto& screen : platform->screens.screens())
            if (screen.hasNotch())
                offered.island = true;
        // The battery page is offered exactly when the power sources give smart-battery
        // properties.
        offered.battery = platform::smartBatteryProperties(platform->powerSources).has_value();
    }
    return offered;
}

std::string trimmedBlanks(std::string_view query)
{
    // Only space and tab count as blanks. A query of space, tab, "mic", space and newline trims to
    // "mic", space and newline, because the newline stops the backward scan.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!query.empty() && blank(query.front()))
        query.remove_prefix(1);
    while (!query.empty() && blank(query.back()))
        query.remove_suffix(1);
    return std::string(query);
}

std::vector<SearchResult> SearchResults(std::string_view query, const OfferedPages& offered)
{
    std::vector<SearchResult> results;
    const std::string text = trimmedBlanks(query);
    // A blank query returns no hits before any folding or cache building happens.
    if (text.empty())
        return results;
    // Folded the same way as the cached texts, so the contains test compares like with like.
    const std::u16string needle = settings_search_detail::searchFolded(text);
    // The language is read on every call, so a language change takes effect on the next keystroke
    // and builds that language's cache then.
    const auto& folded = settings_search_detail::foldedTexts(AppLanguage::current());
    for (Page page : Page::allCases()) {
        if (!offered.offers(page))
            continue;
        // A page counts once even if both its title and its summary match.
        if (base::foldedContains(folded.pageTitles[page], needle)
            || base::foldedContains(folded.pageSummaries[page], needle))
            results.push_back({page});
    }
    // Setting hits follow all page hits, in index order. A page and one of its rows can both
    // appear, as two results with different ids.
    const auto& all = SettingEntry::all();
    for (size_t i = 0; i < all.size(); ++i)
        if (base::foldedContains(folded.titles[i], needle) || base::foldedContains(folded.hints[i], needle))
            results.push_back({all[i].page, all[i]});
    return results;
}

} // namespace irvo
