/*
 * Checks that every settings page fits, once per look (each language in light and dark). The test
 * switches on automatic device switching so that the device pages have rows. It then opens each
 * page through its notification, lets animations end and runs the fit check over the main window.
 * Problems build up in the fixture and are reported together at the end.
 */
#include "app/Page.h"
#include "audio/DeviceStore.h"
#include "base/NotificationCenter.h"
#include "fit/FitFixture.h"

namespace irvo::test::fit {
namespace {

    using SettingsFitTest = FitFixture;

    TEST_P(SettingsFitTest, EveryPageFits)
    {
        useLook();
        launch();
        // Automatic switching on: the Output and Input pages list the remembered devices.
        delegate().devices().rules.setEnabled(true, AudioScope::output);
        delegate().devices().rules.setEnabled(true, AudioScope::input);
        ui::Window* window = application.window("main");
        ASSERT_TRUE(window);
        for (Page page : Page::allCases()) {
            base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(page));
            settle();
            letAnimationsEnd();
            checkWindow(*window, "settings/" + std::string(page.rawValue()));
            // For the picture only, the window is grown to 2400 points tall and then restored, so
            // the next page is checked at its normal size.
            if (std::getenv("IRVO_FIT_PNG_DIR")) {
                // The whole page at once, for a person to look at.
                const auto size = window->contentLayoutRect().size();
                window->setContentSize({size.width, 2400});
                settle();
                writePicture(*window, "settings/" + std::string(page.rawValue()) + "-whole");
                window->setContentSize(size);
                settle();
            }
        }
        // checkWindow returns early on a failed assertion without counting, so this confirms that
        // every page was really checked.
        EXPECT_EQ(checkedFaces, int(Page::allCases().size()));
        EXPECT_TRUE(problems.empty()) << describe(problems);
    }

    // Test names accept only letters, digits and underscores. The replace call swaps the character
    // at index 2, which is the separator only when the language's raw value is two characters
    // long.
    INSTANTIATE_TEST_SUITE_P(
        Looks, SettingsFitTest, ::testing::ValuesIn(allLooks()),
        [](const ::testing::TestParamInfo<Look>& info) { return name(info.param).replace(2, 1, "_"); });

} // namespace

} // namespace irvo::test::fit
