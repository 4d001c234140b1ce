#include "DemoSettings.h"
#include "UiFixture.h"

using namespace irvo;
using namespace irvo::ui;
using irvo::test::DemoModel;

namespace {
class RenderTest : public test::UiFixture { };
}

TEST_F(RenderTest, SettingsWindowLightAndDark)
{
    DemoModel model;
    for (auto scheme : { ColorScheme::light, ColorScheme::dark }) {
        auto h = host(test::demoWindow(model), { 760, 560 }, scheme);
        auto path = outputDir() / (scheme == ColorScheme::light ? "settings-light.png" : "settings-dark.png");
        ASSERT_TRUE(h->writePNG(path, 1));
        ASSERT_TRUE(h->writePNG(outputDir() / (scheme == ColorScheme::light ? "settings-light@2x.png" : "settings-dark@2x.png"), 2));
    }
}
