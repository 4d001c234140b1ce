#include "ui/CachedPicture.h"

#include "base/CacheSweep.h"
#include "support/Pixels.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

using namespace irvo;
using namespace irvo::ui;

namespace {

// A drawing with edges, a gradient and a system colour: what a kept picture
// must reproduce.
void badge(GraphicsContext& g)
{
    Path plate;
    plate.addRoundedRect({1, 1, 38, 28}, 9, true);
    g.fill(
        plate, Paint::linear(Gradient::colors({Color::blue(), Color::pink()}), UnitPoint::top(), UnitPoint::bottom()));
    Path rim;
    rim.addRoundedRect({1.5, 1.5, 37, 27}, 9, true);
    g.stroke(rim, Color::primary().opacity(0.5), 1);
}
const Rect badgeBounds {0, 0, 40, 30};

struct Placement {
    double x = 0, y = 0; // where the drawing's origin goes, in points
    double degrees = 0; // turned about that origin
    double resize = 1; // beyond the display scale
};

// Draws into a fresh 2× bitmap: through the cache, or straight.
Bitmap drawn(const std::string& name, const Placement& at, bool cached, ColorScheme scheme = ColorScheme::light)
{
    constexpr double scale = 2;
    Bitmap b = Bitmap::create(200, 200, scale);
    cairo_t* cr = cairo_create(b.surface());
    cairo_scale(cr, scale * at.resize, scale * at.resize);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, at.degrees * std::numbers::pi / 180);
    GraphicsContext g(cr, scheme, scale);
    if (cached)
        CachedPicture::draw(g, scheme, name, badgeBounds, badge);
    else
        badge(g);
    cairo_destroy(cr);
    return b;
}

using test::maxDifference;

TEST(CachedPictureTest, APictureIsRenderedOnceAndPastedWhereTheDrawingWouldBe)
{
    // On whole device pixels, plain or turned, the paste is the drawing; a
    // later frame elsewhere pastes the same picture.
    const struct {
        const char* name;
        Placement first, later;
    } cases[] = {
        {"plain", {10, 6}, {52.5, 31}},
        {"turned", {60, 50, 4}, {30.5, 80, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("CachedPictureTest.once.") + c.name;
        const uint64_t before = CachedPicture::renders();
        EXPECT_LE(maxDifference(drawn(name, c.first, true), drawn(name, c.first, false)), 2);
        EXPECT_EQ(CachedPicture::renders(), before + 1);
        EXPECT_LE(maxDifference(drawn(name, c.later, true), drawn(name, c.later, false)), 2);
        EXPECT_EQ(CachedPicture::renders(), before + 1);
    }
}

TEST(CachedPictureTest, OffTheWholePixelsThePictureLandsOnTheNearestOne)
{
    const std::string name = "CachedPictureTest.nearest";
    // 10.3 points is 20.6 pixels: the picture goes to 21, as the drawing at 10.5.
    EXPECT_LE(maxDifference(drawn(name, {10.3, 7.2}, true), drawn(name, {10.5, 7}, false)), 2);
}

TEST(CachedPictureTest, AResizedDrawingIsDrawnStraightAndNotKept)
{
    const std::string name = "CachedPictureTest.resized";
    const uint64_t before = CachedPicture::renders();
    for (double resize : {0.85, 0.93, 1.2}) {
        SCOPED_TRACE(resize);
        EXPECT_EQ(
            maxDifference(drawn(name, {10.3, 7.2, 0, resize}, true), drawn(name, {10.3, 7.2, 0, resize}, false)), 0);
    }
    EXPECT_EQ(CachedPicture::renders(), before);
}

TEST(CachedPictureTest, EachAppearanceHasItsOwnPicture)
{
    const std::string name = "CachedPictureTest.scheme";
    const Bitmap light = drawn(name, {10, 6}, true, ColorScheme::light);
    const Bitmap dark = drawn(name, {10, 6}, true, ColorScheme::dark);
    EXPECT_LE(maxDifference(dark, drawn(name, {10, 6}, false, ColorScheme::dark)), 2);
    EXPECT_GT(maxDifference(light, dark), 64) << "the rim follows the appearance";
}

TEST(CachedPictureTest, SnappingMovesTheOriginOnlyWherePicturesAreKept)
{
    Bitmap b = Bitmap::create(10, 10, 2);
    cairo_t* cr = cairo_create(b.surface());
    GraphicsContext g(cr, ColorScheme::light, 2);
    cairo_scale(cr, 2, 2);
    cairo_translate(cr, 3.3, 1.6);
    cairo_matrix_t m;
    EXPECT_TRUE(CachedPicture::snapToPixels(g));
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.x0, 7);
    EXPECT_EQ(m.y0, 3);
    cairo_scale(cr, 0.9, 0.9);
    cairo_translate(cr, 0.3, 0.3);
    cairo_matrix_t resized;
    cairo_get_matrix(cr, &resized);
    EXPECT_FALSE(CachedPicture::snapToPixels(g));
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.x0, resized.x0);
    cairo_destroy(cr);
}

} // namespace

// A sweep lets go of the pictures no frame pasted since its mark: those are
// rendered again when next drawn, those pasted since are kept.
TEST(CachedPictureTest, ASweepDropsThePicturesUnusedSinceItsMark)
{
    const std::string used = "CachedPictureTest.sweep.used", unused = "CachedPictureTest.sweep.unused";
    drawn(used, {10, 6}, true);
    drawn(unused, {10, 6}, true);
    const uint64_t mark = base::markCacheEpoch();
    drawn(used, {40, 6}, true);
    EXPECT_GE(base::dropCachesUnusedSince(mark), size_t(80 * 60 * 4));

    const uint64_t before = CachedPicture::renders();
    drawn(used, {10, 6}, true);
    EXPECT_EQ(CachedPicture::renders(), before);
    drawn(unused, {10, 6}, true);
    EXPECT_EQ(CachedPicture::renders(), before + 1);
}
