/*
 * Keeps every page's fixed data in one table indexed by the page's enum value, and answers each
 * page accessor from its row. Titles and summaries are Turkish source texts passed through `L` on
 * each call, so they follow the current interface language. Raw values, symbols and tints are
 * returned as stored. `name()` maps a system colour to its lower-case name.
 */
#include "app/Page.h"

#include "app/Localization.h"

namespace irvo {

namespace {
    // One row per page; all fields are views of string literals or enum values, so rows can live
    // in a constexpr array.
    struct PageInfo {
        std::string_view rawValue;
        std::string_view title; // Turkish source texts
        std::string_view summary;
        std::string_view symbol;
        SystemColor tint;
    };

    // In the order of `Page::Value`.
    constexpr std::array<PageInfo, 16> pages {{
        {"mixer", "Uygulama Sesleri", "Uygulama başına ses ve çıkış.", "slider.horizontal.3", SystemColor::pink},
        {"output", "Çıkış", "Çıkış aygıtları ve ses düzeyi.", "hifispeaker.fill", SystemColor::blue},
        {"input", "Giriş", "Mikrofon seçimi ve düzeyi.", "mic.fill", SystemColor::orange},
        {"equalizer", "Ekolayzer", "Sistem geneli 10 bantlı ekolayzer.", "slider.vertical.3", SystemColor::purple},
        {"pointer", "Fare ve Trackpad", "Kaydırma yönü, yumuşak kaydırma ve fare tuşları.", "computermouse.fill",
         SystemColor::teal},
        {"shortcuts", "Klavye Kısayolları", "Ses, pencere ve pano kısayolları.", "command", SystemColor::indigo},
        {"displays", "Ekranlar", "Harici ekran parlaklığı ve çözünürlüğü.", "sun.max.fill", SystemColor::yellow},
        {"windows", "Pencereler", "Alt-Tab, Dock önizlemesi ve yerleştirme.", "rectangle.on.rectangle",
         SystemColor::cyan},
        {"island", "Dynamic Island", "Çentikte çalan müzik ve uygulamalar.", "irvo.island", SystemColor::black},
        {"finder", "Finder", "Kes, Enter ile aç, Delete ile sil.", "folder.fill", SystemColor::blue},
        {"clipboard", "Pano Geçmişi", "Pano geçmişi.", "doc.on.clipboard.fill", SystemColor::brown},
        {"battery", "Pil", "Pil sağlığı ve şarj.", "battery.75percent", SystemColor::green},
        {"general", "Genel", "Dil, görünüm, açılış ve güncellemeler.", "gearshape.fill", SystemColor::gray},
        {"privacy", "Gizlilik", "İzinler ve paylaşılan veriler.", "hand.raised.fill", SystemColor::blue},
        {"support", "Destek", "Kullanıcı ID ve destek modu.", "lifepreserver.fill", SystemColor::red},
        {"about", "Irvo Hakkında", "Sürüm, bağlantılar ve geri bildirim.", "info", SystemColor::gray},
    }};

    // Indexes by the enum's underlying value, so the n-th enumerator reads the n-th row.
    // Reordering either the rows or `Page::Value` alone would mismatch every page after the
    // change.
    const PageInfo& info(Page page) { return pages[static_cast<size_t>(static_cast<Page::Value>(page))]; }
}

std::string_view name(SystemColor color)
{
    switch (color) {
    case SystemColor::red:
        return "red";
    case SystemColor::orange:
        return "orange";
    case SystemColor::yellow:
        return "yellow";
    case SystemColor::green:
        return "green";
    case SystemColor::teal:
        return "teal";
    case SystemColor::cyan:
        return "cyan";
    case SystemColor::blue:
        return "blue";
    case SystemColor::indigo:
        return "indigo";
    case SystemColor::purple:
        return "purple";
    case SystemColor::pink:
        return "pink";
    case SystemColor::brown:
        return "brown";
    case SystemColor::gray:
        return "gray";
    case SystemColor::black:
        return "black";
    }
    // Reached only for a value outside the listed enumerators, which gets an empty name.
    return "";
}

std::optional<Page> Page::fromRawValue(std::string_view raw)
{
    // A linear search comparing raw values exactly; "Finder" with a capital letter gives none.
    for (auto page : allCases()) {
        if (info(page).rawValue == raw)
            return page;
    }
    return std::nullopt;
}

std::string_view Page::rawValue() const { return info(*this).rawValue; }
// Translated again on every call, so a language change shows the next time the title is read.
std::string Page::title() const { return L(info(*this).title); }
std::string Page::summary() const { return L(info(*this).summary); }
// Returned as stored and never passed through the translation tables.
std::string_view Page::symbol() const { return info(*this).symbol; }
SystemColor Page::tint() const { return info(*this).tint; }

} // namespace irvo
