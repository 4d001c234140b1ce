/*
 * Renders the window switcher and the Dock preview panel on CardPanel's backdrop under macOS 15
 * and 26, each in light and dark. Each picture is written as a PNG into a temporary home and must
 * be a real image. The dark picture must also differ from the light one at a sample point near the
 * top.
 */
#include "WindowsFixture.h"

#include "support/TempHome.h"
#include "ui/Canvas.h"
#include "ui/Host.h"
#include "windows/CardPanel.h"
#include "windows/DockPreviewModel.h"
#include "windows/DockPreviewView.h"
#include "windows/SwitcherModel.h"
#include "windows/SwitcherView.h"

namespace irvo::test {
namespace {

    // Both panels drawn in light and dark, on the material backdrop and on
    // the glass one of macOS 26.
    TEST_F(WindowsFixture, BothPanelsDrawInLightAndDark)
    {
        TempHome out;
        const auto pid = launch("Editor");
        std::vector<WindowInfo> windows;
        // Three windows cover the title cases the cards draw: a short title, an empty one (marked
        // minimized below) and one too long to fit.
        for (const char* title : {"Rapor", "", "Çok uzun bir pencere başlığı, ortasından kısaltılır"})
            windows.push_back({window(pid, title), pid, "Editor", title, false});
        windows[1].isMinimized = true;

        SwitcherModel switcher;
        switcher.windows.set(windows);
        switcher.selection.set(1);
        DockPreviewModel dock;
        dock.appName.set("Editor");
        dock.windows.set(windows);
        dock.hovered.set(windows[0].id);

        auto environment = ui::Environment().withObject(mac->platform()).withObject(catalog);
        struct Panel {
            const char* name;
            ui::View view;
            ui::Size size;
            double radius;
        } panels[] = {
            {"switcher", ui::View(SwitcherView(switcher)), {672, 206}, 26},
            {"dock", ui::View(DockPreviewView(dock)), {610, 200}, 22},
        };
        // The system version is set before any panel is rendered, so both panels are drawn on both
        // backdrops.
        for (int os : {15, 26}) {
            mac->operatingSystem().setVersion({os, 0, 0});
            for (auto& p : panels) {
                // Holds the light picture of the current panel so the dark one rendered next can
                // be compared with it. It is declared inside the panel loop, so each panel starts
                // without one.
                std::optional<ui::Bitmap> light;
                for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
                    SCOPED_TRACE(
                        std::string(p.name) + (scheme == ui::ColorScheme::dark ? " dark " : " light ")
                        + std::to_string(os));
                    auto bitmap = ui::renderView(
                        CardPanel::backdrop(mac->platform(), p.view, p.radius), p.size, scheme, 2, environment);
                    const auto file = out.path()
                        / (std::string(p.name) + "-" + std::to_string(os)
                           + (scheme == ui::ColorScheme::dark ? "-dark.png" : "-light.png"));
                    ASSERT_TRUE(bitmap.writePNG(file));
                    // A file of more than 1000 bytes is taken as a drawn picture rather than an
                    // empty one.
                    EXPECT_GT(std::filesystem::file_size(file), 1000u);
                    // The sample point is at half the width and y 8, for example (336, 8) for the
                    // 672-point switcher. The light and dark renderings must differ there.
                    if (light)
                        EXPECT_NE(light->colorAt({p.size.width / 2, 8}), bitmap.colorAt({p.size.width / 2, 8}));
                    else
                        light = bitmap;
                }
            }
        }
    }

} // namespace
} // namespace irvo::test
