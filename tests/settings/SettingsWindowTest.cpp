/*
 * Drives the launched app's settings window on a simulated machine: sidebar and page selection,
 * toolbar search and its hits, revealing a setting row, open-page notifications, language switches
 * and reopening. The fixture stores a language and a theme before launch so no setup overlay
 * appears, then reads the window's ContentView for selection, query, searching, reveal and
 * columns. Every action is followed by settle, because changes reach the view only once the run
 * loop has run. IndexWalkTest opens every index entry in each language, and RevealStepTest times
 * the scroll and the light on a long page.
 */
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "controls/SearchAnchor.h"
#include "island-views/IslandControls.h"
#include "island/NotchIsland.h"
#include "menu/WindowOpener.h"
#include "settings/ContentView.h"
#include "settings/Sidebar.h"
#include "settings/ToolbarSearch.h"
#include "shell/DelegateFixture.h"
#include "sim/SimEventSystem.h"
#include "sim/SimScreens.h"
#include "sim/SimWindowServer.h"
#include "ui/Host.h"
#include "ui/Node.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace irvo;
using ui::Query;
using ui::Role;

namespace {

// The settings window as the launch shows it, in Turkish unless told.
struct SettingsWindowTest : test::DelegateFixture {
    // Each test starts in Turkish; IndexWalkTest overrides this to open in its parameter language.
    void SetUp() override { open(AppLanguage::tr); }

    void open(AppLanguage language)
    {
        // The first run's choices are made: no setup overlay.
        mac->defaults().set(AppLanguage::settingsKey, std::string(language.rawValue()));
        // Storing both the language and the theme keeps the setup overlay away. With either one
        // missing, the launch shows it instead.
        mac->defaults().set(AppTheme::settingsKey, std::string("system"));
        launch();
        window = application.window("main");
        // An ASSERT in a helper returns only from the helper. The failure is recorded, but the
        // test body goes on running.
        ASSERT_TRUE(window);
    }
    // Closes the window and opens it again, with fresh content.
    void reopen()
    {
        // Closing and opening the window again rebuilds its content. Tests that change stored
        // defaults or screens call this so the new state is read.
        window->performClose();
        settle();
        WindowOpener::openMain(application);
        settle();
        // The window is looked up again because the closed one may have been let go.
        window = application.window("main");
        ASSERT_TRUE(window && window->isVisible());
    }
    ui::Host& host() const { return *window->host(); }
    const ContentView& content() const
    {
        // The host is searched on each call, so after a reopen or a language change this returns
        // the view that was built again.
        auto node = host().find(Query::type<ContentView>());
        EXPECT_TRUE(node);
        return *node.component<ContentView>();
    }
    // The clear button beside the text.
    void clearSearch()
    {
        // Taps the first button found inside the ToolbarSearch node, which is the clear button.
        host().find(Query::type<ToolbarSearch>()).find(Query::role(Role::button)).tap();
        settle();
    }
    // Focus moves to something that is not the field.
    void loseFocus()
    {
        // Focus is cleared through the host, not through the field, so the field's own
        // loss-of-focus handling is what runs.
        host().impl().focus(nullptr);
        settle();
    }
    ui::NodeRef field() const { return host().find(Query::role(Role::textField)); }
    ui::NodeRef sidebar() const { return host().find(Query::type<Sidebar>()); }

    // Runs the simulated machine until nothing is pending.
    void settle() { mac->runUntilIdle(); }
    // A click on the search capsule in the title bar, as the mouse makes it.
    void clickSearch()
    {
        (void)window->snapshot(1); // lays the toolbar out
        ui::Rect item = host().find(Query::type<ToolbarSearch>()).frame();
        platform::Rect frame = mac->windowServer().params(window->windowNumber()).frame;
        // The toolbar item's frame is in host coordinates, so the screen point adds the window
        // origin and the title-bar height. The point is then 8 points in from the item's left edge
        // and half its height down, which lands inside the capsule.
        platform::Point p {frame.x + item.x + 8, frame.y + window->titlebarHeight() + item.y + item.height / 2};
        // The pointer is placed at the click point before the button down and up are injected
        // there.
        mac->events().setPointerLocation(p);
        mac->events().inject(
            platform::Event::mouse(platform::EventType::leftMouseDown, p, platform::MouseButton::left));
        mac->events().inject(platform::Event::mouse(platform::EventType::leftMouseUp, p, platform::MouseButton::left));
        mac->runUntilIdle();
        advance(0.1); // the caret lands 0.05 s later
    }
    void type(const std::string& text)
    {
        field().type(text);
        settle();
    }
    // The hits listed in the sidebar, by id.
    std::vector<std::string> hitRows() const
    {
        // Keeps only sidebar buttons whose id holds a string. Search hits carry their page|title
        // id, so buttons without a string id are left out.
        std::vector<std::string> rows;
        for (auto& node : sidebar().findAll(Query::role(Role::button)))
            if (auto* id = node.id().as<std::string>())
                rows.push_back(*id);
        return rows;
    }
    void tapHit(const std::string& id)
    {
        sidebar().find(Query::id(id)).tap();
        settle();
    }

    // Set by open and reopen, and reassigned by tests that close the window themselves; it can
    // point to a different window after any reopen.
    ui::Window* window = nullptr;
};

// On a fresh window the shown title follows the selected page while the title stays Irvo. The
// mixer page is selected, every section header is listed and the search field is not there.
TEST_F(SettingsWindowTest, AFreshWindowShowsTheMixerPageSelectedUnderItsTitleWithTheFourSections)
{
    EXPECT_EQ(window->frame().width, 1000);
    EXPECT_EQ(window->shownTitle(), "Uygulama Sesleri");
    EXPECT_EQ(window->title(), "Irvo");
    EXPECT_EQ(sidebar().find(Query::role(Role::list)).selection(), ui::Tag(Page(Page::mixer)));
    EXPECT_TRUE(host().find(Query::text("Uygulama başına ses ve çıkış."))) << "the page header";
    auto texts = sidebar().texts();
    for (const char* header : {"Ses", "Fare ve Klavye", "Araçlar", "Irvo", "Dynamic Island", "Pil", "Irvo Hakkında"})
        EXPECT_NE(std::ranges::find(texts, header), texts.end()) << header;
    EXPECT_FALSE(field()) << "the search starts closed";
    EXPECT_EQ(content().query.get(), "");

    sidebar().find(Query::text("Genel")).tap();
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::general));
    EXPECT_EQ(window->shownTitle(), "Genel");
}

// With the notch gone and the window rebuilt, only the island row disappears; the Windows row
// ("Pencereler") is still listed.
TEST_F(SettingsWindowTest, WithoutANotchTheSidebarHasNoIslandRow)
{
    auto screens = mac->screens().screens();
    for (auto& screen : screens) {
        screen.safeAreaInsets = {};
        screen.auxiliaryTopLeftArea.reset();
    }
    mac->screens().setScreens(screens);
    reopen();
    auto texts = sidebar().texts();
    EXPECT_EQ(std::ranges::find(texts, "Dynamic Island"), texts.end());
    EXPECT_NE(std::ranges::find(texts, "Pencereler"), texts.end());
}

TEST_F(SettingsWindowTest, RowIconsAreOutlinesExceptTheIslandMarkAndAboutsInfoCircle)
{
    struct Case {
        Page page;
        const char* symbol;
    };
    // Each page has its own symbol name. The island gives an empty string, so it has no symbol
    // from this table.
    for (auto c :
         {Case {Page::output, "hifispeaker"}, Case {Page::mixer, "slider.horizontal.3"},
          Case {Page::privacy, "hand.raised"}, Case {Page::about, "info.circle"}, Case {Page::island, ""}}) {
        SCOPED_TRACE(std::string(c.page.rawValue()));
        EXPECT_EQ(pageRowSymbol(c.page), c.symbol);
    }
}

TEST_F(SettingsWindowTest, SearchingListsPagesBeforeSettingsWithTheirPageAsCaptionInEachLanguage)
{
    struct Case {
        AppLanguage language;
        const char* query;
        const char* firstPage;
        const char* setting;
        const char* caption;
    };
    for (auto c :
         {Case {AppLanguage::tr, "ses", "Uygulama Sesleri", "Ses sınırı", "Çıkış"},
          Case {AppLanguage::en, "volume", "App Volumes", "Volume limit", "Output"},
          Case {AppLanguage::es, "volumen", "Volumen de apps", "Límite de volumen", "Salida"}}) {
        SCOPED_TRACE(c.query);
        // The language is stored in defaults and then the window is reopened, so each case builds
        // its sidebar in that language.
        mac->defaults().set(AppLanguage::settingsKey, std::string(c.language.rawValue()));
        reopen();
        clickSearch();
        type(c.query);
        auto rows = hitRows();
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0], "mixer|");
        EXPECT_EQ(rows[1], "output|");
        // In English and Spanish the setting row is the fourth hit; in Turkish it is the fifth,
        // because "ses" also matches the shortcuts page. For example, in Turkish the hits are
        // mixer, output, shortcuts, then the mixer entry, then this row at index 4.
        EXPECT_EQ(std::ranges::find(rows, "output|Ses sınırı") - rows.begin(), 3 + (c.language == AppLanguage::tr));
        auto row = sidebar().find(Query::id(std::string("output|Ses sınırı")));
        // The row shows the translated title followed by its page name as a caption, while its id
        // stays in Turkish.
        EXPECT_EQ(row.texts(), (std::vector<std::string> {c.setting, c.caption}));
        EXPECT_EQ(sidebar().find(Query::id(std::string("mixer|"))).texts(), std::vector<std::string> {c.firstPage});
    }
}

TEST_F(SettingsWindowTest, ReturnOpensTheFirstHitAndLeavesTheSearchAsItIs)
{
    clickSearch();
    type("xyzzy");
    EXPECT_TRUE(sidebar().find(Query::text("Sonuç yok")));
    // With no hits, submitting keeps the mixer page and sets no reveal.
    field().submit();
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::mixer)) << "nothing found, nothing changes";
    EXPECT_FALSE(content().reveal.get());

    clearSearch();
    type("sınırı");
    // "sınırı" has a single hit. Submitting it selects that hit's page and reveals the row, and
    // the query, searching flag and hit list are all unchanged.
    field().submit();
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::output));
    EXPECT_EQ(window->shownTitle(), "Çıkış");
    ASSERT_TRUE(content().reveal.get());
    EXPECT_EQ(content().reveal.get()->key, "Ses sınırı");
    EXPECT_EQ(content().query.get(), "sınırı");
    EXPECT_TRUE(content().searching.get());
    EXPECT_EQ(hitRows(), std::vector<std::string> {"output|Ses sınırı"}) << "the hits stay";
}

// Every tap makes a new SearchReveal. The key is the same but the token differs, and that new
// token is what lets the row flash again.
TEST_F(SettingsWindowTest, OpeningASettingTwiceRevealsItTwiceAndAPageHitRevealsNothing)
{
    clickSearch();
    type("mikrofon");
    tapHit("input|Mikrofonu kapat");
    EXPECT_EQ(content().selection.get(), Page(Page::input));
    auto first = content().reveal.get();
    ASSERT_TRUE(first);
    tapHit("input|Mikrofonu kapat");
    auto second = content().reveal.get();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->key, first->key);
    EXPECT_NE(second->token, first->token);

    // A page hit selects its page and clears any reveal left by the earlier setting hit.
    tapHit("input|");
    EXPECT_EQ(content().selection.get(), Page(Page::input));
    EXPECT_FALSE(content().reveal.get());
}

// The search click shows every column and focuses the field straight away, but the sidebar node
// exists only after one more settle.
TEST_F(SettingsWindowTest, OpeningTheFieldBringsAHiddenSidebarBack)
{
    content().columns.set(ui::ColumnVisibility::detailOnly);
    settle();
    EXPECT_FALSE(sidebar());
    clickSearch();
    EXPECT_EQ(content().columns.get(), ui::ColumnVisibility::all);
    EXPECT_TRUE(content().searching.get());
    EXPECT_TRUE(field().isFocused());
    settle();
    EXPECT_TRUE(sidebar());
}

// Escape empties the query and closes the field. Losing focus with text keeps the field and its
// hits. Clearing keeps the field open with the sections shown, and only losing focus while it is
// empty closes it.
TEST_F(SettingsWindowTest, EscapeClearsAndClosesAndLosingFocusClosesOnlyAnEmptyField)
{
    clickSearch();
    type("ses");
    field().escape();
    settle();
    EXPECT_FALSE(content().searching.get());
    EXPECT_EQ(content().query.get(), "");
    EXPECT_FALSE(field());
    EXPECT_TRUE(sidebar().find(Query::text("Fare ve Klavye"))) << "the sections are back";

    clickSearch();
    type("ses");
    loseFocus();
    EXPECT_TRUE(content().searching.get());
    EXPECT_EQ(content().query.get(), "ses");
    EXPECT_TRUE(sidebar().find(Query::id(std::string("mixer|")))) << "the hits stay";

    clearSearch();
    EXPECT_TRUE(content().searching.get()) << "clearing keeps the field open";
    EXPECT_TRUE(sidebar().find(Query::text("Fare ve Klavye")));
    // The field has to hold focus again before losing focus can close it.
    type(""); // back in the field
    loseFocus();
    EXPECT_FALSE(content().searching.get());
}

// A notification whose payload is a Page selects that page and leaves the search as it was; a
// string payload or no payload changes nothing.
TEST_F(SettingsWindowTest, AnOpenPageNotificationSelectsAPageAndIgnoresAnythingElse)
{
    clickSearch();
    type("ses");
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(Page::openPageNotification, Page(Page::privacy));
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::privacy));
    EXPECT_EQ(window->shownTitle(), "Gizlilik");
    EXPECT_EQ(content().query.get(), "ses");
    EXPECT_TRUE(content().searching.get());

    center.post(Page::openPageNotification, std::string("mixer"));
    center.post(Page::openPageNotification);
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::privacy));

    // What the menu-bar panel does to show a page: open the window, then ask.
    window->performClose();
    settle();
    WindowOpener::openMain(application);
    // The notification is posted straight after openMain, before settling, and the reopened window
    // still ends up on the equalizer page.
    center.post(Page::openPageNotification, Page(Page::equalizer));
    settle();
    window = application.window("main");
    EXPECT_EQ(window->shownTitle(), "Ekolayzer");
}

// Switching language rebuilds the sidebar and the page in English but keeps the selected page, the
// query and the open field.
TEST_F(SettingsWindowTest, ALanguageChoiceRebuildsSidebarAndPageButKeepsTheNavigationState)
{
    base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(Page::output));
    clickSearch();
    type("ses");
    delegate().languageStore().set(AppLanguage::en);
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::output));
    EXPECT_EQ(content().query.get(), "ses");
    EXPECT_TRUE(content().searching.get());
    EXPECT_EQ(window->shownTitle(), "Output");
    EXPECT_TRUE(host().find(Query::text("Output devices and volume."))) << "the page header";
    // "ses" is no word of the English texts.
    EXPECT_EQ(hitRows(), std::vector<std::string> {"windows|Son pencere kapanınca uygulamayı kapat"});
}

TEST_F(SettingsWindowTest, AWindowOpenedAgainStartsOverOnTheMixerPage)
{
    base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(Page::about));
    clickSearch();
    type("ses");
    window->performClose();
    settle();
    // Goes through the delegate's reopen path. It returns true and, after settling, there is a
    // visible main window back on the mixer page with the search closed.
    EXPECT_TRUE(delegate().applicationShouldHandleReopen(false));
    settle();
    window = application.window("main");
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(content().selection.get(), Page(Page::mixer));
    EXPECT_EQ(content().query.get(), "");
    EXPECT_FALSE(content().searching.get());
}

TEST_F(SettingsWindowTest, TheSupportPageMakesTheInstallIdWhenItIsBuilt)
{
    // No id exists until the support page is built; posting that page and settling stores a
    // 32-character one.
    EXPECT_FALSE(mac->defaults().has("irvoInstallID"));
    base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(Page::support));
    settle();
    EXPECT_EQ(mac->defaults().string("irvoInstallID").value_or("").size(), 32u);
}

TEST_F(SettingsWindowTest, TheShortcutsPageFromTheSidebarAndItsOptionsFromTheSearch)
{
    sidebar().find(Query::text("Klavye Kısayolları")).tap();
    settle();
    EXPECT_EQ(content().selection.get(), Page(Page::shortcuts));
    EXPECT_TRUE(host().find(Query::text("Öndeki uygulamanın sesini aç")));
    EXPECT_TRUE(host().find(Query::text("Genel Kısayollar")));

    sidebar().find(Query::text("Genel")).tap();
    settle();
    clickSearch();
    type("yazılımsal");
    tapHit("shortcuts|Ses tuşlarını yazılımsal ses için kullan");
    EXPECT_EQ(content().selection.get(), Page(Page::shortcuts));
    ASSERT_TRUE(content().reveal.get());
    EXPECT_TRUE(host().find(Query::anchor("Ses tuşlarını yazılımsal ses için kullan")));
    // Both anchors are present once the page is shown, so the page marks more rows than just the
    // one being revealed.
    EXPECT_TRUE(host().find(Query::anchor("Caps Lock ve klavye dili göstergesi")));
}

// A click on the part of the settings window that another app's window
// leaves visible brings it to the front and gives the app the menu bar.
TEST_F(SettingsWindowTest, AClickOnACoveredWindowBringsItToTheFrontAndActivatesTheApp)
{
    auto& server = mac->windowServer();
    const platform::Rect frame = server.params(window->windowNumber()).frame;
    const int32_t safari = *mac->workspace().pid("com.apple.Safari");
    const uint32_t browser
        = server.addAppWindow(safari, "Safari", {frame.x + frame.width / 2, frame.y, frame.width, frame.height});
    mac->workspace().activate(safari);
    settle();
    const platform::Point covered {frame.x + frame.width * 0.75, frame.y + frame.height / 2};
    ASSERT_EQ(server.windowAt(covered), browser);
    ASSERT_FALSE(application.isActive());

    // On the sidebar, which Safari's window leaves in view.
    const platform::Point p {frame.x + 60, frame.y + frame.height / 2};
    mac->events().inject(platform::Event::mouse(platform::EventType::leftMouseDown, p, platform::MouseButton::left));
    mac->events().inject(platform::Event::mouse(platform::EventType::leftMouseUp, p, platform::MouseButton::left));
    settle();
    // After the click the covered point belongs to the settings window, so it was raised above
    // Safari's window, and the app became active with its window key.
    EXPECT_EQ(server.windowAt(covered), window->windowNumber()) << "still behind";
    EXPECT_TRUE(application.isActive());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(
        mac->workspace().frontmostApplication()->processIdentifier,
        mac->workspace().currentApplication().processIdentifier);
}

// The island's empty shelf offers its settings: the gear and the plus each
// open the settings window on the Island page, also when it was closed.
TEST_F(SettingsWindowTest, TheShelfsGearAndPlusOpenTheIslandPageFromAClosedWindow)
{
    auto& island = delegate().island();
    ASSERT_TRUE(island.panel());
    ui::Host& islandHost = *island.panel()->host();
    island.showsMusic = false; // the shelf shows when nothing is running
    for (std::string symbol : {"gearshape", "plus"}) {
        SCOPED_TRACE(symbol);
        window->performClose();
        settle();
        // A closed window may be let go once it is off screen: ask the application.
        ui::Window* closed = application.window("main");
        ASSERT_FALSE(closed && closed->isVisible());
        // Hovering brings up the shelf. The panel's host is updated explicitly so the buttons
        // exist before they are searched.
        island.setHovering(true);
        settle();
        islandHost.update();
        ui::NodeRef button;
        // Buttons are told apart by symbol name; if several match, the last one is kept.
        for (auto& b : islandHost.findAll(Query::type<IslandButton>()))
            if (b.component<IslandButton>()->symbol == symbol)
                button = b;
        ASSERT_TRUE(button) << "the shelf is not shown";
        button.find(Query::role(Role::button)).tap();
        settle();
        // A tap ends the hover as well as opening the window on the island page.
        EXPECT_FALSE(island.hovering());
        window = application.window("main");
        ASSERT_TRUE(window && window->isVisible()) << "no window opened";
        EXPECT_EQ(content().selection.get(), Page(Page::island));
    }
}

// Every row the search index names, opened in each language: its page
// scrolls it into view and the row flashes its highlight.
struct IndexWalkTest : SettingsWindowTest, testing::WithParamInterface<AppLanguage> {
    // Opens the window in the language given as the test parameter.
    void SetUp() override { open(GetParam()); }
};

TEST_P(IndexWalkTest, EveryIndexedRowComesIntoViewAndFlashes)
{
    // The update rows show once the updater has its controller.
    delegate().updater().controller = std::make_shared<test::FakeUpdateController>();
    (void)window->snapshot(1);
    const ui::Size size = host().size();
    const OfferedPages offered = OfferedPages::of(&mac->platform());
    int walked = 0;
    for (const SettingEntry& entry : SettingEntry::all()) {
        if (!offered.offers(entry.page))
            continue;
        const std::string key(entry.title);
        SCOPED_TRACE(key);
        content().selection.set(entry.page);
        // The page and the reveal are set directly on the ContentView, without going through the
        // search field.
        content().reveal.set(SearchReveal::make(key));
        settle();
        advance(0.6); // past the wait, the scroll and the light's delay
        (void)window->snapshot(1);
        auto row = host().find(Query::anchor(key));
        ASSERT_TRUE(row) << "no row carries the key";
        const ui::Rect frame = row.frame();
        EXPECT_GE(frame.center().y, 0);
        // Passes only if the row's centre lies within the host's height once the scroll has
        // finished.
        EXPECT_LE(frame.center().y, size.height) << "scrolled out of view";
        auto anchor = row.parent();
        ASSERT_TRUE(anchor.component<SearchAnchor>()) << "marked without the highlight";
        EXPECT_TRUE(anchor.component<SearchAnchor>()->lit.get()) << "did not flash";
        advance(3); // the light goes out
        ++walked;
    }
    EXPECT_EQ(walked, static_cast<int>(SettingEntry::all().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, IndexWalkTest, testing::Values(AppLanguage::tr, AppLanguage::en, AppLanguage::es),
    [](const testing::TestParamInfo<AppLanguage>& info) { return std::string(info.param.rawValue()); });

} // namespace

namespace {

// A long page under a reveal the test sets, as the window hosts its pages.
struct LongPage : ui::Component {
    explicit LongPage(base::Property<std::optional<SearchReveal>>& reveal)
        : reveal(&reveal)
    {
    }
    base::Property<std::optional<SearchReveal>>* reveal;
    ui::View body(ui::Context&) const override
    {
        using namespace ui;
        auto request = reveal->get();
        return ScrollReader([request](const ScrollProxy& proxy) -> View {
            Children rows;
            for (int i = 0; i < 30; ++i) {
                std::string title = "Satır " + std::to_string(i);
                rows.push_back(searchAnchor(Text(title).frame(Frame {.height = 40}), title));
            }
            return ScrollView(VStack({.spacing = 0}, std::move(rows)))
                .environment(searchReveal, request)
                .task(request, [proxy, request] { return ContentView::revealStep(proxy, request); });
        });
    }
};

struct RevealStepTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
};

TEST_F(RevealStepTest, TheRowComesToTheMiddleAfterTheWaitAndLightsUpOnTheWay)
{
    base::Property<std::optional<SearchReveal>> reveal;
    ui::Host host(ui::View(LongPage(reveal)), ui::HostOptions {.loop = &mac->loop(), .size = {300, 200}});
    host.update();
    auto row = [&] { return host.find(Query::anchor("Satır 20")); };
    // With 40-point rows and no spacing, row 20 starts near 800, well below the 200-point view.
    const double start = row().frame().y;
    EXPECT_GT(start, 200) << "below the visible area";

    reveal.set(SearchReveal::make("Satır 20"));
    advance(0.1);
    EXPECT_EQ(row().frame().y, start) << "nothing moves during the wait";
    advance(0.2); // the scroll runs from 0.12 s on
    EXPECT_TRUE(row().parent().component<SearchAnchor>()->lit.get());
    advance(0.5);
    // The centred row sits at 100, which is half the host's height of 200.
    EXPECT_NEAR(row().frame().center().y, 100, 1) << "centred";

    // A key that no row has scrolls nothing.
    const double now = row().frame().y;
    reveal.set(SearchReveal::make("Yok"));
    advance(1);
    EXPECT_EQ(row().frame().y, now);
}

} // namespace
