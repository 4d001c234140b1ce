/*
 * Checks DisplayController on a simulated Mac: it publishes the external displays in its displays
 * property, clamps brightness and stores it in the defaults under one key per display, lists
 * usable display modes, probes each display for a DDC channel whose read result comes back through
 * the main loop, and dims displays without DDC with a click-through overlay window. Screen changes
 * reach the controller through the run loop, so steps run it until idle before checking. The
 * brightness keys step the external display under the pointer.
 */
#include "displays/DisplayController.h"

#include "appkit/Window.h"
#include "base/Defaults.h"
#include "sim/Mac.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using Mode = platform::DisplayServices::Mode;

namespace {

struct DisplayControllerTest : test::MacFixture {
    static constexpr uint32_t external = 2;
    // The stored key joins three numbers with dashes; for display 2 the middle one is 0xAE40 + 2 =
    // 44610, giving "1552-44610-0".
    std::string storedKey() { return "1552-" + std::to_string(0xAE40 + external) + "-0"; }

    // Lets every channel finish its queued work, then the main loop take the results.
    void settle(DisplayController& controller)
    {
        // The order matters: draining the loop before the channel threads have posted their
        // results would miss them.
        controller.waitForChannels();
        mac->runUntilIdle();
    }
    void unplugAndPlug(uint32_t display)
    {
        const auto screens = mac->screens().screens();
        // The screen's info is copied before removal so the same screen can be added back, and the
        // loop runs after each change so removal and return reach the controller as separate
        // events.
        auto screen = *std::ranges::find(screens, display, &platform::ScreenInfo::number);
        mac->screens().remove(display);
        mac->runUntilIdle();
        mac->screens().add(screen);
        mac->runUntilIdle();
    }
    std::optional<double> overlayAlpha(const DisplayController& controller, uint32_t display)
    {
        auto it = controller.overlays().find(display);
        // A hidden window counts as no dimming, the same as no window.
        if (it == controller.overlays().end() || !it->second->isVisible())
            return std::nullopt;
        return it->second->alphaValue();
    }
};

TEST_F(DisplayControllerTest, ListsOnlyExternalDisplaysAndFollowsScreenChanges)
{
    DisplayController controller(mac->platform());
    ASSERT_EQ(controller.displays.peek().size(), 1u);
    EXPECT_EQ(controller.displays.peek()[0], (ExternalDisplay {external, "Studio Display", false, 1.0}));
    mac->screens().setScreens({sim::SimScreens::builtinNotched()});
    mac->runUntilIdle();
    // The fixture starts with one external display; a built-in screen alone empties the list, and
    // the loop is run after each screen change before the list is checked.
    EXPECT_TRUE(controller.displays.peek().empty()) << "the built-in display alone lists nothing";
    mac->screens().add(sim::SimScreens::external(external, platform::Rect(1512, 0, 1920, 1080)));
    mac->runUntilIdle();
    ASSERT_EQ(controller.displays.peek().size(), 1u);

    mac->screens().remove(external);
    mac->runUntilIdle();
    EXPECT_TRUE(controller.displays.peek().empty());
}

TEST_F(DisplayControllerTest, BrightnessIsClampedStoredAndReadBackAtTheNextLaunch)
{
    {
        DisplayController controller(mac->platform());
        controller.setBrightness(1.7, external);
        // Levels outside 0…1 are clamped before they are published: 1.7 becomes 1 and −0.2 becomes
        // 0.
        EXPECT_EQ(controller.displays.peek()[0].brightness, 1.0);
        controller.setBrightness(-0.2, external);
        EXPECT_EQ(controller.displays.peek()[0].brightness, 0.0);
        controller.setBrightness(0.4, external);
        controller.setBrightness(0.9, 77); // not listed: ignored, not stored
        // Only the last level for the listed display is stored; the call for display 77 left no
        // entry, so the dictionary has exactly one.
        const auto stored = mac->defaults().dictionary(DisplayController::brightnessKey).value();
        EXPECT_EQ(stored.size(), 1u);
        EXPECT_EQ(std::get<double>(stored.at(storedKey()).v), 0.4);
    }
    // A new controller on the same defaults starts from the stored 0.4.
    DisplayController again(mac->platform());
    EXPECT_EQ(again.displays.peek()[0].brightness, 0.4);
}

TEST_F(DisplayControllerTest, AStoredValueOfTheWrongTypeCountsAsEmptyAndOtherEntriesSurvive)
{
    mac->defaults().set(DisplayController::brightnessKey, base::Value("bozuk"));
    DisplayController controller(mac->platform());
    // A stored string in place of a dictionary is read as no stored levels, so the display starts
    // at 1.
    EXPECT_EQ(controller.displays.peek()[0].brightness, 1.0);

    base::Dictionary mixed {{"1-2-3", base::Value("metin")}, {storedKey(), base::Value(0.25)}};
    mac->defaults().set(DisplayController::brightnessKey, base::Value(mixed));
    mac->screens().remove(external);
    mac->runUntilIdle();
    mac->screens().add(sim::SimScreens::external(external, platform::Rect(1512, 0, 1920, 1080)));
    mac->runUntilIdle();
    // Plugging the display in again reads the defaults anew, and the valid 0.25 applies although
    // another entry holds a string.
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.25);
    controller.setBrightness(0.5, external);
    const auto stored = mac->defaults().dictionary(DisplayController::brightnessKey).value();
    EXPECT_EQ(std::get<std::string>(stored.at("1-2-3").v), "metin") << "another entry is left as it was";
}

TEST_F(DisplayControllerTest, ModesAreUsableOnePerIdAndSorted)
{
    auto mode = [](uint32_t id, uint32_t w, uint32_t h, uint32_t scale, double hz, bool usable = true) {
        // Pixel dimensions are the logical size times the scale.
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
    // Unusable mode 7 is dropped; ids join the logical size with a flag that is true only for the
    // scaled mode 5, and per id the highest refresh rate wins, the earlier mode on a tie, so 2
    // beats 1 and 3; the list runs from the largest size down, the scaled mode first at equal
    // size.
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
    // Display 1 is the built-in one, which gets no modes.
    EXPECT_TRUE(controller.modes(1).empty()) << "the built-in display";
}

TEST_F(DisplayControllerTest, AMonitorThatAnswersIsDrivenOverDDCWithItsOwnLevel)
{
    auto& monitor = mac->displayServices().attachMonitor(external, 100, 70);
    DisplayController controller(mac->platform());
    EXPECT_TRUE(controller.displays.peek()[0].supportsDDC);
    settle(controller);
    // The monitor's 70 of 100 becomes the published 0.7 after settle, and a level read from
    // hardware is not written to the defaults.
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.7) << "the level read from the monitor";
    EXPECT_FALSE(mac->defaults().has(DisplayController::brightnessKey)) << "a level read is not stored";

    controller.setBrightness(0.25, external);
    settle(controller);
    // 0.25 is written as 25 of the monitor's maximum of 100.
    EXPECT_EQ(monitor.current(), 25);
    EXPECT_TRUE(controller.overlays().empty()) << "a display with DDC is never dimmed in software";
}

TEST_F(DisplayControllerTest, ADisplayWithoutDDCIsDimmedByAClickThroughWindow)
{
    DisplayController controller(mac->platform());
    struct Case {
        double level;
        std::optional<double> alpha;
    };
    // The overlay alpha is 0.9 × (1 − level): 0.99 gives 0.009, 0 gives 0.9 and 0.5 gives 0.45,
    // while 0.9945 would give 0.00495 and counts as no dimming, so the last case removes the
    // window the earlier ones made.
    for (const auto& c :
         {Case {1, std::nullopt}, Case {0.9945, std::nullopt}, Case {0.99, 0.009}, Case {0, 0.9}, Case {0.5, 0.45},
          Case {0.9945, std::nullopt}}) {
        SCOPED_TRACE(c.level);
        controller.setBrightness(c.level, external);
        const auto alpha = overlayAlpha(controller, external);
        ASSERT_EQ(alpha.has_value(), c.alpha.has_value());
        if (alpha) {
            EXPECT_NEAR(*alpha, *c.alpha, 1e-9);
        }
    }
    EXPECT_TRUE(controller.overlays().empty()) << "a window that shows nothing is forgotten";

    controller.setBrightness(0.2, external);
    // At 0.2 a window is made again, sized to the external screen's frame.
    const auto& window = *controller.overlays().at(external);
    const auto spec = mac->windowServer().params(window.windowNumber());
    EXPECT_EQ(window.frame(), platform::Rect(1512, 0, 1920, 1080));
    // These pin the window server parameters the overlay is created with.
    EXPECT_EQ(spec.level, 1000);
    EXPECT_EQ(spec.collectionBehavior, 0x151u);
    EXPECT_TRUE(spec.ignoresMouseEvents);
    EXPECT_TRUE(spec.sharingNone);
    EXPECT_FALSE(spec.opaque);
    EXPECT_FALSE(spec.hasShadow);
    EXPECT_FALSE(spec.canBecomeKey);

    mac->screens().remove(external);
    mac->runUntilIdle();
    EXPECT_TRUE(controller.overlays().empty()) << "the window goes with its screen";
    mac->screens().add(sim::SimScreens::external(external, platform::Rect(1512, 0, 1920, 1080)));
    mac->runUntilIdle();
    // The level 0.2 is kept while the screen is gone, so the returning display is dimmed again at
    // 0.9 × 0.8 = 0.72.
    EXPECT_NEAR(overlayAlpha(controller, external).value(), 0.72, 1e-9) << "the level comes back with the display";

    const auto number = controller.overlays().at(external)->windowNumber();
    ASSERT_TRUE(mac->windowServer().isOnscreen(number));
    // restore takes every overlay off screen and forgets it.
    controller.restore();
    EXPECT_TRUE(controller.overlays().empty());
    EXPECT_FALSE(mac->windowServer().isOnscreen(number));
}

TEST_F(DisplayControllerTest, AFailedReadDimsTheDisplayUntilItIsPluggedAgain)
{
    auto& monitor = mac->displayServices().attachMonitor(external, 100, 80);
    monitor.setFault(sim::SimDDCMonitor::Fault::readStatus);
    // A stored level of 0.6 for display 2 is in the defaults before the controller starts.
    mac->defaults().set(DisplayController::brightnessKey, base::Value(base::Dictionary {{storedKey(), 0.6}}));
    DisplayController controller(mac->platform());
    settle(controller);
    EXPECT_FALSE(controller.displays.peek()[0].supportsDDC);
    EXPECT_TRUE(controller.services().empty());
    // The read fails, so the channel is dropped and the display falls back to software dimming at
    // its stored level: 0.9 × (1 − 0.6) = 0.36.
    EXPECT_NEAR(overlayAlpha(controller, external).value(), 0.36, 1e-9) << "dimmed with its stored level";

    // Healed, but still connected: later refreshes leave it in software.
    monitor.setFault(sim::SimDDCMonitor::Fault::none);
    // After a failed probe the display stays in software through a refresh and another screen's
    // arrival while it stays connected, but the newly added display 3 gets its own channel.
    controller.refresh();
    mac->screens().add(sim::SimScreens::external(3, platform::Rect(3432, 0, 1920, 1080), "Other"));
    mac->displayServices().attachMonitor(3);
    mac->runUntilIdle();
    settle(controller);
    EXPECT_FALSE(controller.displays.peek()[0].supportsDDC);
    EXPECT_TRUE(controller.displays.peek()[1].supportsDDC) << "the new display is paired";

    // Removed and added again, the external display now lists after display 3 at index 1, is
    // probed afresh, reads 80 of 100 and loses its overlay.
    unplugAndPlug(external);
    settle(controller);
    EXPECT_TRUE(controller.displays.peek()[1].supportsDDC) << "probed again once it was gone";
    EXPECT_EQ(controller.displays.peek()[1].brightness, 0.8);
    EXPECT_FALSE(overlayAlpha(controller, external));
}

TEST_F(DisplayControllerTest, AReadFromAnEarlierRefreshIsIgnored)
{
    auto& monitor = mac->displayServices().attachMonitor(external, 100, 30);
    monitor.setFault(sim::SimDDCMonitor::Fault::readStatus);
    DisplayController controller(mac->platform());
    auto first = controller.services().at(external);
    // The first channel's failed read has finished on its thread but is not yet handled by the
    // main loop when refresh replaces the channel.
    first->waitUntilIdle(); // its failure is on the way to the main loop

    monitor.setFault(sim::SimDDCMonitor::Fault::none);
    controller.refresh(); // a new channel, before the old read is back
    auto second = controller.services().at(external);
    ASSERT_NE(first, second);
    second->waitUntilIdle();
    mac->runUntilIdle();
    // The first channel's failure arrives after the second channel exists and is ignored, leaving
    // the second channel, DDC support, the 30 of 100 it read and no overlay.
    EXPECT_EQ(controller.services().at(external), second) << "the old failure does not drop the new channel";
    EXPECT_TRUE(controller.displays.peek()[0].supportsDDC);
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.3);
    EXPECT_TRUE(controller.overlays().empty());
}

TEST_F(DisplayControllerTest, BrightnessKeysStepTheExternalDisplayUnderThePointer)
{
    // x 2000 lies on the external screen, which starts at x 1512.
    mac->events().setPointerLocation({2000, 500}); // on the external display
    DisplayController controller(mac->platform());
    int calls = 0;
    controller.onKeysPreferenceChange = [&] { ++calls; };
    EXPECT_FALSE(controller.brightnessKeysEnabled());
    // Enabling the keys stores the preference and calls onKeysPreferenceChange once.
    controller.setBrightnessKeysEnabled(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(mac->defaults().boolValue(DisplayController::keysKey));
    EXPECT_TRUE(DisplayController(mac->platform()).brightnessKeysEnabled()) << "read back at launch";

    EXPECT_TRUE(controller.isExternalUnderCursor());
    // Steps add to the current level and clamp: 1 + 1/16 stays 1, 0.5 − 1/64 = 0.484375 and then −
    // 1/16 = 0.421875.
    EXPECT_EQ(controller.adjustDisplayUnderCursor(1.0 / 16)->brightness, 1.0) << "up at 1 stays at 1";
    controller.setBrightness(0.5, external);
    EXPECT_EQ(controller.adjustDisplayUnderCursor(-1.0 / 64)->brightness, 0.484375);
    EXPECT_EQ(controller.adjustDisplayUnderCursor(-1.0 / 16)->brightness, 0.421875);

    mac->events().setPointerLocation({700, 500}); // the built-in display
    EXPECT_FALSE(controller.isExternalUnderCursor());
    // With the pointer over the built-in display no step happens and the external level stays at
    // 0.421875.
    EXPECT_EQ(controller.adjustDisplayUnderCursor(1.0 / 16), std::nullopt);
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.421875);
}

} // namespace
