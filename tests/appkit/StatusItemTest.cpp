#include "AppKitFixture.h"

#include "appkit/MenuBar.h"
#include "appkit/StatusItem.h"
#include "appkit/Window.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct StatusItemTest : test::AppKitFixture {
    Point centreOf(const ui::StatusItem& item)
    {
        auto f = toTopLeft(*item.buttonFrame(), mac->screens().screens());
        return f.center();
    }
};

TEST_F(StatusItemTest, ItemsLineUpLeftOfTheClockNewestLeftmost)
{
    ui::StatusItem first(platform());
    first.setImage("waveform", "Irvo");
    ui::StatusItem second(platform(), ui::StatusItemLength::square);
    second.setImage("mic.slash.fill", "Mikrofon kapalı");
    ui::StatusItem titled(platform());
    titled.setTitle("Kayıt");

    auto screens = mac->screens().screens();
    const double right = 1512 - ui::menubar::systemAreaWidth - ui::menubar::statusItemGap;
    Rect f1 = *first.buttonFrame(), f2 = *second.buttonFrame(), f3 = *titled.buttonFrame();
    // In the menu bar of the primary screen, its full height.
    for (const Rect& f : {f1, f2, f3}) {
        EXPECT_EQ(f.maxY(), 982);
        EXPECT_EQ(f.height, 32);
    }
    EXPECT_EQ(f1.maxX(), right);
    EXPECT_EQ(f1.width, ui::menubar::imageItemWidth);
    EXPECT_EQ(f2.maxX(), f1.minX());
    EXPECT_EQ(f2.width, 28);
    EXPECT_EQ(f3.maxX(), f2.minX());
    EXPECT_GT(f3.width, 2 * ui::menubar::titlePadding);
    // Windows of the app at the status level, on screen.
    auto* window = first.buttonWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->level(), WindowLevel::status);
    EXPECT_TRUE(window->isVisible());

    // Hiding one closes the gap; showing it puts it back in its place.
    second.setVisible(false);
    EXPECT_FALSE(second.buttonFrame());
    EXPECT_EQ(titled.buttonFrame()->maxX(), f1.minX());
    second.setVisible(true);
    EXPECT_EQ(*second.buttonFrame(), f2);

    // Removing an item moves the others right.
    {
        ui::StatusItem temporary(platform());
        temporary.setImage("bolt");
    }
    EXPECT_EQ(*titled.buttonFrame(), f3);
}

TEST_F(StatusItemTest, ItemsThatWouldReachUnderTheNotchStayHidden)
{
    std::vector<std::unique_ptr<ui::StatusItem>> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back(std::make_unique<ui::StatusItem>(platform()));
        items.back()->setImage("bolt");
    }
    const auto builtin = mac->screens().screens()[0];
    const double notchRight = builtin.auxiliaryTopRightArea->minX();
    int shown = 0;
    bool hiddenSeen = false;
    for (auto& item : items) {
        if (auto f = item->buttonFrame()) {
            EXPECT_FALSE(hiddenSeen) << "once one is hidden, all older-to-newer after it are";
            EXPECT_GE(f->minX(), notchRight);
            ++shown;
        } else {
            hiddenSeen = true;
        }
    }
    EXPECT_GT(shown, 5);
    EXPECT_TRUE(hiddenSeen);

    // Without the notched screen first, the bar is 24 points high and has more room.
    mac->screens().setScreens({sim::SimScreens::external(2, Rect(0, 0, 1920, 1080))});
    mac->runUntilIdle();
    EXPECT_EQ(items[0]->buttonFrame()->height, 24);
    EXPECT_TRUE(items[29]->buttonFrame().has_value());
}

TEST_F(StatusItemTest, ClickRunsTheActionWithoutActivatingTheApp)
{
    const int32_t front = mac->workspace().frontmostApplication()->processIdentifier;
    ui::StatusItem item(platform());
    item.setImage("waveform", "Irvo");
    int clicks = 0;
    item.setAction([&] { ++clicks; });
    click(centreOf(item));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, front);
    // A right click does nothing unless asked for.
    click(centreOf(item), MouseButton::right);
    EXPECT_EQ(clicks, 1);
    item.setSendsActionOnRightMouse(true);
    click(centreOf(item), MouseButton::right);
    EXPECT_EQ(clicks, 2);
    item.performClick();
    EXPECT_EQ(clicks, 3);
    // An item the action removes goes quietly.
    auto other = std::make_unique<ui::StatusItem>(platform());
    other->setImage("mic.slash.fill");
    other->setAction([&] { other.reset(); });
    click(centreOf(*other));
    EXPECT_EQ(other, nullptr);
}

TEST_F(StatusItemTest, MenuOpensBelowTheItemAndRunsTheChosenItem)
{
    ui::StatusItem item(platform(), ui::StatusItemLength::square);
    item.setImage("lifepreserver.fill", "Destek modu açık");
    item.setImageTint(ui::Color::red());
    int ended = 0;
    auto menu = std::make_shared<ui::Menu>(
        "",
        std::vector<ui::MenuItem> {
            ui::MenuItem {.title = "Destek modu açık"}, ui::MenuItem::separator(),
            ui::MenuItem {.title = "Oturumu Sonlandır", .action = [&] { ++ended; }}});
    item.setMenu(menu);

    click(centreOf(item));
    auto* session = item.openMenu();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->isOpen());
    EXPECT_TRUE(item.isHighlighted());
    auto tl = toTopLeft(*item.buttonFrame(), mac->screens().screens());
    EXPECT_EQ(session->frame().x, tl.x);
    EXPECT_EQ(session->frame().y, tl.maxY() + 1);

    // The disabled first row does nothing; the action row runs and closes the menu.
    auto menuOrigin = session->frame().origin();
    click(menuOrigin + session->itemFrame(0).center());
    EXPECT_TRUE(session->isOpen());
    click(menuOrigin + session->itemFrame(2).center());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(item.openMenu() && item.openMenu()->isOpen());
    EXPECT_FALSE(item.isHighlighted());

    // A click elsewhere closes it; a second click on the item too.
    click(centreOf(item));
    ASSERT_TRUE(item.openMenu()->isOpen());
    click({700, 500});
    EXPECT_FALSE(item.openMenu()->isOpen());
    click(centreOf(item));
    ASSERT_TRUE(item.openMenu() && item.openMenu()->isOpen());
    click(centreOf(item));
    EXPECT_FALSE(item.openMenu() && item.openMenu()->isOpen());
    EXPECT_EQ(ended, 1);

    // Keys while it is open: Down to the first enabled row, Return chooses it.
    click(centreOf(item));
    key(125);
    key(36);
    EXPECT_EQ(ended, 2);
}

TEST_F(StatusItemTest, EveryScreensMenuBarShowsTheItemAndItsMenuOpensUnderTheOneClicked)
{
    ui::StatusItem item(platform());
    item.setImage("waveform", "Irvo");
    int clicks = 0;
    item.setAction([&] { ++clicks; });
    auto screens = mac->screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    auto buttons = item.buttonWindows();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], item.buttonWindow()) << "the primary screen's until another is used";
    // The external screen's from its own right end, in its 24-point bar.
    const Rect external = toTopLeft(screens[1].frame, screens);
    const Rect second = toTopLeft(buttons[1]->frame(), screens);
    EXPECT_EQ(second.maxX(), external.maxX() - ui::menubar::systemAreaWidth - ui::menubar::statusItemGap);
    EXPECT_EQ(second.y, external.y);
    EXPECT_EQ(second.height, 24);
    EXPECT_EQ(buttons[1]->level(), WindowLevel::status);

    // A click there runs the action, and that button is the item's from then on.
    click(second.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(item.buttonWindow(), buttons[1]);
    EXPECT_EQ(toTopLeft(*item.buttonFrame(), screens), second);

    // A menu opens under the button clicked.
    item.setMenu(std::make_shared<ui::Menu>("", std::vector<ui::MenuItem> {ui::MenuItem {.title = "Bir"}}));
    click(second.center());
    ASSERT_TRUE(item.openMenu() && item.openMenu()->isOpen());
    EXPECT_EQ(item.openMenu()->frame().x, second.x);
    EXPECT_EQ(item.openMenu()->frame().y, second.maxY() + 1);
    click(second.center());

    // Unplugged, the screen's button goes and the primary's is the item's again.
    mac->screens().setScreens({screens[0]});
    mac->runUntilIdle();
    EXPECT_EQ(item.buttonWindows().size(), 1u);
    EXPECT_EQ(item.buttonWindow(), buttons[0]);
}

} // namespace
