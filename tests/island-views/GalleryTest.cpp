/*
 * Renders each compact row, in light and dark, on the island's black outline and writes it as a
 * PNG to the temp directory, or to IRVO_UI_PNG_DIR when that is set. The island first gets a live
 * call, timer and transfer, so each row has content to draw. Each picture is then checked for
 * enough accent-coloured pixels and for a black centre where the notch sits.
 */
#include "island-views/CompactRow.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandShape.h"
#include "island/IslandFixture.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace irvo::test {
namespace {

    // Renders the compact rows on the island's outline, for a person to look at;
    // the checks make sure each picture shows its row.
    class IslandGalleryTest : public IslandFixture { };

    TEST_F(IslandGalleryTest, CompactRowsInLightAndDark)
    {
        // When the environment variable is set, it replaces the temp path entirely; the PNG names
        // are joined onto whichever directory is chosen.
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-island";
        if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
            dir = env;
        // A call that started 754 s ago, a countdown with 299 of its 300 s left and a transfer at
        // 0.62: one state for each of the three rows below.
        auto now = mac->clock().now();
        island().call.set(aCall(now - base::seconds(754)));
        island().ownCountdown.set(NotchIsland::Countdown {now + base::seconds(299), 300});
        auto transfer = aTransfer();
        transfer.fraction = 0.62;
        island().transfer.set(transfer);

        struct Row {
            const char* name;
            NotchIsland::Live live;
            ui::Color accent;
        };
        // Each row pairs the live kind with the accent colour the pixel count looks for.
        const Row rows[] = {
            {"call", NotchIsland::Live::call(), IslandColor::green()},
            {"timer", NotchIsland::Live::timer(), IslandColor::orange()},
            {"transfer", NotchIsland::Live::transfer(), IslandColor::blue()},
        };
        // 185 + 2 × 58 + 2 × 6 = 313 points wide; the 6 terms match the ears of IslandShape {6,
        // 12} and the row's horizontal padding of 6. The host adds 8 on each side for the outer
        // padding.
        const double width = 185 + 2 * 58 + 2 * 6, height = 32;
        for (const auto& row : rows) {
            for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
                bool dark = scheme == ui::ColorScheme::dark;
                SCOPED_TRACE(std::string(row.name) + (dark ? " dark" : " light"));
                ui::View view = ui::ZStack(
                                    ui::Alignment::top(),
                                    {
                                        ui::ShapeView(IslandShape {6, 12}.shape()).fill(ui::Paint(ui::Color::black())),
                                        ui::View(CompactRow(island(), row.live)).padding(ui::Edges::horizontal, 6),
                                    })
                                    .frame(width, height)
                                    .padding(8)
                                    .background(dark ? ui::Color::white(0.12) : ui::Color::white(0.93));
                ui::Host host(
                    std::move(view), {.loop = &loop(), .colorScheme = scheme, .size = {width + 16, height + 16}});
                host.update();
                advance(0.5); // past the ring's ease
                // Rendered at scale 2, so the pixel loops below walk twice the point size in each
                // direction.
                auto picture = host.render(2);
                auto file = dir / (std::string("compact-") + row.name + (dark ? "-dark" : "-light") + ".png");
                ASSERT_TRUE(picture.writePNG(file));
                EXPECT_TRUE(std::filesystem::file_size(file) > 0);

                // The accent colour shows in the wings, and the notch stays black.
                int accentPixels = 0;
                // Counts pixels within 0.08 of the accent on every channel; more than 20 such
                // pixels counts as the row's accent showing.
                for (int y = 0; y < picture.pixelHeight(); ++y)
                    for (int x = 0; x < picture.pixelWidth(); ++x) {
                        auto c = picture.pixel(x, y);
                        if (std::abs(c.r - row.accent.r) < 0.08 && std::abs(c.g - row.accent.g) < 0.08
                            && std::abs(c.b - row.accent.b) < 0.08)
                            ++accentPixels;
                    }
                EXPECT_GT(accentPixels, 20);
                // The frame's centre in host points is 8 for the padding plus half the frame. It
                // lies over the black notch, so r + g + b must stay under 0.05.
                auto centre = picture.colorAt({8 + width / 2, 8 + height / 2});
                EXPECT_LT(centre.r + centre.g + centre.b, 0.05);
            }
        }
    }

} // namespace
} // namespace irvo::test
