/*
 * Tests DropField, which turns a DropFrame into a distance function, and DropOutline, which turns
 * outline points into a path. Most tests render a frame through a DropEngine and check that the
 * outline rays land on the zero contour, start from the right origin and come out empty when they
 * cannot start. One test builds a frame by hand so that the capsule and bead distances can be
 * checked against numbers worked by hand. The last test checks that the outline path is a closed
 * cubic spline through its points.
 */
#include "siri/DropField.h"

#include "siri/DropEngine.h"

#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace irvo;
using platform::Point;

namespace {

class DropFieldTest : public test::MacFixture {
protected:
    // Builds a new engine on each call, so frames at different clocks never share engine state.
    // The audio is a null feed, the state is applied before rendering, and the notch rectangle is
    // the same for every test.
    DropFrame frameAt(double clock, SiriGlassState state = SiriGlassState::listening)
    {
        DropEngine engine(mac->platform(), tracks);
        engine.apply(state, 0, SiriGlassAudio::feed(nullptr));
        return engine.render(clock, DropEngine::Notch {{100, 0, 200, 32}, 0.5, 20}, 0);
    }
    FileVoice::Tracks tracks {mac->platform()};
};

TEST_F(DropFieldTest, OutlinePointsLieOnTheBoundary)
{
    // The clocks cover early frames and a settled drop, so the boundary check holds over the
    // drop's life.
    for (double clock : {0.12, 0.3, 1.0, 5.0}) {
        SCOPED_TRACE(clock);
        const DropFrame frame = frameAt(clock);
        const DropField field(frame);
        const auto points = field.outline(180);
        ASSERT_EQ(points.size(), 180u);
        // The field is near zero only on the boundary, so each outline point must map back, in
        // drop units, to within 0.02 of the contour.
        for (const Point& p : points)
            ASSERT_LT(std::abs(field.field(field.toDropUnits(p))), 0.02) << p.x << ", " << p.y;
        // Rays go round in order, starting to the right.
        EXPECT_GT(points[0].x, frame.drop[0]);
        // With 180 rays, index 45 is a quarter turn from the first ray, so it must lie lower in
        // the view than the point on the rightward ray.
        EXPECT_GT(points[45].y, points[0].y);
    }
}

TEST_F(DropFieldTest, RaysStartBelowTheIslandWhenThatIsInside)
{
    const DropField field(frameAt(5.0));
    // The origin is taken 3 units below the island's middle and must be inside the drop for the
    // rays to start there.
    const Point below = field.toView({field.island.midX(), field.island.midY() + 3});
    ASSERT_TRUE(field.isInside(field.toDropUnits(below)));
    // Four rays make quarter turns, so index 3 is the upward ray, which keeps the origin's x.
    const auto points = field.outline(4);
    // The ray straight up ends on the island's top edge, above the notch's middle.
    EXPECT_NEAR(points[3].x, below.x, 1e-6);
    EXPECT_NEAR(points[3].y, 0, 0.05);
}

TEST_F(DropFieldTest, NoOutlineWithoutAnOriginInsideOrWithoutRays)
{
    DropFrame flat = frameAt(5.0);
    // With zero size and an empty island, the field has no inside point to start rays from.
    flat.drop[2] = 0; // a drop nobody rendered: no point of it is inside
    flat.drop[3] = 0;
    flat.island = {0, 0, 0, 0};
    EXPECT_TRUE(DropField(flat).outline(180).empty());
    // Zero rays asked for gives no points even when the frame has an inside.
    EXPECT_TRUE(DropField(frameAt(5.0)).outline(0).empty());
}

TEST_F(DropFieldTest, DistancesOfTheParts)
{
    DropFrame f;
    f.island = {-10, -4, 20, 8};
    f.drop = {0, 40, 20, 10};
    f.exponent = 2;
    f.neck = 0;
    f.extra = {1, 0, 0.001f, 0};
    const DropField field(f);
    // The 0.001 in extra comes out as a scale of 0.01.
    EXPECT_EQ(field.scale, 0.01) << "a tiny scale is kept at 0.01";
    // The island spans x −10..10 and y −4..4, a capsule of radius 4, so its centre is 4 inside and
    // (0,−10) is 10 − 4 = 6 outside.
    EXPECT_NEAR(field.capsule({0, 0}), -4, 1e-9);
    EXPECT_NEAR(field.capsule({0, -10}), 6, 1e-9);
    // The flat part ends at x = ±(10 − 4) = ±6, so (16,0) is 10 from (6,0), minus the radius 4,
    // which gives 6.
    EXPECT_NEAR(field.capsule({16, 0}), 6 + 4 - 4, 1e-9);
    // With exponent 2 the bead is an ellipse centred at (0,40) with half-axes 20 and 10. On its
    // axes the distance is the offset minus the half-axis: 30 − 20 = 10 and 15 − 10 = 5.
    EXPECT_NEAR(field.bead({30, 40}), 10, 1e-6);
    EXPECT_NEAR(field.bead({0, 55}), 5, 1e-6);
    // Without a neck the union is a hard minimum.
    EXPECT_NEAR(field.field({0, 20}), std::min(field.capsule({0, 20}), field.bead({0, 20})), 1e-9);
    // With one, the two melt together between them.
    f.neck = 18;
    // A neck of 18 lowers the field between the parts, below the hard minimum.
    EXPECT_LT(DropField(f).field({0, 20}), field.field({0, 20}));
}

TEST_F(DropFieldTest, OutlinePathIsAClosedSplineThroughEveryPoint)
{
    // Fewer than three points give no path.
    EXPECT_TRUE(DropOutline {}.path().isEmpty());
    EXPECT_TRUE((DropOutline {{{0, 0}, {1, 1}}}.path().isEmpty()));
    const DropOutline three {{{0, 0}, {10, 0}, {5, 8}}};
    // With this rectangle the points come out unchanged, so the path can be checked against the
    // input coordinates.
    const ui::Path path = three.path({0, 0, 1, 1});
    using Op = ui::Path::Op;
    EXPECT_EQ(path.ops(), (std::vector<Op> {Op::move, Op::cubic, Op::cubic, Op::cubic, Op::close}));
    const auto& pts = path.points();
    // move, then (control, control, end) per curve.
    EXPECT_EQ(pts[0], Point(0, 0));
    EXPECT_EQ(pts[3], Point(10, 0));
    EXPECT_EQ(pts[6], Point(5, 8));
    EXPECT_EQ(pts[9], Point(0, 0));
    // Each curve's controls follow the uniform Catmull-Rom rule. The wrapped neighbour (5,8) gives
    // 0 + (10 − 5)/6 ≈ 0.833 for the first control, and the next point gives 10 − (5 − 0)/6 ≈
    // 9.167 for the second.
    EXPECT_NEAR(pts[1].x, 0 + (10 - 5) / 6.0, 1e-12);
    EXPECT_NEAR(pts[2].x, 10 - (5 - 0) / 6.0, 1e-12);
}

} // namespace
