/*
 * Renders DisplaysView against a simulated Mac and checks what it shows as screens, monitor faults
 * and Accessibility trust change. The fixture's page() creates the DisplayController once per
 * test, refreshes Permissions, and hosts the view with the controller, the permissions and the
 * platform's display services as environment objects, then updates once so queries see a first
 * layout. settle() waits for the controller's channels, drains the simulated Mac's run loop and
 * updates the host, so results that arrive later, such as a failed DDC read, reach the view. Tests
 * act through the host with toggle or setValue, then run the Mac until idle and update before
 * querying.
 */
#include "displays/DisplaysView.h"

#include "app/Permissions.h"
#include "displays/DisplayController.h"
#include "platform/Platform.h"
#include "sim/Mac.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irvo;
using ui::Query;

namespace {

// The brightness-keys row is found by this anchor and the permission row by the next text, so both
// must match the view's strings exactly.
constexpr const char* keysTitle = "Parlaklık tuşları harici ekranı ayarlasın";
// The permission test shows this row only while the brightness-keys switch is on and the process
// is not trusted for Accessibility.
constexpr const char* permissionText = "Parlaklık tuşlarını yakalamak için Erişilebilirlik izni gerekiyor.";

struct DisplaysViewTest : test::MacFixture {
    // Built from the simulated platform with the fixture; page() refreshes it, so each new host
    // sees the current trust state.
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());
    // Created by the first page() call and then kept, so every host a test builds shares one
    // controller and its state.
    std::unique_ptr<DisplayController> controller;

    std::unique_ptr<ui::Host> page(ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        if (!controller)
            controller = std::make_unique<DisplayController>(mac->platform());
        // Re-reads trust before hosting, so a page built after setTrusted shows the new state
        // without a separate refresh.
        permissions->refresh();
        auto h = std::make_unique<ui::Host>(
            ui::View(DisplaysView())
                .environmentObject(*controller)
                .environmentObject(*permissions)
                .environmentObject(mac->platform().displayServices),
            ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = {680, 640}});
        // One update lays the view out so find() works as soon as page() returns; asynchronous
        // results still need settle().
        h->update();
        return h;
    }
    void settle(ui::Host& h)
    {
        // The order matters: channel work must finish before the run loop is drained, and the view
        // sees its results only on the following update.
        controller->waitForChannels();
        mac->runUntilIdle();
        h.update();
    }
};

TEST_F(DisplaysViewTest, WithoutExternalDisplaysTheNoticeShowsAndTheSwitchStays)
{
    // Only the built-in notched screen: the notice shows, the resolution and slider rows do not,
    // and the brightness-keys switch stays.
    mac->screens().setScreens({sim::SimScreens::builtinNotched()});
    auto h = page();
    EXPECT_TRUE(h->find(Query::text("Bağlı harici ekran yok")));
    EXPECT_FALSE(h->find(Query::text("Çözünürlük")));
    EXPECT_FALSE(h->find(Query::role(ui::Role::slider)));
    EXPECT_TRUE(h->find(Query::anchor(keysTitle)));
    EXPECT_TRUE(h->find(Query::role(ui::Role::toggle)));

    // Shown again after a display was plugged: the page refreshes the list itself.
    mac->screens().add(sim::SimScreens::external(2, platform::Rect(1512, 0, 1920, 1080)));
    // A new host rather than an update of the first one, showing that a freshly built page lists
    // the display added just before.
    auto again = page();
    EXPECT_TRUE(again->find(Query::text("Çözünürlük")));
    EXPECT_FALSE(again->find(Query::text("Bağlı harici ekran yok")));
}

TEST_F(DisplaysViewTest, TheCaptionTurnsToSoftwareDimmingAfterAFailedRead)
{
    auto& monitor = mac->displayServices().attachMonitor(2, 100, 60);
    // The errorResult fault makes the monitor's read fail, which the view learns of only after
    // settle().
    monitor.setFault(sim::SimDDCMonitor::Fault::errorResult);
    auto h = page();
    // The caption is looked up inside the row whose id is the display number 2, by its string id.
    auto caption = h->find(Query::id(uint32_t(2))).find(Query::id(std::string("caption")));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption.text(), "Donanımsal (DDC)");
    EXPECT_EQ(caption.foregroundColor(), ui::Color::green().resolved(ui::ColorScheme::light));

    // Before settling the caption still reads hardware DDC in green; once the failed read lands it
    // reads software dimming in orange.
    settle(*h);
    caption = h->find(Query::id(uint32_t(2))).find(Query::id(std::string("caption")));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption.text(), "Yazılımsal karartma");
    EXPECT_EQ(caption.foregroundColor(), ui::Color::orange().resolved(ui::ColorScheme::light));

    // The slider dims the screen from now on, and the level is shown.
    h->find(Query::id(uint32_t(2))).find(Query::role(ui::Role::slider)).setValue(0.5);
    mac->runUntilIdle();
    h->update();
    // At 0.5 the controller keeps exactly one overlay for display 2, and the row shows %50.
    EXPECT_EQ(controller->overlays().count(2), 1u);
    EXPECT_TRUE(h->find(Query::id(uint32_t(2))).find(Query::text("%50")));
}

TEST_F(DisplaysViewTest, ThePermissionRowShowsOnlyWhileTheSwitchIsOnWithoutTrust)
{
    // Untrusted from the start, so the permission row depends only on the switch.
    mac->privacy().setTrusted(false);
    auto h = page();
    EXPECT_FALSE(h->find(Query::text(permissionText))) << "the switch is off";

    h->find(Query::role(ui::Role::toggle)).toggle();
    mac->runUntilIdle();
    h->update();
    EXPECT_TRUE(controller->brightnessKeysEnabled());
    EXPECT_TRUE(h->find(Query::text(permissionText)));
    EXPECT_TRUE(h->find(Query::id(std::string("allow"))));

    mac->privacy().setTrusted(true);
    // A trust change is not picked up by itself here: refresh() is called before draining the loop
    // and updating.
    permissions->refresh();
    mac->runUntilIdle();
    h->update();
    EXPECT_FALSE(h->find(Query::text(permissionText))) << "trusted now";

    mac->privacy().setTrusted(false);
    permissions->refresh();
    mac->runUntilIdle();
    h->update();
    ASSERT_TRUE(h->find(Query::text(permissionText)));
    h->find(Query::role(ui::Role::toggle)).toggle();
    mac->runUntilIdle();
    h->update();
    EXPECT_FALSE(h->find(Query::text(permissionText))) << "the switch is off again";
}

TEST_F(DisplaysViewTest, RendersInLightAndDark)
{
    mac->displayServices().attachMonitor(2, 100, 75);
    mac->screens().add(sim::SimScreens::external(3, platform::Rect(3432, 0, 1920, 1080), "LG UltraFine"));
    auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-displays";
    std::filesystem::create_directories(dir);
    // Each scheme gets its own host and settled layout; only the writing of each PNG into the test
    // temp directory is checked.
    for (bool dark : {false, true}) {
        auto h = page(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        settle(*h);
        EXPECT_TRUE(h->writePNG(dir / (dark ? "displays-page-dark.png" : "displays-page-light.png")));
    }
}

} // namespace
