#include "displays/DisplayController.h"

#include "base/Defaults.h"
#include "sim/Mac.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using Mode = platform::DisplayServices::Mode;

namespace {

struct DisplayControllerTest : test::MacFixture {
    static constexpr uint32_t external = 2;
    std::string storedKey() { return "1552-" + std::to_string(0xAE40 + external) + "-0"; }
};

TEST_F(DisplayControllerTest, ListsOnlyExternalDisplaysAndFollowsScreenChanges)
{
    DisplayController controller(mac->platform());
    ASSERT_EQ(controller.displays.peek().size(), 1u);
    EXPECT_EQ(controller.displays.peek()[0], (ExternalDisplay {external, "Studio Display", false, 1.0}));

    mac->screens().remove(external);
    mac->runUntilIdle();
    EXPECT_TRUE(controller.displays.peek().empty()) << "the built-in display alone lists nothing";
}

TEST_F(DisplayControllerTest, BrightnessIsClampedStoredAndReadBackAtTheNextLaunch)
{
    {
        DisplayController controller(mac->platform());
        controller.setBrightness(1.7, external);
        EXPECT_EQ(controller.displays.peek()[0].brightness, 1.0);
        controller.setBrightness(-0.2, external);
        EXPECT_EQ(controller.displays.peek()[0].brightness, 0.0);
        controller.setBrightness(0.4, external);
        controller.setBrightness(0.9, 77); // not listed: ignored, not stored
        const auto stored = mac->defaults().dictionary(DisplayController::brightnessKey).value();
        EXPECT_EQ(stored.size(), 1u);
        EXPECT_EQ(std::get<double>(stored.at(storedKey()).v), 0.4);
    }
    DisplayController again(mac->platform());
    EXPECT_EQ(again.displays.peek()[0].brightness, 0.4);
}

TEST_F(DisplayControllerTest, AStoredValueOfTheWrongTypeCountsAsEmptyAndOtherEntriesSurvive)
{
    mac->defaults().set(DisplayController::brightnessKey, base::Value("bozuk"));
    DisplayController controller(mac->platform());
    EXPECT_EQ(controller.displays.peek()[0].brightness, 1.0);

    base::Dictionary mixed {{"1-2-3", base::Value("metin")}, {storedKey(), base::Value(0.25)}};
    mac->defaults().set(DisplayController::brightnessKey, base::Value(mixed));
    mac->screens().remove(external);
    mac->runUntilIdle();
    mac->screens().add(sim::SimScreens::external(external, platform::Rect(1512, 0, 1920, 1080)));
    mac->runUntilIdle();
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.25);
    controller.setBrightness(0.5, external);
    const auto stored = mac->defaults().dictionary(DisplayController::brightnessKey).value();
    EXPECT_EQ(std::get<std::string>(stored.at("1-2-3").v), "metin") << "another entry is left as it was";
}

TEST_F(DisplayControllerTest, ModesAreUsableOnePerIdAndSorted)
{
    auto mode = [](uint32_t id, uint32_t w, uint32_t h, uint32_t scale, double hz, bool usable = true) {
        return Mode {id, w, h, w * scale, h * scale, hz, usable};
    };
    mac->displayServices().setModes(
        external,
        {mode(1, 1920, 1080, 1, 60), mode(2, 1920, 1080, 1, 120), mode(3, 1920, 1080, 1, 120),
         mode(4, 2560, 1440, 1, 60), mode(5, 1920, 1080, 2, 60), mode(6, 1920, 1200, 1, 60),
         mode(7, 800, 600, 1, 60, false)},
        std::nullopt);
    DisplayController controller(mac->platform());
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (const auto& option : controller.modes(external))
        listed.emplace_back(option.id(), option.mode.ioModeID);
    EXPECT_EQ(
        listed,
        (std::vector<std::pair<std::string, uint32_t>> {
            {"2560x1440-false", 4},
            {"1920x1200-false", 6},
            {"1920x1080-true", 5},
            {"1920x1080-false", 2}, // the first 120 Hz mode
        }));
    EXPECT_EQ(controller.modes(external)[2].title(), "1920 × 1080 (keskin)");
    EXPECT_EQ(controller.modes(external)[3].title(), "1920 × 1080");
    EXPECT_TRUE(controller.modes(1).empty()) << "the built-in display";
}

} // namespace
