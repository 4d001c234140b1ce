/*
 * Exercises the window layer against a simulated Mac: frame geometry and its top-left flip,
 * stacking by level and recency, title-bar buttons and drags, routing of clicks and keys to
 * content, key and activation rules, appearance, and sheets. Each case builds windows through the
 * fixture's platform(), drives them with synthetic clicks, drags, keys and clock advances, and
 * checks results on the window itself and in the simulated window server's list. The fixture adds
 * onscreenOrder, which reads on-screen window numbers in the server's list order, and titled,
 * which builds a window from a title, an origin and a content size.
 */
#include "AppKitFixture.h"

#include "appkit/Panel.h"
#include "base/NotificationCenter.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;
using irvo::ui::Window;

namespace {

struct WindowTest : test::AppKitFixture {
    // Collects window numbers in the order the window server lists on-screen windows; the cases
    // read index 0 as the frontmost.
    std::vector<uint32_t> onscreenOrder()
    {
        std::vector<uint32_t> numbers;
        for (const auto& w : mac->windowServer().windowList(WindowListOption::onScreenOnly))
            numbers.push_back(w.number);
        return numbers;
    }
    // The content size defaults to 400 × 300, and the frame grows by the title bar, so a default
    // standard window is 400 × 328.
    std::unique_ptr<Window> titled(std::string title, Point origin, Size size = {400, 300})
    {
        auto w = std::make_unique<Window>(
            platform(), ui::WindowOptions {.title = std::move(title), .contentSize = size, .origin = origin});
        return w;
    }
};

TEST_F(WindowTest, FramesAreBottomLeftOnTheWindowServerTopLeft)
{
    // A 400 × 300 content under a 28-point title bar, its bottom-left at (100, 200).
    auto w = titled("Belge", {100, 200});
    // The frame height adds the 28-point bar to the content: 300 + 28 = 328, and the bottom-left
    // origin is kept as given.
    EXPECT_EQ(w->frame(), Rect(100, 200, 400, 328));
    // topLeft flips y against 982: 982 − 200 − 328 = 454 is the distance from the top to the
    // window's top edge.
    EXPECT_EQ(topLeft(*w), Rect(100, 982 - 200 - 328, 400, 328));
    // The content layout rect is in window coordinates below the bar, so it starts at y 28 with
    // the content's 400 × 300 size.
    EXPECT_EQ(w->contentLayoutRect(), ui::Rect(0, 28, 400, 300));

    w->setFrame(Rect(0, 0, 500, 400));
    // The same flip for the new frame: 982 − 0 − 400 = 582.
    EXPECT_EQ(topLeft(*w), Rect(0, 582, 500, 400));
    // The content grows with the window; the top edge stays when the content is resized.
    w->setContent(ui::Text("x"));
    w->setContentSize({300, 200});
    // The old top edge is at 0 + 400 = 400, and the new frame is 200 + 28 = 228 tall, so its
    // bottom-left y becomes 400 − 228 = 172.
    EXPECT_EQ(w->frame(), Rect(0, 172, 300, 228));
    // The hosted content takes the content size, not the frame size.
    EXPECT_EQ(w->host()->size(), (ui::Size {300, 200}));

    struct Case {
        ui::TitlebarStyle style;
        double bar;
    };
    // Each title-bar style adds its own bar height to the frame; the hidden style adds none, so
    // the frame and content heights match.
    for (auto c :
         {Case {ui::TitlebarStyle::standard, 28}, Case {ui::TitlebarStyle::unifiedToolbar, 52},
          Case {ui::TitlebarStyle::hidden, 0}}) {
        Window x(platform(), {.contentSize = {200, 100}, .titlebar = c.style});
        EXPECT_EQ(x.titlebarHeight(), c.bar);
        EXPECT_EQ(x.frame().height, 100 + c.bar);
    }
    // A window without a given origin is centred horizontally on the main screen, above the middle.
    Window centred(platform(), {.contentSize = {600, 400}});
    auto visible = mac->screens().screens()[0].visibleFrame;
    EXPECT_DOUBLE_EQ(centred.frame().midX(), visible.midX());
    EXPECT_GT(centred.frame().midY(), visible.midY());
    // The centred window lands on screen number 1 and reports that screen's backing scale of 2.
    EXPECT_EQ(centred.screen()->number, 1u);
    EXPECT_EQ(centred.backingScaleFactor(), 2);
}

TEST_F(WindowTest, OrderingFollowsLevelsThenRecency)
{
    auto a = titled("A", {100, 100});
    auto b = titled("B", {150, 150});
    ui::Panel floating(platform(), {.contentSize = {100, 100}, .origin = Point {200, 200}});
    ui::Panel status(platform(), {.contentSize = {30, 24}, .origin = Point {1200, 950}, .level = WindowLevel::status});
    EXPECT_TRUE(onscreenOrder().size() == 2u) << "only the simulated apps' windows show before ordering";

    a->orderFront();
    b->orderFront();
    floating.orderFront();
    status.orderFront();
    auto order = onscreenOrder();
    // Four windows of this app plus the two already shown make at least six entries.
    ASSERT_GE(order.size(), 6u);
    // Status level above floating above normal; within normal, the last ordered first.
    EXPECT_EQ(order[0], status.windowNumber());
    EXPECT_EQ(order[1], floating.windowNumber());
    EXPECT_EQ(order[2], b->windowNumber());
    EXPECT_EQ(order[3], a->windowNumber());

    // Re-ordering a raises it only to the top of the normal level, index 2, under the status and
    // floating windows.
    a->orderFront();
    EXPECT_EQ(onscreenOrder()[2], a->windowNumber());
    // Ordering a normal window front never lifts it above a floating one.
    EXPECT_EQ(onscreenOrder()[1], floating.windowNumber());

    // orderBelow takes on the target's level, so b moves from normal to floating and lands right
    // under the panel.
    b->orderBelow(floating.windowNumber());
    EXPECT_EQ(b->level(), WindowLevel::floating) << "below a window means at its level";
    order = onscreenOrder();
    EXPECT_EQ(order[1], floating.windowNumber());
    EXPECT_EQ(order[2], b->windowNumber());

    // orderOut hides the panel and drops it from the on-screen list altogether.
    floating.orderOut();
    EXPECT_FALSE(floating.isVisible());
    order = onscreenOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), floating.windowNumber()), 0);

    // The level changes while the panel is hidden and takes effect on the next orderFront;
    // popUpMenu puts it above the status window, at index 0.
    floating.setLevel(WindowLevel::popUpMenu);
    floating.orderFront();
    EXPECT_EQ(onscreenOrder()[0], floating.windowNumber());
    // The window list reports the level as the layer.
    auto info = mac->windowServer().windowList(WindowListOption::includingWindow, floating.windowNumber());
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].layer, WindowLevel::popUpMenu);
    EXPECT_EQ(info[0].name, std::optional<std::string>(""));
}

TEST_F(WindowTest, TrafficLightsCloseMinimiseAndZoom)
{
    auto w = titled("Ayarlar", {200, 200});
    w->setContent(ui::Text("İçerik"));
    // The window is made key first, so the check after deminiaturize shows that it regains key
    // status.
    w->makeKeyAndOrderFront();
    int willClose = 0;
    auto sub = w->willClose().connect([&] { ++willClose; });
    std::vector<const void*> notified;
    auto note = base::NotificationCenter::defaultCenter().addObserver(
        ui::windowWillCloseNotification, [&](const base::Notification& n) {
            // The pointer form of std::any_cast yields null for any other type, so notifications
            // whose object is not a Window* are skipped.
            if (auto p = std::any_cast<Window*>(&n.object))
                notified.push_back(*p);
        });

    // Minimise: off screen, remembered; the Dock brings it back.
    click(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::miniaturize).center()));
    EXPECT_TRUE(w->isMiniaturized());
    EXPECT_FALSE(w->isVisible());
    w->deminiaturize();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isKeyWindow());

    // Zoom: animated to the screen's visible frame, and back.
    const Rect before = w->frame();
    click(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::zoom).center()));
    // Zoom animates: 0.1 s in, the frame has moved but isZoomed is still false, and after 0.3 s in
    // total it has arrived.
    advance(0.1);
    EXPECT_NE(w->frame(), before);
    EXPECT_FALSE(w->isZoomed()) << "still on its way";
    advance(0.2);
    EXPECT_TRUE(w->isZoomed());
    EXPECT_EQ(w->frame(), mac->screens().screens()[0].visibleFrame);
    // A second zoom click returns the frame to the one saved before zooming, over the same 0.3 s.
    click(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::zoom).center()));
    advance(0.3);
    EXPECT_EQ(w->frame(), before);

    // Close: the delegate may refuse.
    bool allow = false;
    // shouldClose is asked before closing; while it returns false the window stays shown and
    // neither willClose nor the notification fires.
    w->shouldClose = [&] { return allow; };
    click(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::close).center()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(willClose, 0);
    allow = true;
    // A press that leaves the button before the release does nothing.
    drag(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::close).center()), globalPoint(*w, {200, 100}));
    EXPECT_TRUE(w->isVisible());
    // With allow now true, one click closes: willClose fires once and the default center posts one
    // notification whose object is this window.
    click(globalPoint(*w, w->buttonFrame(Window::TitlebarButton::close).center()));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(willClose, 1);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], w.get());
}

TEST_F(WindowTest, TitleBarDragsAndDoubleClickZooms)
{
    auto w = titled("Belge", {300, 300});
    w->makeKeyAndOrderFront();
    const Rect before = topLeft(*w);
    // Pressing at y 14 grabs the title bar; a (60, 40) drag moves the top-left frame by the same
    // offset, with y growing downward.
    drag(globalPoint(*w, {200, 14}), globalPoint(*w, {260, 54}));
    EXPECT_EQ(topLeft(*w), before.offsetBy(60, 40));
    advance(1);
    // Not above the menu bar.
    drag(globalPoint(*w, {200, 14}), Point {topLeft(*w).x + 200, 2});
    EXPECT_EQ(topLeft(*w).y, 32);
    // A drag in the content does not move the window.
    const Rect now = topLeft(*w);
    // y 150 and y 190 lie in the content below the 28-point bar, so this drag goes to the content
    // and the frame stays put.
    drag(globalPoint(*w, {200, 150}), globalPoint(*w, {250, 190}));
    EXPECT_EQ(topLeft(*w), now);

    advance(1);
    // Two quick clicks on the title bar zoom, and the 0.3 s advance lets the animation finish.
    click(globalPoint(*w, {200, 14}));
    click(globalPoint(*w, {200, 14}));
    advance(0.3);
    EXPECT_TRUE(w->isZoomed());
}

TEST_F(WindowTest, ContentGetsClicksKeysAndTypedText)
{
    base::Property<std::string> text;
    int taps = 0;
    bool cancelled = false;
    auto w = titled("Giriş", {300, 300});
    w->setContent(
        ui::VStack({ui::TextField("Ad", ui::bind(text)).frame({.width = 200}), ui::Button("Tamam", [&] { ++taps; })}));
    w->onCancel = [&] { cancelled = true; };
    w->makeKeyAndOrderFront();
    mac->runUntilIdle();

    auto button = w->host()->find(ui::Query::text("Tamam"));
    ASSERT_TRUE(button);
    auto content = w->contentLayoutRect();
    // Found frames are relative to the content; adding the content rect's origin (0, 28) moves
    // them below the title bar into window coordinates.
    click(globalPoint(*w, button.frame().center() + content.origin()));
    EXPECT_EQ(taps, 1);

    auto field = w->host()->find(ui::Query::role(ui::Role::textField));
    // Clicking the field first gives it the typing focus that the key events need.
    click(globalPoint(*w, field.frame().center() + content.origin()));
    // Each event uses key code 0 with a character string, and the field inserts the string as
    // given.
    for (const char* ch : {"ğ", "ü", "ş", "i", "ö", "ç"})
        key(0, ch);
    mac->runUntilIdle();
    EXPECT_EQ(text.get(), "ğüşiöç");
    // Backspace removes the whole last character, the multi-byte ç, not one byte of it.
    key(51); // Backspace
    mac->runUntilIdle();
    EXPECT_EQ(text.get(), "ğüşiö");

    key(53); // Escape: no view takes it, the window's cancel does
    EXPECT_TRUE(cancelled);
    // Command-W closes the key titled window.
    key(13, "w", EventFlags::command);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, ClicksMakeKeyAndActivateUnlessNonactivating)
{
    // The app's own process ID tells its activation apart from the other simulated apps'.
    const int32_t own = mac->workspace().ownPID();
    auto w = titled("Ayarlar", {300, 300});
    w->orderFront();
    ui::Panel panel(platform(), {.contentSize = {200, 100}, .origin = Point {900, 300}, .canBecomeKey = true});
    panel.orderFront();
    int became = 0;
    auto sub = panel.didBecomeKey().connect([&] { ++became; });

    // A click in the panel makes it key and fires didBecomeKey once.
    click(globalPoint(panel, {100, 50}));
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_EQ(became, 1);
    EXPECT_NE(mac->workspace().frontmostApplication()->processIdentifier, own)
        << "a non-activating panel leaves the active app alone";

    // A click in w's content takes key status from the panel and makes this app frontmost.
    click(globalPoint(*w, {200, 150}));
    EXPECT_TRUE(w->isKeyWindow());
    EXPECT_FALSE(panel.isKeyWindow());
    EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, own);

    // Another app's window takes the focus away.
    auto finder = mac->windowServer().windowList(WindowListOption::onScreenOnly);
    // Finds another app's window in the on-screen list and clicks at an offset from the origin of
    // its bounds.
    for (auto& info : finder)
        if (info.ownerName == "Finder") {
            click({info.bounds.x + 30, info.bounds.y + 70});
            break;
        }
    EXPECT_FALSE(w->isKeyWindow());
}

TEST_F(WindowTest, FollowsTheAppearance)
{
    auto w = titled("Belge", {300, 300});
    w->setContent(ui::Text("x"));
    EXPECT_EQ(w->host()->colorScheme(), ui::ColorScheme::light);
    // The host's scheme follows the system appearance once the run loop has delivered the change.
    mac->appearance().setSystemAppearance(AppearanceName::darkAqua);
    mac->runUntilIdle();
    EXPECT_EQ(w->host()->colorScheme(), ui::ColorScheme::dark);
    // An application appearance overrides the system one, so aqua brings back light while the
    // system stays dark.
    mac->appearance().setApplicationAppearance(AppearanceName::aqua);
    mac->runUntilIdle();
    EXPECT_EQ(w->host()->colorScheme(), ui::ColorScheme::light);
    // A window with its own scheme keeps it.
    Window fixed(platform(), {.colorScheme = ui::ColorScheme::dark});
    fixed.setContent(ui::Text("y"));
    EXPECT_EQ(fixed.host()->colorScheme(), ui::ColorScheme::dark);
}

} // namespace

namespace {

TEST_F(WindowTest, SheetIsModalForItsWindowAndMovesWithIt)
{
    int taps = 0;
    // A 600 × 400 content window at (300, 200) whose whole content counts taps.
    auto w = titled("Destek", {300, 200}, {600, 400});
    w->setContent(ui::View(ui::Color::white()).onTapGesture([&] { ++taps; }));
    w->makeKeyAndOrderFront();
    // A titled window with its bar and buttons hidden serves as the sheet.
    ui::Window sheet(
        platform(),
        {.contentSize = {300, 160},
         .styleMask = ui::WindowStyle::titled,
         .titlebar = ui::TitlebarStyle::hidden,
         .showsTitlebarButtons = false});
    base::Property<std::string> code;
    sheet.setContent(ui::TextField("Kod", ui::bind(code)));
    w->beginSheet(sheet);
    EXPECT_EQ(w->attachedSheet(), &sheet);
    EXPECT_TRUE(sheet.isKeyWindow());
    // Centred under the title bar.
    EXPECT_EQ(topLeft(sheet).y, topLeft(*w).y + 28);
    EXPECT_DOUBLE_EQ(topLeft(sheet).midX(), topLeft(*w).midX());
    // The window's content takes no clicks while the sheet is up.
    click(globalPoint(*w, {40, 380}));
    advance(0.5);
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(sheet.isKeyWindow());
    // Dragging the window takes the sheet along.
    drag(globalPoint(*w, {40, 14}), globalPoint(*w, {90, 44}));
    EXPECT_EQ(topLeft(sheet).y, topLeft(*w).y + 28);
    // endSheet hides the sheet and gives key status back to the window, after which the same click
    // reaches the content.
    w->endSheet();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(w->isKeyWindow());
    click(globalPoint(*w, {40, 380}));
    advance(0.5);
    EXPECT_EQ(taps, 1);
}

} // namespace
