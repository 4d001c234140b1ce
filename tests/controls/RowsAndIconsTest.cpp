/*
 * Checks the geometry and pixels of the shared icon, row and mask helpers, hosting each view on
 * the fixture at a fixed size. Numbers come both from static helpers (corner radius, symbol size,
 * island line, mask and symbol geometry) and from frames, fonts and colours read off the hosted
 * nodes. Pixel tests render at a set scale and sample points in the view's own coordinates,
 * comparing alpha or channels against thresholds. The last test checks that every symbol name the
 * shared views and their callers use is a built-in symbol.
 */
#include "AppViewFixture.h"

#include "appkit/Panel.h"
#include "controls/Glass.h"
#include "controls/IrvoIcon.h"
#include "controls/IslandSymbol.h"
#include "controls/NoticeRow.h"
#include "controls/PageHeader.h"
#include "controls/SettingsIcon.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

// Adds nothing to the fixture; it names the tests.
struct RowsAndIconsTest : test::AppViewFixture { };

// At size 40, the corner is 10.4 (0.26 of the side) and the symbol 22 (0.55). The island line is
// 0.055 of the side, 2.2 at 40, but at 20 it rises to its minimum of 1.2 instead of 1.1.
TEST_F(RowsAndIconsTest, SettingsIconTileAndSymbolSizes)
{
    EXPECT_DOUBLE_EQ(SettingsIcon::cornerRadius(40), 10.4);
    EXPECT_DOUBLE_EQ(SettingsIcon::symbolSize(40), 22);
    EXPECT_DOUBLE_EQ(SettingsIcon::islandLine(20), 1.2) << "the minimum, not 1.1";
    EXPECT_DOUBLE_EQ(SettingsIcon::islandLine(40), 2.2);

    auto h = host(SettingsIcon("gearshape.fill", Color::gray(), 40), {40, 40});
    auto symbol = h->find(Query::id(std::string("symbol")));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol.role(), Role::image);
    EXPECT_DOUBLE_EQ(symbol.font().pointSize, 22);
    EXPECT_EQ(symbol.font().fontWeight, FontWeight::semibold);
    EXPECT_EQ(symbol.foregroundColor(), Color::white().resolved(ColorScheme::light));
    EXPECT_EQ(h->root().frame().size(), (Size {40, 40}));

    // The tile's rounded corner leaves the very corner to the background; its
    // edges are the tile's grey.
    Bitmap b = h->render(2);
    const Color background = Color::windowBackground().resolved(ColorScheme::light);
    EXPECT_TRUE(near(b.colorAt({0.5, 0.5}), background));
    EXPECT_FALSE(near(b.colorAt({20, 0.5}), background, 20.0 / 255));
    EXPECT_FALSE(near(b.colorAt({3.5, 3.5}), background, 20.0 / 255)) << "the corner's curve starts 10.4 in";
}

// The island mark is drawn only for the exact name; a suffix or a longer name falls back to a
// system symbol.
TEST_F(RowsAndIconsTest, OnlyTheExactIslandNameDrawsTheIslandMark)
{
    for (auto [name, isMark] :
         {std::pair {"irvo.island", true}, std::pair {"irvo.island.fill", false}, std::pair {"irvo.islandx", false},
          std::pair {"gearshape", false}}) {
        SCOPED_TRACE(name);
        auto h = host(SettingsIcon(name, Color::black(), 20), {20, 20});
        auto symbol = h->find(Query::id(std::string("symbol")));
        ASSERT_TRUE(symbol);
        // The mark is a picture of side 0.6 × size; a system symbol is sized by its font.
        if (isMark)
            EXPECT_EQ(symbol.frame().size(), (Size {12, 12}));
        else
            EXPECT_DOUBLE_EQ(symbol.font().pointSize, 11);
    }
}

TEST_F(RowsAndIconsTest, IslandSymbolGeometryAndPicture)
{
    // At size 16 with a 1.3 line, the pill starts 2.24 below the outline's top and is centred on
    // its 13.42 width: 1.29 + (13.42 - 6.72) / 2 = 4.64.
    auto g = IslandSymbol::geometry(16, 1.3);
    EXPECT_NEAR(g.outline.x, 1.29, 1e-9);
    EXPECT_NEAR(g.outline.y, 2.57, 1e-9);
    EXPECT_NEAR(g.outline.width, 13.42, 1e-9);
    EXPECT_NEAR(g.outline.height, 10.86, 1e-9);
    EXPECT_NEAR(g.outlineRadius, 2.56, 1e-9);
    EXPECT_NEAR(g.pill.x, 4.64, 1e-9);
    EXPECT_NEAR(g.pill.y, 2.57 + 2.24, 1e-9);
    EXPECT_NEAR(g.pill.width, 6.72, 1e-9);
    EXPECT_NEAR(g.pill.height, 2.4, 1e-9);
    EXPECT_DOUBLE_EQ(g.lineWidth, 1.3);

    // Black on clear: the outline's left edge and the pill are drawn, the
    // screen's inside and the margin above it are not.
    Bitmap image = IslandSymbol::image(16, 1.3, 4);
    EXPECT_EQ(image.size(), (Size {16, 16}));
    EXPECT_EQ(image.pixelWidth(), 64);
    Color edge = image.colorAt({1.29, 8});
    EXPECT_GT(edge.a, 0.8);
    EXPECT_LT(edge.r, 0.1);
    EXPECT_GT(image.colorAt({8, 6}).a, 0.8) << "the pill";
    EXPECT_LT(image.colorAt({8, 10}).a, 0.05) << "inside the screen";
    EXPECT_LT(image.colorAt({8, 0.5}).a, 0.05) << "above the screen";
}

// In English the header shows the page title and subtitle; the icon is 40, the title starts 12
// after it, and the icon sits 4 points below the top.
TEST_F(RowsAndIconsTest, PageHeaderShowsThePageInTheInterfaceLanguage)
{
    use(AppLanguage::en);
    auto h = host(PageHeader(Page::output), {400, 60});
    EXPECT_EQ(h->root().texts(), (std::vector<std::string> {"Output", "Output devices and volume."}));
    auto icon = h->find(Query::type<SettingsIcon>());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.component<SettingsIcon>()->symbol, "hifispeaker.fill");
    EXPECT_EQ(icon.component<SettingsIcon>()->color, Color::blue());
    EXPECT_EQ(icon.frame().size(), (Size {40, 40}));
    auto title = h->find(Query::text("Output"));
    EXPECT_EQ(title.font().fontWeight, FontWeight::semibold);
    EXPECT_NEAR(title.frame().x - icon.frame().maxX(), 12, 0.01);
    EXPECT_NEAR(icon.frame().y - h->root().frame().y, 4, 0.01) << "4 points above";
    EXPECT_EQ(
        h->find(Query::text("Output devices and volume.")).foregroundColor(),
        Color::secondary().resolved(ColorScheme::light));
}

// The text is Turkish while the language is English, so finding it exactly proves it is shown as
// given. The 200-point width forces wrapping past 30 points of height, with a 10-point gap after
// the symbol and tops aligned.
TEST_F(RowsAndIconsTest, NoticeRowShowsItsTextAsGivenAndWraps)
{
    use(AppLanguage::en);
    const std::string text = "Sessiz: bu metin çağıranın verdiği gibi gösterilir ve gerektiği kadar satıra sarar.";
    auto h = host(NoticeRow("exclamationmark.triangle.fill", Color::orange(), text), {200, 200});
    auto label = h->find(Query::text(text));
    ASSERT_TRUE(label) << "not looked up again";
    EXPECT_GT(label.frame().height, 30) << "wraps onto several lines";
    auto symbol = h->find(Query::role(Role::image));
    EXPECT_EQ(symbol.foregroundColor(), Color::orange().resolved(ColorScheme::light));
    EXPECT_NEAR(label.frame().x - symbol.frame().maxX(), 10, 0.01);
    EXPECT_NEAR(label.frame().y, symbol.frame().y, 0.01) << "aligned at the top";
}

// At 103 high there are six bars; the third is the full height and the first is 22 by 11, with a
// gap near 6.4 to the next. The 408 icon has eight shapes, and its pixels show a dark tile and a
// white bar.
TEST_F(RowsAndIconsTest, LogoBarsFillTheirHeight)
{
    // Frames fall on whole points: at half the design size the bars are 11 wide.
    auto wave = host(IrvoWave(103), {300, 120});
    auto bars = wave->findAll(Query::role(Role::shape));
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(wave->root().frame().height, 103);
    EXPECT_EQ(bars[2].frame().height, 103) << "the tallest bar is the whole height";
    EXPECT_EQ(bars[0].frame().height, 22);
    EXPECT_EQ(bars[0].frame().width, 11);
    EXPECT_NEAR(bars[1].frame().x - bars[0].frame().maxX(), 6.4, 1);

    auto icon = host(IrvoIcon(408), {408, 408});
    EXPECT_EQ(icon->root().frame().size(), (Size {408, 408}));
    auto shapes = icon->findAll(Query::role(Role::shape));
    ASSERT_EQ(shapes.size(), 8u) << "tile, six bars, border";
    EXPECT_NEAR(shapes[3].frame().height, 206, 1e-9);
    Bitmap b = icon->render(1);
    EXPECT_LT(b.colorAt({204, 5}).r, 0.3) << "dark tile";
    EXPECT_GT(b.colorAt({186, 204}).r, 0.9) << "the white tallest bar";
}

// A 45-point mask is 22 + 1 + 22, with 22-point cap insets, so resizing stretches only the middle
// point. In a 300 by 120 resize, (6, 6) falls outside the corner curve and (9, 9) inside it.
TEST_F(RowsAndIconsTest, RoundedMaskStretchesWithItsCorners)
{
    auto mask = Glass::roundedMask(22);
    EXPECT_EQ(mask.size(), (Size {45, 45}));
    EXPECT_EQ(mask.capInsets, EdgeInsets::all(22));
    EXPECT_LT(mask.bitmap.colorAt({0.5, 0.5}).a, 0.05);
    EXPECT_GT(mask.bitmap.colorAt({22.5, 22.5}).a, 0.95);

    Bitmap big = mask.resized({300, 120});
    EXPECT_EQ(big.size(), (Size {300, 120}));
    for (Point corner : {Point {1, 1}, Point {299, 1}, Point {1, 119}, Point {299, 119}, Point {6, 6}}) {
        SCOPED_TRACE(corner.x * 1000 + corner.y);
        EXPECT_LT(big.colorAt(corner).a, 0.05) << "corners keep radius 22";
    }
    for (Point inside : {Point {150, 60}, Point {9, 9}, Point {150, 0.5}, Point {0.5, 60}, Point {291, 111}}) {
        SCOPED_TRACE(inside.x * 1000 + inside.y);
        EXPECT_GT(big.colorAt(inside).a, 0.9);
    }
}

// The clip rounds the panel's content to radius 22, leaving its corners transparent while the edge
// midpoints stay opaque; a radius of 0 makes it square again.
TEST_F(RowsAndIconsTest, ClipRoundsAPanelsContentAndShadow)
{
    ui::Panel panel(mac->platform(), {.contentSize = {200, 100}, .hasShadow = true});
    panel.setContent(Color::blue());
    Glass::clip(panel, 22);
    EXPECT_EQ(panel.contentCornerRadius(), 22);
    Bitmap b = panel.snapshot(2);
    EXPECT_LT(b.colorAt({1, 1}).a, 0.05);
    EXPECT_LT(b.colorAt({199, 99}).a, 0.05);
    EXPECT_GT(b.colorAt({100, 50}).a, 0.95);
    EXPECT_GT(b.colorAt({100, 0.5}).a, 0.95);
    Glass::clip(panel, 0);
    EXPECT_GT(panel.snapshot(2).colorAt({1, 1}).a, 0.95) << "square again";
}

} // namespace

namespace {

// Covers names the views use directly, those callers pass in, and every page's symbol except the
// island name, which is drawn as its own picture rather than looked up.
TEST(SharedSymbols, EverySymbolTheSharedViewsAndTheirCallersUseIsBuiltIn)
{
    std::vector<std::string> names {
        // The shared views' own.
        "checkmark", "arrow.up.right", "speaker.wave.2.fill",
        // Devices in the device rows.
        "laptopcomputer", "mic", "headphones", "airpods", "airpodspro", "airpodsmax", "iphone", "airplay.audio",
        "display", "waveform", "hifispeaker",
        // Notices, links, slider ends and HUD messages of the pages and services that use them.
        "exclamationmark.triangle.fill", "info.circle.fill", "hammer.fill", "lock.fill", "pin.fill", "globe",
        "lifepreserver", "sparkles", "hand.raised", "envelope", "speaker.fill", "speaker.wave.3.fill", "sun.min.fill",
        "sun.max.fill", "mic.fill", "mic.slash.fill", "cup.and.heat.waves.fill", "cup.and.saucer", "slider.vertical.3"};
    for (Page page : Page::allCases())
        if (page.symbol() != SettingsIcon::islandSymbolName)
            names.emplace_back(page.symbol());
    for (const auto& name : names)
        EXPECT_TRUE(hasSymbol(name)) << name << " would draw the placeholder";
}

} // namespace
