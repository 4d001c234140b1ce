#include "UiFixture.h"

#include "ui/Backdrop.h"

#include <cairo.h>

namespace irvo::test {
namespace backdrop_record_test {

    struct BackdropRecordTest : UiFixture {
        // The host's picture drawn on a clear 2× bitmap, as a window draws it.
        ui::Bitmap draw(ui::Host& h, bool forTheScreen)
        {
            ui::Bitmap b = ui::Bitmap::create(800, 600, 2);
            std::optional<ui::MaterialBackdropScope> scope;
            if (forTheScreen)
                scope.emplace();
            cairo_t* cr = cairo_create(b.surface());
            cairo_scale(cr, 2, 2);
            h.draw(cr, 2);
            cairo_destroy(cr);
            cairo_surface_flush(b.surface());
            return b;
        }
        static int maskAt(const ui::MaterialRegion& r, int x, int y)
        {
            x -= r.x;
            y -= r.y;
            if (x < 0 || y < 0 || x >= r.mask.pixelWidth() || y >= r.mask.pixelHeight())
                return 0;
            return cairo_image_surface_get_data(
                r.mask.surface())[y * cairo_image_surface_get_stride(r.mask.surface()) + x];
        }
    };

    TEST_F(BackdropRecordTest, MaterialFillsLeaveTheirRegionToTheScreen)
    {
        // A half-transparent material card clipped to a circle, beside a
        // material over an opaque red square.
        auto h = host(ui::HStack(
            {.spacing = 0},
            {ui::View(ui::Rectangle().fill(ui::Paint::material(ui::Material::thick)))
                 .opacity(0.5)
                 .clipShape(ui::Circle())
                 .frame(200, 200),
             ui::ZStack({ui::Color(1, 0, 0), ui::Rectangle().fill(ui::Paint::material(ui::Material::thick))})
                 .frame(200, 200)}));

        // Drawn off the screen: plain colours, nothing recorded.
        ui::Bitmap plain = draw(*h, false);
        const ui::MaterialRecord* record = ui::materialRecord(plain.surface());
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->backdrop);
        EXPECT_TRUE(record->regions.empty());
        const auto thick = ui::materialColor(ui::Material::thick, ui::ColorScheme::light);
        EXPECT_NEAR(plain.colorAt({100, 150}).a, thick.a * 0.5, 0.02);

        // Drawn for the screen: the card's region, as clipped and as opaque as
        // it is drawn, and only its tint in the picture.
        ui::Bitmap shown = draw(*h, true);
        record = ui::materialRecord(shown.surface());
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->backdrop);
        ASSERT_EQ(record->regions.size(), 1u) << "the material over the red square keeps its colour";
        const auto& region = record->regions[0];
        EXPECT_EQ(region.material, ui::Material::thick);
        EXPECT_NEAR(maskAt(region, 200, 300), 128, 2) << "the centre, at half opacity";
        EXPECT_EQ(maskAt(region, 10, 110), 0) << "in the card's corner, outside the circle";
        const auto tint = ui::materialLook(ui::Material::thick, ui::ColorScheme::light).tint;
        EXPECT_NEAR(shown.colorAt({100, 150}).a, tint.a * 0.5, 0.02);
        EXPECT_EQ(shown.colorAt({300, 100}), plain.colorAt({300, 100}));
    }

    TEST_F(BackdropRecordTest, AMaterialTakesItsViewsAppearance)
    {
        // A dark view in a light window, as the island is, draws as the same
        // material in a dark window.
        const auto card
            = [] { return ui::View(ui::Rectangle().fill(ui::Paint::material(ui::Material::thick))).frame(200, 200); };
        auto inLight = host(card().preferredColorScheme(ui::ColorScheme::dark));
        auto inDark = host(card(), {400, 300}, ui::ColorScheme::dark);
        EXPECT_EQ(draw(*inLight, false).colorAt({100, 100}), draw(*inDark, false).colorAt({100, 100}));

        ui::Bitmap shown = draw(*inLight, true);
        const ui::MaterialRecord* record = ui::materialRecord(shown.surface());
        ASSERT_TRUE(record);
        ASSERT_EQ(record->regions.size(), 1u);
        EXPECT_EQ(record->regions[0].scheme, ui::ColorScheme::dark);
        EXPECT_EQ(shown.colorAt({100, 100}), draw(*inDark, true).colorAt({100, 100}));
    }

} // namespace backdrop_record_test
} // namespace irvo::test
