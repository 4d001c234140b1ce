/*
 * Tests the `Page` values behind the settings sidebar. `pageCases` lists every page in sidebar
 * order with its raw value, symbol name and tint. It also gives its title and summary in Turkish,
 * English and Spanish. The tests check each against the page's accessors after storing each
 * language in turn, plus exact raw-value parsing, hashing and identity.
 */
#include "app/Page.h"
#include "app/AppLanguage.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace irvo;

namespace {

struct PageTest : test::MacFixture {
    AppLanguage::Installation installation {mac->platform()};

    void use(AppLanguage language) { mac->defaults().set(AppLanguage::settingsKey, std::string(language.rawValue())); }
};

struct PageCase {
    Page page;
    const char* raw;
    const char* symbol;
    SystemColor tint;
    // Indexed directly with an `AppLanguage`, so the entries follow tr, en, es.
    const char* title[3]; // tr, en, es
    const char* summary[3];
};

// Rows must stay in the order of `Page::allCases()`, since the test compares them by index.
const PageCase pageCases[] = {
    {Page::mixer,
     "mixer",
     "slider.horizontal.3",
     SystemColor::pink,
     {"Uygulama Sesleri", "App Volumes", "Volumen de apps"},
     {"Uygulama başına ses ve çıkış.", "Per-app volume and output.", "Volumen y salida por app."}},
    {Page::output,
     "output",
     "hifispeaker.fill",
     SystemColor::blue,
     {"Çıkış", "Output", "Salida"},
     {"Çıkış aygıtları ve ses düzeyi.", "Output devices and volume.", "Dispositivos de salida y volumen."}},
    {Page::input,
     "input",
     "mic.fill",
     SystemColor::orange,
     {"Giriş", "Input", "Entrada"},
     {"Mikrofon seçimi ve düzeyi.", "Microphone choice and level.", "Selección y nivel del micrófono."}},
    {Page::equalizer,
     "equalizer",
     "slider.vertical.3",
     SystemColor::purple,
     {"Ekolayzer", "Equalizer", "Ecualizador"},
     {"Sistem geneli 10 bantlı ekolayzer.", "System-wide 10-band equalizer.",
      "Ecualizador de 10 bandas para todo el sistema."}},
    {Page::pointer,
     "pointer",
     "computermouse.fill",
     SystemColor::teal,
     {"Fare ve Trackpad", "Mouse & Trackpad", "Ratón y trackpad"},
     {"Kaydırma yönü, yumuşak kaydırma ve fare tuşları.", "Scroll direction, smooth scrolling and mouse buttons.",
      "Dirección de desplazamiento, desplazamiento suave y botones del ratón."}},
    {Page::shortcuts,
     "shortcuts",
     "command",
     SystemColor::indigo,
     {"Klavye Kısayolları", "Keyboard Shortcuts", "Atajos de teclado"},
     {"Ses, pencere ve pano kısayolları.", "Sound, window and clipboard shortcuts.",
      "Atajos de sonido, ventanas y portapapeles."}},
    {Page::displays,
     "displays",
     "sun.max.fill",
     SystemColor::yellow,
     {"Ekranlar", "Displays", "Pantallas"},
     {"Harici ekran parlaklığı ve çözünürlüğü.", "External display brightness and resolution.",
      "Brillo y resolución de las pantallas externas."}},
    {Page::windows,
     "windows",
     "rectangle.on.rectangle",
     SystemColor::cyan,
     {"Pencereler", "Windows", "Ventanas"},
     {"Alt-Tab, Dock önizlemesi ve yerleştirme.", "Alt-Tab, Dock previews and snapping.",
      "Alt-Tab, previsualización en el Dock y colocación."}},
    {Page::island,
     "island",
     "irvo.island",
     SystemColor::black,
     {"Dynamic Island", "Dynamic Island", "Dynamic Island"},
     {"Çentikte çalan müzik ve uygulamalar.", "Now playing and apps in the notch.",
      "Música en reproducción y apps en el notch."}},
    {Page::finder,
     "finder",
     "folder.fill",
     SystemColor::blue,
     {"Finder", "Finder", "Finder"},
     {"Kes, Enter ile aç, Delete ile sil.", "Cut, open with Enter, delete with Delete.",
      "Cortar, abrir con Enter y borrar con Delete."}},
    {Page::clipboard,
     "clipboard",
     "doc.on.clipboard.fill",
     SystemColor::brown,
     {"Pano Geçmişi", "Clipboard History", "Historial del portapapeles"},
     {"Pano geçmişi.", "Clipboard history.", "Historial del portapapeles."}},
    {Page::battery,
     "battery",
     "battery.75percent",
     SystemColor::green,
     {"Pil", "Battery", "Batería"},
     {"Pil sağlığı ve şarj.", "Battery health and charging.", "Estado y carga de la batería."}},
    {Page::general,
     "general",
     "gearshape.fill",
     SystemColor::gray,
     {"Genel", "General", "General"},
     {"Dil, görünüm, açılış ve güncellemeler.", "Language, appearance, startup and updates.",
      "Idioma, apariencia, inicio y actualizaciones."}},
    {Page::privacy,
     "privacy",
     "hand.raised.fill",
     SystemColor::blue,
     {"Gizlilik", "Privacy", "Privacidad"},
     {"İzinler ve paylaşılan veriler.", "Permissions and shared data.", "Permisos y datos compartidos."}},
    {Page::support,
     "support",
     "lifepreserver.fill",
     SystemColor::red,
     {"Destek", "Support", "Soporte"},
     {"Kullanıcı ID ve destek modu.", "User ID and support mode.", "ID de usuario y modo de soporte."}},
    {Page::about,
     "about",
     "info",
     SystemColor::gray,
     {"Irvo Hakkında", "About Irvo", "Acerca de Irvo"},
     {"Sürüm, bağlantılar ve geri bildirim.", "Version, links and feedback.", "Versión, enlaces y comentarios."}},
};

TEST_F(PageTest, EveryPageInEveryLanguage)
{
    // Stops before indexing `allCases()` past its end if the table and the enumeration differ in
    // size.
    ASSERT_EQ(std::size(pageCases), Page::allCases().size());
    for (size_t i = 0; i < std::size(pageCases); ++i) {
        const auto& c = pageCases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Page::allCases()[i], c.page); // sidebar order
        EXPECT_EQ(c.page.rawValue(), c.raw);
        EXPECT_EQ(Page::fromRawValue(c.raw), c.page);
        EXPECT_EQ(c.page.symbol(), c.symbol);
        EXPECT_EQ(c.page.tint(), c.tint);
        // Titles and summaries read the language again on each call, so storing the choice is
        // enough to switch them.
        for (auto language : AppLanguage::allCases()) {
            use(language);
            EXPECT_EQ(c.page.title(), c.title[language]);
            EXPECT_EQ(c.page.summary(), c.summary[language]);
        }
    }
}

// `fromRawValue` matches exactly: other case, leading or trailing spaces, empty and unknown names
// all give nullopt.
TEST_F(PageTest, RawValuesMatchExactly)
{
    for (const char* raw : {"Mixer", " mixer", "mixer ", "", "MIXER", "settings"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(Page::fromRawValue(raw), std::nullopt);
    }
    EXPECT_EQ(Page::allCases().front(), Page::mixer);
    EXPECT_EQ(Page::allCases().back(), Page::about);
}

TEST_F(PageTest, TitlesFollowTheLanguageAtEachRead)
{
    Page page = Page::about;
    use(AppLanguage::tr);
    EXPECT_EQ(page.title(), "Irvo Hakkında");
    EXPECT_EQ(Page(Page::clipboard).summary(), "Pano geçmişi.");
    use(AppLanguage::en);
    EXPECT_EQ(page.title(), "About Irvo");
}

TEST(PageValue, HashesAsItsRawValueAndIsItsOwnIdentity)
{
    // A page hashes like its raw value and is its own id; the 16 pages are distinct in the set.
    // `name` gives a `SystemColor`'s lowercase name, for example mixer's tint is "pink".
    std::unordered_set<Page> seen;
    for (auto page : Page::allCases()) {
        EXPECT_EQ(std::hash<Page> {}(page), std::hash<std::string_view> {}(page.rawValue()));
        EXPECT_EQ(page.id(), page);
        seen.insert(page);
    }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(name(SystemColor::black), "black");
    EXPECT_EQ(name(Page(Page::mixer).tint()), "pink");
}

} // namespace
