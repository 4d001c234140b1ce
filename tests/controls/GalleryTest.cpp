/*
 * Renders every shared control, then the volume HUD, in light and dark as PNGs in the fixture's
 * output folder for a person to look at. Entries are built anew on each call, and the sliders bind
 * to the fixture's two float properties. Each entry is hosted once per scheme, settled, rendered
 * at scale 2 and written to a file. The checks are that the bitmap's size matches the host's size
 * and that the corner pixel differs between schemes.
 */
#include "AppViewFixture.h"

#include "app/Site.h"
#include "appkit/Panel.h"
#include "base/Observation.h"
#include "controls/CapsuleSlider.h"
#include "controls/IrvoIcon.h"
#include "controls/LinkRow.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SettingsIcon.h"
#include "controls/VolumeHUD.h"
#include "controls/VolumeSlider.h"
#include "sim/SimAppearance.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

// Every shared control in light and dark, written as PNGs for a person to
// look at (under the test's temporary folder).
struct GalleryTest : test::AppViewFixture {
    // 0.62 lies inside the 0 to 1 range of most sliders; boosted is above 1 and is used only with
    // the 0 to 2 range.
    base::Property<float> level {0.62f};
    base::Property<float> boosted {1.35f};

    // name gives the file name and the trace, size is both the host's size and the expected bitmap
    // size.
    struct Entry {
        std::string name;
        View view;
        Size size;
    };
    std::vector<Entry> entries()
    {
        return {
            {"capsule-slider",
             View(CapsuleSlider(bind(level), {0, 1}, std::string("speaker.wave.2.fill"))).padding(10),
             {260, 42}},
            {"capsule-slider-boost",
             View(CapsuleSlider(bind(boosted), {0, 2}, std::string("speaker.wave.3.fill"), 1.0f)).padding(10),
             {260, 42}},
            {"capsule-slider-dimmed",
             View(CapsuleSlider(bind(level), {0, 1}, std::nullopt, std::nullopt, true, 14)).padding(10),
             {260, 34}},
            {"volume-slider",
             View(VolumeSlider(bind(level), {0, 1}, "speaker.fill", "speaker.wave.3.fill")).padding(10),
             {280, 44}},
            {"page-header", View(PageHeader(Page::mixer)).padding(10), {360, 68}},
            {"page-header-island", View(PageHeader(Page::island)).padding(10), {360, 68}},
            {"settings-icons",
             HStack({
                        SettingsIcon("irvo.island", Color::black(), 40),
                        SettingsIcon("slider.vertical.3", Color::purple(), 32),
                        SettingsIcon("lifepreserver.fill", Color::red(), 52),
                    })
                 .padding(10),
             {200, 72}},
            {"notice-row",
             View(NoticeRow(
                      "exclamationmark.triangle.fill", Color::orange(),
                      "Bu aygıtın ses düzeyi ayarlanamıyor; ses Irvo tarafından yazılımsal ayarlanıyor."))
                 .padding(10),
             {320, 60}},
            {"links-and-footer",
             Form({
                 Section({
                     LinkRow("Web Sitesi", "globe", Site::url("/")),
                     LinkRow("E-posta", "envelope", "mailto:destek@irvo.app", std::string("destek@irvo.app")),
                 }),
                 PageFooter(),
             }),
             {420, 200}},
            {"logo", HStack({IrvoIcon(64), IrvoWave(28)}).padding(10), {140, 84}},
        };
    }
};

// i indexes the two pictures and picks the file suffix: 0 is light, 1 is dark.
TEST_F(GalleryTest, EveryControlInLightAndDark)
{
    for (auto& entry : entries()) {
        SCOPED_TRACE(entry.name);
        Bitmap pictures[2];
        int i = 0;
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            auto h = host(entry.view, entry.size, scheme);
            settle();
            // Rendered at scale 2, yet the size compared below is in points, so it must equal the
            // entry's size.
            pictures[i] = h->render(2);
            auto file = outputDir() / (entry.name + (i ? "-dark.png" : "-light.png"));
            ASSERT_TRUE(pictures[i].writePNG(file));
            EXPECT_TRUE(std::filesystem::exists(file));
            ++i;
        }
        EXPECT_EQ(pictures[0].size(), (Size {entry.size.width, entry.size.height}));
        // The pixel at (1, 1) must differ by more than the default 4/255 in some channel, which
        // shows the scheme reached the control.
        EXPECT_FALSE(near(pictures[0].colorAt({1, 1}), pictures[1].colorAt({1, 1}))) << "the appearance shows";
    }
}

// The HUD is one shared panel. Switching the system appearance changes it, and each of three
// states (level, boost past 1, muted) is shown, settled and snapshotted at a fixed 290 by 64.
TEST_F(GalleryTest, TheHUDInLightAndDark)
{
    auto& hud = VolumeHUD::shared();
    Color centres[2];
    int i = 0;
    for (auto appearance : {platform::AppearanceName::aqua, platform::AppearanceName::darkAqua}) {
        mac->appearance().setSystemAppearance(appearance);
        for (auto [name, value, maximum, muted] :
             {std::tuple {"level", 0.62f, 1.0f, false}, std::tuple {"boost", 1.6f, 2.0f, false},
              std::tuple {"muted", 0.8f, 1.0f, true}}) {
            hud.show(std::nullopt, std::string("speaker.wave.3.fill"), "Music", value, maximum, muted);
            // The clock moves 0.2 before settling, so the panel has shown before its snapshot is
            // taken.
            advance(0.2);
            settle();
            Bitmap b = hud.panel()->snapshot(2);
            ASSERT_TRUE(b.writePNG(outputDir() / (std::string("hud-") + name + (i ? "-dark.png" : "-light.png"))));
            EXPECT_EQ(b.size(), (Size {290, 64}));
            // Overwritten on each state, so only the muted state's pixel is compared for each
            // appearance.
            centres[i] = b.colorAt({150, 8});
        }
        ++i;
    }
    // Red alone separates the materials: above 0.8 in light, below 0.3 in dark.
    EXPECT_GT(centres[0].r, 0.8) << "a light material";
    EXPECT_LT(centres[1].r, 0.3) << "a dark one";
}

} // namespace
