/*
 * Checks ui::Application against the simulated Mac. It covers activation policy and activation,
 * and window scenes opened once by identifier, rebuilt after close, and sized by default or to
 * their content. It covers the main menu's titles in the menu bar, its items and key equivalents.
 * Keys posted with only a code and flags are turned into text or menu shortcuts through the
 * current keyboard layout. It also covers the reopen callback, which is told whether a titled
 * window is visible.
 */
#include "AppKitFixture.h"

#include "appkit/Application.h"
#include "appkit/Panel.h"
#include "base/NotificationCenter.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct ApplicationTest : test::AppKitFixture {
    // A settings page whose state lives as long as its window.
    struct Page : ui::Component {
        // Page has no state of its own; the scene's content closure counts how often it is built.
        ui::View body(ui::Context&) const override { return ui::Text("Sayfa"); }
    };
};

TEST_F(ApplicationTest, ActivationPolicyAndActivation)
{
    ui::Application app(platform());
    const int32_t own = mac->workspace().ownPID();
    EXPECT_EQ(app.activationPolicy(), ActivationPolicy::accessory) << "a menu-bar app starts as an accessory";
    EXPECT_FALSE(app.isActive());
    app.setActivationPolicy(ActivationPolicy::regular);
    app.activate();
    EXPECT_TRUE(app.isActive());
    EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, own);
    // activate is counted once as an activation request on the simulated application.
    EXPECT_EQ(mac->application().activationRequests(), 1);
    // Clicking another app's window deactivates it.
    for (auto& info : mac->windowServer().windowList(WindowListOption::onScreenOnly))
        if (info.ownerName == "Finder") {
            click({info.bounds.x + 30, info.bounds.y + 70});
            break;
        }
    EXPECT_FALSE(app.isActive());
}

TEST_F(ApplicationTest, WindowScenesOpenOnceByIdentifierAndForgetTheirStateOnClose)
{
    ui::Application app(platform());
    int built = 0;
    app.addWindowScene(
        {.identifier = "main",
         .title = "Irvo",
         .defaultSize = {1000, 680},
         .titlebar = ui::TitlebarStyle::unifiedToolbar,
         .content = [&] {
             ++built;
             return ui::View(Page {});
         }});
    app.addWindowScene(
        {.identifier = "onboarding",
         .title = "Irvo'ya Hoş Geldiniz",
         .titlebar = ui::TitlebarStyle::hidden,
         .sizeToContent = true,
         .content = [] { return ui::Text("Merhaba").padding(40); }});
    // An identifier with no registered scene opens nothing and returns null.
    EXPECT_EQ(app.openWindow("nothing"), nullptr);

    ui::Window* main = app.openWindow("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->identifier(), "main");
    EXPECT_EQ(main->title(), "Irvo");
    // The height is the content's 680 plus 52 points of unified toolbar title bar, which gives
    // 732.
    EXPECT_EQ(main->frame().size(), (Size {1000, 680 + 52}));
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isKeyWindow());
    EXPECT_FALSE(app.isActive()) << "opening a window does not activate the app";
    EXPECT_EQ(app.window("main"), main);
    // firstWindow matches the start of an identifier, so "ma" finds "main".
    EXPECT_EQ(app.firstWindow("ma"), main);
    EXPECT_TRUE(app.hasVisibleTitledWindow());
    // Passing a window excludes it from the check, so with only main open the answer is false.
    EXPECT_FALSE(app.hasVisibleTitledWindow(main));
    // A second open brings the same window forward.
    EXPECT_EQ(app.openWindow("main"), main);
    // The second open reuses the window, so the content closure ran only once.
    EXPECT_EQ(built, 1);

    // Sized to its content and centred, without a title bar.
    ui::Window* onboarding = app.openWindow("onboarding");
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->titlebarHeight(), 0);
    EXPECT_LT(onboarding->frame().width, 300);
    auto visible = mac->screens().screens()[0].visibleFrame;
    // Horizontally centred, within one point, on the first screen's visible frame.
    EXPECT_NEAR(onboarding->frame().midX(), visible.midX(), 1);

    // Closing discards the window (on the next turn); opening again builds it anew.
    std::vector<std::string> closing;
    auto note = base::NotificationCenter::defaultCenter().addObserver(
        ui::windowWillCloseNotification, [&](const base::Notification& n) {
            // any_cast on a pointer returns null for any other object type, so such notifications
            // are ignored.
            if (auto w = std::any_cast<ui::Window*>(&n.object))
                closing.push_back((*w)->identifier());
        });
    click(globalPoint(*main, main->buttonFrame(ui::Window::TitlebarButton::close).center()));
    // The close notification arrives during the click, but the window is dropped from the app only
    // after the next idle run.
    EXPECT_EQ(closing, std::vector<std::string> {"main"});
    mac->runUntilIdle();
    EXPECT_EQ(app.window("main"), nullptr);
    ui::Window* again = app.openWindow("main");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(built, 2);
    // dismissWindow discards the window the same way, also after the next idle run.
    app.dismissWindow("main");
    mac->runUntilIdle();
    EXPECT_EQ(app.window("main"), nullptr);

    // The environment's open-window action.
    auto open = app.openWindowAction();
    open("main");
    EXPECT_NE(app.window("main"), nullptr);
}

TEST_F(ApplicationTest, MainMenuInTheMenuBarAndItsKeyEquivalents)
{
    ui::Application app(platform());
    int settings = 0;
    app.addWindowScene({.identifier = "main", .title = "Irvo", .content = [&] {
                            ++settings;
                            return ui::Text("Ayarlar");
                        }});
    EXPECT_EQ(app.appMenu()->title, "Irvo");
    // An empty menu title means the app menu. Its settings item opens the main scene, so the
    // content closure runs.
    EXPECT_TRUE(app.performMenuItem("", "Ayarlar…"));
    EXPECT_EQ(settings, 1);
    // performMenuItem returns false for an item that has no action.
    EXPECT_FALSE(app.performMenuItem("", "Irvo Hakkında")) << "an item without an action is disabled";
    // It also returns false for a menu that does not exist.
    EXPECT_FALSE(app.performMenuItem("Yok", "Kapat"));

    // The menu titles are clickable only while the app owns the menu bar.
    auto windowsAt = [&](Point p) { return mac->windowServer().windowAt(p); };
    // As an accessory the app has no window at the menu-title point.
    EXPECT_FALSE(windowsAt({60, 12}).has_value());
    app.setActivationPolicy(ActivationPolicy::regular);
    app.activate();
    mac->runUntilIdle();
    ASSERT_TRUE(windowsAt({60, 12}).has_value());
    click({60, 12}); // the bold app name
    ASSERT_NE(app.openMenu(), nullptr);
    ASSERT_TRUE(app.openMenu()->isOpen());
    EXPECT_EQ(app.openMenu()->menu().title, "Irvo");
    // The menu opens at y 33, below the menu bar.
    EXPECT_EQ(app.openMenu()->frame().y, 33);
    // Choosing "Irvo'dan Çık" asks the app to quit.
    auto* session = app.openMenu();
    auto origin = session->frame().origin();
    const auto& items = session->menu().items;
    // This is the index of the quit item. It would equal items.size() if the title were absent.
    size_t quit
        = std::find_if(items.begin(), items.end(), [](const ui::MenuItem& i) { return i.title == "Irvo'dan Çık"; })
        - items.begin();
    click(origin + session->itemFrame(quit).center());
    EXPECT_EQ(mac->application().terminateRequests(), 1);

    // Command-Q in a key window of the app does the same; Command-W closes the window.
    ASSERT_NE(app.openWindow("main"), nullptr);
    // Command with key 12 ("q") requests termination again; Command with key 13 ("w") closes the
    // key window, and the scene discards it.
    key(12, "q", EventFlags::command);
    EXPECT_EQ(mac->application().terminateRequests(), 2);
    key(13, "w", EventFlags::command);
    EXPECT_EQ(app.window("main"), nullptr) << "closed, and a scene's window is discarded";

    // Back to an accessory: the titles are not the app's any more.
    app.setActivationPolicy(ActivationPolicy::accessory);
    EXPECT_FALSE(windowsAt({60, 12}).has_value());
}

TEST_F(ApplicationTest, PostedKeysCarryWhatTheyTypeSoCommandVReachesPasteAndAKeyTypes)
{
    // Posted as the app posts on the user's behalf: key code and flags only.
    auto post = [&](uint16_t keyCode, uint64_t flags) {
        for (bool down : {true, false}) {
            Event event = Event::keyboard(keyCode, down);
            event.flags = flags;
            mac->events().post(TapLocation::hid, std::move(event));
        }
        mac->runUntilIdle();
    };
    mac->privacy().setTrusted(true);
    ui::Application app(platform());
    base::Property<std::string> text;
    int pasted = 0;
    ui::MenuItem paste {.title = "Yapıştır", .keyEquivalent = "v"};
    paste.action = [&] { ++pasted; };
    app.setMainMenu(nullptr, {std::make_shared<class ui::Menu>("Düzen", std::vector<ui::MenuItem> {paste})});
    app.addWindowScene({.identifier = "main", .title = "Irvo", .content = [&] {
                            return ui::TextField("Ad", ui::bind(text)).frame({.width = 200});
                        }});
    auto* w = app.openWindow("main");
    ASSERT_NE(w, nullptr);
    mac->runUntilIdle();
    auto field = w->host()->find(ui::Query::role(ui::Role::textField));
    ASSERT_TRUE(field);
    // The click focuses the text field so that plain keys type into it.
    click(globalPoint(*w, field.frame().center() + w->contentLayoutRect().origin()));

    post(0, 0); // the key of "a" on the U.S. layout
    post(0, EventFlags::shift);
    EXPECT_EQ(text.get(), "aA");
    // Command-V goes to the paste item's key equivalent and types nothing into the field.
    post(9, EventFlags::command);
    EXPECT_EQ(pasted, 1);
    EXPECT_EQ(text.get(), "aA");
    // On Turkish F the U.S. "v" key types "c", and "v" sits on the U.S. "c" key.
    mac->inputSources().select(sim::SimInputSources::turkishF);
    // On Turkish F key 9 types "c". The key equivalent follows the character, so Command with key
    // 9 no longer pastes and Command with key 8 ("v") does.
    post(9, 0);
    EXPECT_EQ(text.get(), "aAc");
    post(9, EventFlags::command);
    EXPECT_EQ(pasted, 1);
    post(8, EventFlags::command);
    EXPECT_EQ(pasted, 2);
    auto posted = mac->events().posted();
    ASSERT_FALSE(posted.empty());
    // The last posted event is placed at the current pointer location.
    EXPECT_EQ(posted.back().location, mac->events().pointerLocation()) << "made where the pointer is";
}

TEST_F(ApplicationTest, ReopenAsksTheDelegateWithWhetherAWindowShows)
{
    ui::Application app(platform());
    app.addWindowScene({.identifier = "main", .title = "Irvo", .content = [] { return ui::Text("x"); }});
    std::vector<bool> asked;
    app.onReopen = [&](bool visible) { asked.push_back(visible); };
    app.reopen();
    app.openWindow("main");
    app.reopen();
    // The first reopen has no window open, so it passes false. After main opens, the second reopen
    // passes true.
    EXPECT_EQ(asked, (std::vector<bool> {false, true}));
    // Panels and other untitled windows do not count.
    app.dismissWindow("main");
    // A panel is an untitled window, so after main is dismissed reopen reports false.
    ui::Panel panel(platform(), {.contentSize = {100, 100}});
    panel.orderFront();
    app.reopen();
    EXPECT_EQ(asked.back(), false);
}

} // namespace
