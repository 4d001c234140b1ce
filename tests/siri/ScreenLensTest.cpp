#include "siri/ScreenLens.h"

#include "appkit/Panel.h"

#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

class ScreenLensTest : public test::MacFixture {
protected:
    ScreenLensTest() { mac->privacy().setScreenCapture(true); }

    // A panel with its top-left at a global top-left point.
    std::unique_ptr<ui::Panel> panelAt(Point topLeft, Size size, ui::Color color = ui::Color::black())
    {
        auto bottomLeft = platform::toBottomLeft(Rect(topLeft, size), mac->screens().screens()).origin();
        auto p = std::make_unique<ui::Panel>(
            mac->platform(), ui::PanelOptions {.contentSize = size, .origin = bottomLeft});
        p->setContent(color);
        p->orderFrontRegardless();
        mac->runUntilIdle();
        return p;
    }
    static Rect lensRect(const ui::Panel& panel) { return {panel.frame().width * 0.5 - 160, 0, 320, 260}; }
    uint32_t pixel(int x, int y) const
    {
        const auto& image = *lens.image.peek();
        return image.pixels[size_t(y) * size_t(image.pixelWidth) + size_t(x)];
    }
    size_t captureCount() const { return mac->screenCapture().displayCaptures().size(); }

    ScreenLens lens {mac->platform()};
};

TEST_F(ScreenLensTest, CapturesTheAreaUnderTheNotchWithoutThePanel)
{
    // The island's panel at the top of the notched screen (1512 wide), and a
    // window behind it that the lens should see through the panel.
    auto behind = panelAt({700, 100}, {100, 100}, ui::Color(1, 0, 0));
    auto island = panelAt({456, 0}, {600, 300});
    lens.start(*island, lensRect(*island));
    mac->runUntilIdle();

    ASSERT_TRUE(lens.image.peek());
    EXPECT_EQ(lens.image.peek()->pixelWidth, 640);
    EXPECT_EQ(lens.image.peek()->pixelHeight, 520);
    EXPECT_EQ(lens.scale.peek(), 2);
    EXPECT_EQ(lens.rect.peek(), Rect(140, 0, 320, 260));

    const auto shot = mac->screenCapture().displayCaptures().back();
    EXPECT_EQ(shot.filter.displayID, 1u);
    EXPECT_EQ(shot.filter.excludingWindows, std::vector<uint32_t> {island->windowNumber()});
    EXPECT_EQ(shot.configuration.sourceRect, Rect(596, 0, 320, 260));
    EXPECT_FALSE(shot.configuration.showsCursor);
    // The window behind shows at its place ((700, 100) is (104, 100) in the
    // lens, 2 px per point); the island's own face shows nowhere.
    EXPECT_EQ(pixel(2 * 150, 2 * 150), sim::SimScreenCapture::faceColor(behind->windowNumber()));
    const uint32_t islandFace = sim::SimScreenCapture::faceColor(island->windowNumber());
    for (int y = 0; y < 520; y += 13)
        for (int x = 0; x < 640; x += 13)
            ASSERT_NE(pixel(x, y), islandFace) << x << ", " << y;
}

TEST_F(ScreenLensTest, APanelOnAOneTimesScreen)
{
    // The external display lies to the right of the built-in one.
    auto island = panelAt({1512 + 660, 0}, {600, 300});
    lens.start(*island, lensRect(*island));
    mac->runUntilIdle();
    ASSERT_TRUE(lens.image.peek());
    EXPECT_EQ(lens.image.peek()->pixelWidth, 320);
    EXPECT_EQ(lens.image.peek()->pixelHeight, 260);
    EXPECT_EQ(lens.scale.peek(), 1);
    EXPECT_EQ(mac->screenCapture().displayCaptures().back().filter.displayID, 2u);
}

TEST_F(ScreenLensTest, OneShotEvery66MillisecondsOrAtOnceAfterASlowOne)
{
    auto island = panelAt({456, 0}, {600, 300});
    lens.start(*island, lensRect(*island));
    mac->runUntilIdle();
    const size_t first = captureCount();
    advance(0.066 * 10);
    EXPECT_EQ(captureCount() - first, 10u);

    // Two starts in a row leave one loop: the second one's.
    lens.start(*island, lensRect(*island));
    lens.start(*island, lensRect(*island));
    mac->runUntilIdle();
    const size_t restarted = captureCount();
    advance(0.066 * 10);
    EXPECT_EQ(captureCount() - restarted, 10u);

    // A shot slower than the pace is followed by the next at once.
    mac->screenCapture().setLatency(base::seconds(0.1));
    advance(1.0);
    const size_t slow = captureCount();
    advance(1.0);
    EXPECT_EQ(captureCount() - slow, 10u);
}

TEST_F(ScreenLensTest, StopClearsTheImageAndDropsAShotUnderWay)
{
    auto island = panelAt({456, 0}, {600, 300});
    mac->screenCapture().setLatency(base::seconds(0.05));
    lens.start(*island, lensRect(*island));
    advance(0.2);
    ASSERT_TRUE(lens.image.peek());
    EXPECT_TRUE(lens.isRunning());
    advance(0.03); // a shot is under way
    lens.stop();
    EXPECT_FALSE(lens.image.peek());
    const size_t stopped = captureCount();
    advance(1);
    EXPECT_FALSE(lens.image.peek());
    EXPECT_EQ(captureCount(), stopped);
    EXPECT_FALSE(lens.isRunning());
}

TEST_F(ScreenLensTest, WithoutScreenRecordingNothingIsCaptured)
{
    auto island = panelAt({456, 0}, {600, 300});
    lens.start(*island, lensRect(*island));
    mac->runUntilIdle();
    ASSERT_TRUE(lens.image.peek());

    mac->privacy().setScreenCapture(false);
    auto other = panelAt({1512 + 660, 0}, {400, 300});
    lens.start(*other, {0, 0, 100, 100});
    EXPECT_FALSE(lens.image.peek());
    EXPECT_EQ(lens.rect.peek(), Rect(140, 0, 320, 260)) << "rect and scale stay";
    EXPECT_EQ(lens.scale.peek(), 2);
    const size_t before = captureCount();
    advance(1);
    EXPECT_EQ(captureCount(), before);
}

} // namespace
