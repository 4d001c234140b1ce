/*
 * Renders a DeviceRow for one built-in output device in a 360 by 44 host. It checks the row's
 * layout, texts, click handling and pictures in light and dark. The row's callback only counts
 * clicks, so a test can tell whether a click or tap reached it.
 */
#include "AudioFixture.h"

#include "app/AppContext.h"
#include "audio/DeviceRow.h"
#include "ui/Host.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

struct DeviceRowTest : test::AudioFixture {
    AppContext::Installation context {mac->platform()};
    AudioDevice speakers {7, "BuiltInSpeakers", "MacBook Pro Hoparlörleri", platform::hal::transport::builtIn, 2, 0};
    int clicks = 0;

    // Builds a host around a fresh row whose action increments clicks. update() lays the row out
    // before the result is returned, so find and frame see real positions.
    std::unique_ptr<Host> row(bool selected, ColorScheme scheme = ColorScheme::light)
    {
        auto h = std::make_unique<Host>(
            DeviceRow(speakers, AudioScope::output, selected, [this] { ++clicks; }),
            HostOptions {.loop = &mac->loop(), .colorScheme = scheme, .size = {360, 44}});
        h->update();
        return h;
    }
};

TEST_F(DeviceRowTest, SelectedAndUnselectedRowsLineUp)
{
    auto selected = row(true), unselected = row(false);
    auto tick = selected->find(Query::id(std::string("checkmark")));
    auto blank = unselected->find(Query::id(std::string("checkmark")));
    ASSERT_TRUE(tick && blank);
    // The checkmark is present in both rows and only its opacity differs. The unselected row
    // therefore keeps the 14-point slot, and both symbols start at the same x.
    EXPECT_EQ(tick.opacity(), 1);
    EXPECT_EQ(blank.opacity(), 0) << "hidden, its place kept";
    EXPECT_EQ(blank.frame().width, 14);
    auto symbol = unselected->find(Query::id(std::string("symbol")));
    EXPECT_EQ(symbol.frame().width, 26);
    EXPECT_EQ(symbol.frame().x, selected->find(Query::id(std::string("symbol"))).frame().x);
    // 10 points of space separate the checkmark slot's right edge from the 26-point symbol.
    EXPECT_EQ(symbol.frame().x - blank.frame().maxX(), 10);
    EXPECT_EQ(tick.foregroundColor(), Color::accent().resolved(ColorScheme::light));
    // The row shows two texts: the device name and the label for the built-in transport.
    EXPECT_EQ(unselected->root().texts(), (std::vector<std::string> {"MacBook Pro Hoparlörleri", "Dahili"}));
}

TEST_F(DeviceRowTest, TheWholeRowIsClickable)
{
    auto h = row(false);
    // The point (300, 22) is at mid-height in the trailing part, past the texts. A click there
    // still counts, so the hit area spans the whole row.
    h->click({300, 22}); // the empty trailing part
    EXPECT_EQ(clicks, 1);
    // Tapping the button element found by role reaches the same callback, bringing the count to 2.
    h->find(Query::role(Role::button)).tap();
    EXPECT_EQ(clicks, 2);
}

TEST_F(DeviceRowTest, PicturesInLightAndDark)
{
    auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-app-views";
    std::filesystem::create_directories(dir);
    // Writes one PNG per colour scheme into the test temp directory and expects each write to
    // succeed.
    for (auto scheme : {ColorScheme::light, ColorScheme::dark})
        EXPECT_TRUE(
            row(true, scheme)
                ->writePNG(dir / (scheme == ColorScheme::light ? "device-row-light.png" : "device-row-dark.png"), 2));
}

} // namespace
