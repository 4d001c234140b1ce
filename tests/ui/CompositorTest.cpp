/*
 * A smoke test for the compositor on the AppKit fixture. It shows a titled window holding a title
 * text and a button, runs the loop until idle, then writes two PNGs to the output directory, with
 * first arguments 1 and 2.
 */
#include "AppKitFixture.h"

#include "ui/Compositor.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct CompositorTest : test::AppKitFixture { };

TEST_F(CompositorTest, Smoke)
{
    ui::Compositor compositor(platform());
    ui::Window window(platform(), { .title = "Irvo", .identifier = "main", .contentSize = { 640, 420 }, .titlebar = ui::TitlebarStyle::unifiedToolbar });
    window.setContent(ui::VStack({ ui::Text("Merhaba").font(ui::Font::title()), ui::Button("Tamam", [] { }) }).frame({ .maxWidth = ui::infinity, .maxHeight = ui::infinity }));
    window.makeKeyAndOrderFront();
    // Lets pending window work finish before the screen is captured.
    mac->runUntilIdle();
    ASSERT_TRUE(compositor.writePNG(1, outputDir() / "screen-smoke.png"));
    ASSERT_TRUE(compositor.writePNG(2, outputDir() / "screen-smoke-2.png"));
}

} // namespace
