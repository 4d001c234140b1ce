/*
 * Checks that a sheet attached to a parent window closes in two ways: from its own content through
 * the dismissSheet environment value, and when the parent closes. Each way calls the callback
 * given to present exactly once. The fixture builds the parent window.
 */
#include "AppKitFixture.h"

#include "appkit/Sheet.h"
#include "ui/Views.h"

using namespace irvo;

namespace {

struct SheetTest : test::AppKitFixture {
    std::unique_ptr<ui::Window> parent = std::make_unique<ui::Window>(
        platform(),
        ui::WindowOptions {.title = "Ayarlar", .contentSize = {600, 400}, .origin = platform::Point {200, 200}});
};

// The content closes its own sheet through the environment; the parent
// closing takes an open sheet down with it; each way reports the dismissal once.
TEST_F(SheetTest, ClosesFromItsContentOrWithItsParent)
{
    parent->setContent(ui::Color::white());
    parent->makeKeyAndOrderFront();
    ui::Sheet sheet(*parent);
    int dismissed = 0;
    struct Content : ui::Component {
        ui::View body(ui::Context& cx) const override
        {
            // The dismiss action is read from the environment and captured by value in the
            // button's action.
            auto dismiss = cx.env(ui::dismissSheet);
            return ui::Button("Vazgeç", [dismiss] { dismiss(); }).padding(20);
        }
    };
    sheet.present(Content(), [&] { ++dismissed; });
    ASSERT_TRUE(sheet.isPresented());
    EXPECT_EQ(parent->attachedSheet(), sheet.window());
    EXPECT_TRUE(sheet.window()->isKeyWindow());

    // The host is updated first so that the button exists for find.
    sheet.window()->host()->update();
    sheet.window()->host()->find(ui::Query::text("Vazgeç")).tap();
    mac->runUntilIdle();
    EXPECT_FALSE(sheet.isPresented());
    EXPECT_FALSE(parent->attachedSheet());
    // After the sheet goes, the parent has no attached sheet and is key again.
    EXPECT_TRUE(parent->isKeyWindow());
    EXPECT_EQ(dismissed, 1);

    // The same Sheet can be presented again once dismissed.
    sheet.present(Content(), [&] { ++dismissed; });
    parent->close();
    mac->runUntilIdle();
    EXPECT_FALSE(sheet.isPresented());
    EXPECT_EQ(dismissed, 2);
}

} // namespace
