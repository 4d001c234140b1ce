/*
 * Tests the displays card for an external display. The card has a brightness slider with its
 * percentage and a resolution menu. The menu's label and check mark follow the mode the display
 * services report in effect. The fixture hosts the module alone with its own DisplayController and
 * the simulated display services, and show builds a new host each time it is called.
 */
#include "CardsFixture.h"

#include "controls/CapsuleSlider.h"
#include "displays/DisplayController.h"
#include "menu/DisplaysModule.h"
#include "platform/DisplayServices.h"
#include "sim/Mac.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;
using Mode = platform::DisplayServices::Mode;

namespace {

struct DisplaysModuleTest : test::MacFixture {
    // The simulated external display's id, used both to find its block and to drive its modes.
    static constexpr uint32_t external = 2;
    DisplayController controller {mac->platform()};
    std::unique_ptr<ui::Host> host;

    void show()
    {
        host = std::make_unique<ui::Host>(
            ui::View(DisplaysModule())
                .environmentObject(controller)
                .environmentObject(mac->platform().displayServices)
                .padding(10),
            ui::HostOptions {.size = {340, 400}});
        mac->runUntilIdle();
    }
    ui::NodeRef block() { return host->find(Query::id(external)); }
    std::string label() { return block().find(Query::id("label")).text(); }
    // Builds the menu entries the way the module does, from the controller's modes and the mode in
    // effect. It returns the checked entry's id, or nullopt when nothing is in effect or no entry
    // is checked.
    std::optional<std::string> checked()
    {
        auto inEffect = mac->displayServices().currentMode(external);
        std::optional<DisplayModeOption> shown;
        if (inEffect)
            shown = DisplayModeOption {*inEffect};
        for (const auto& e : ResolutionMenu::entries(controller.modes(external), shown))
            if (e.isChecked)
                return e.id;
        return std::nullopt;
    }
    void choose(const std::string& title)
    {
        host->click(block().find(Query::role(ui::Role::menu)).frame().center());
        // A failed ASSERT here returns only from this helper, and the calling test goes on.
        ASSERT_TRUE(host->isMenuOpen());
        ASSERT_TRUE(host->chooseMenuItem(title));
        mac->runUntilIdle();
    }
};

TEST_F(DisplaysModuleTest, BrightnessHeaderAndSlider)
{
    controller.setBrightness(0.5, external);
    show();
    EXPECT_EQ(block().find(Query::text("Studio Display")).text(), "Studio Display");
    EXPECT_EQ(block().find(Query::id("percent")).text(), "%50");
    const auto* slider = block().find(Query::id("slider")).component<CapsuleSlider>();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->symbol, "sun.max.fill");
    EXPECT_EQ(slider->height, 20);
    // Moving the slider to 0 reaches the controller and the percentage label.
    slider->value.set(0.0f);
    mac->runUntilIdle();
    EXPECT_EQ(controller.displays.peek()[0].brightness, 0.0);
    EXPECT_EQ(block().find(Query::id("percent")).text(), "%0");

    mac->screens().remove(external);
    mac->runUntilIdle();
    EXPECT_FALSE(block()) << "an unplugged display's block goes at once";
    EXPECT_TRUE(host->find(Query::text("Ekran Parlaklığı")));
}

TEST_F(DisplaysModuleTest, TheCheckMarkFollowsTheModeInEffect)
{
    show();
    // At start the sharp 1920 × 1080 mode is in effect, so its id ends in "true".
    EXPECT_EQ(label(), "1920 × 1080 (keskin)");
    EXPECT_EQ(checked(), "1920x1080-true");

    choose("1920 × 1080");
    EXPECT_EQ(mac->displayServices().currentMode(external)->pixelWidth, 1920u);
    EXPECT_EQ(mac->displayServices().permanentMode(external), mac->displayServices().currentMode(external))
        << "kept after the next login";
    EXPECT_EQ(label(), "1920 × 1080");
    EXPECT_EQ(checked(), "1920x1080-false") << "only the mode in effect carries the check mark";

    // A refused change leaves the display as it was, and the menu says so.
    mac->displayServices().setRefusesModes(external, true);
    // First the display refuses the mode, then the change fails to begin. In both cases the label
    // keeps the old mode.
    choose("2560 × 1440");
    EXPECT_EQ(label(), "1920 × 1080");
    EXPECT_EQ(checked(), "1920x1080-false");
    mac->displayServices().setRefusesModes(external, false);
    mac->displayServices().setBeginFails(true);
    choose("2560 × 1440");
    EXPECT_EQ(label(), "1920 × 1080");
}

TEST_F(DisplaysModuleTest, AModeOutsideTheListIsNamedButNotChecked)
{
    // 640 × 480 is not among the default modes, so the label names it but no entry is checked.
    const Mode odd {9, 640, 480, 640, 480, 60, false};
    auto modes = sim::SimDisplayServices::defaultModes();
    mac->displayServices().setModes(external, modes, odd);
    show();
    EXPECT_EQ(label(), "640 × 480");
    EXPECT_EQ(checked(), std::nullopt);

    mac->displayServices().setModes(external, modes, std::nullopt);
    show();
    EXPECT_EQ(label(), "Çözünürlük") << "a mode that cannot be read";
}

} // namespace
