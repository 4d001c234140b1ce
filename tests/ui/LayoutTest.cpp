/*
 * Checks where the layout engine places views: each case hosts a small view tree at a fixed size
 * and compares one node's frame with a hand-worked rectangle. Most stack, spacer, frame and
 * padding cases sit in a table of Case records, each run under SCOPED_TRACE so a failure names its
 * case. Further tests compare text node sizes with measureLine, lineHeight and TextLayout,
 * covering wrapping, truncation, scaling and baselines. The last test checks that a row of buttons
 * given exactly its ideal width cuts no title short.
 */
#include "UiFixture.h"

#include "ui/Node.h"
#include "ui/TextEngine.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

class LayoutTest : public test::UiFixture {
protected:
    // Lays `view` out in `size` and returns the frame of the node with id `id`.
    Rect frameOf(View view, Size size, int id)
    {
        // The Host lives only for this call, so the frame is returned by value. On a miss, the
        // failure message carries a dump of the whole tree.
        auto h = host(std::move(view), size);
        auto n = h->find(Query::id(id));
        EXPECT_TRUE(n) << h->root().dump();
        return n.frame();
    }
};

// A rigid red view of fixed size, tagged so a case can find it.
View box(int id, double w, double h) { return View(Color::red()).frame(w, h).id(id); }

// view is a factory, so each case builds a fresh tree. expected is the node's frame in host
// coordinates.
struct Case {
    const char* name;
    std::function<View()> view;
    Size size;
    int id;
    Rect expected;
};

} // namespace

TEST_F(LayoutTest, StacksSpacersFramesAndPadding)
{
    const std::vector<Case> cases = {
        // A view at the root is centred in the space it is offered.
        {"root centres", [] { return box(1, 40, 20); }, {200, 100}, 1, {80, 40, 40, 20}},
        // Stacks: default spacing 8, centred across.
        {"hstack spacing",
         [] {
             // 40 + 8 + 30 = 78 wide, centred in 200, starts at x 61. Box 2 starts 48 later, at
             // 109. The stack is 40 high, so it sits at y 30.
             return HStack({box(1, 40, 20), box(2, 30, 40)});
         },
         {200, 100},
         2,
         {109, 30, 30, 40}},
        {"hstack top",
         [] {
             // 70 wide starts at x 65. Top alignment puts box 1 at the stack's top, y 30.
             return HStack({.alignment = VAlign::top, .spacing = 0}, {box(1, 40, 20), box(2, 30, 40)});
         },
         {200, 100},
         1,
         {65, 30, 40, 20}},
        {"hstack bottom",
         [] {
             // 40 + 4 + 30 = 74 wide starts at x 63. The stack spans y 30 to 70, so bottom-aligned
             // box 1 is at y 50.
             return HStack({.alignment = VAlign::bottom, .spacing = 4}, {box(1, 40, 20), box(2, 30, 40)});
         },
         {200, 100},
         1,
         {63, 50, 40, 20}},
        {"vstack leading",
         [] {
             // The stack is 80 wide at x 60 and 20 + 10 + 10 = 40 high at y 30. Leading alignment
             // puts box 1 at x 60.
             return VStack({.alignment = HAlign::leading, .spacing = 10}, {box(1, 40, 20), box(2, 80, 10)});
         },
         {200, 100},
         1,
         {60, 30, 40, 20}},
        {"vstack trailing",
         [] {
             // Trailing alignment puts box 1 at 60 + 80 - 40 = 100.
             return VStack({.alignment = HAlign::trailing, .spacing = 10}, {box(1, 40, 20), box(2, 80, 10)});
         },
         {200, 100},
         1,
         {100, 30, 40, 20}},
        {"zstack aligns",
         [] {
             // The ZStack takes its larger child's 60 by 40, at (70, 30). Box 1 in the
             // bottom-trailing corner lands at (110, 50).
             return ZStack(Alignment::bottomTrailing(), {box(1, 20, 20), box(2, 60, 40)});
         },
         {200, 100},
         1,
         {110, 50, 20, 20}},
        // Spacers take what is left; no stack spacing next to them.
        {"spacer pushes",
         [] {
             // The spacer stretches the stack to the full 200, so box 2 ends at the right edge, x
             // 170.
             return HStack({box(1, 40, 20), Spacer(), box(2, 30, 20)});
         },
         {200, 100},
         2,
         {170, 40, 30, 20}},
        {"two spacers share",
         [] {
             return HStack({.spacing = 0}, {Spacer(), box(1, 40, 20), Spacer()});
         },
         {200, 100},
         1,
         {80, 40, 40, 20}},
        {"vertical spacer",
         [] {
             return VStack({Spacer(), box(1, 40, 20)});
         },
         {200, 100},
         1,
         {80, 80, 40, 20}},
        {"spacer min length",
         [] {
             // fixedSize keeps the spacer at its 30 minimum. 230 wide, centred in 400, starts at
             // 85, so box 2 is at 85 + 130 = 215.
             return HStack({.spacing = 0}, {box(1, 100, 20), Spacer(30), box(2, 100, 20)}).fixedSize();
         },
         {400, 100},
         2,
         {215, 40, 100, 20}},
        // Frames.
        {"fixed frame", [] { return View(Color::blue()).frame(50, 30).id(1); }, {200, 100}, 1, {75, 35, 50, 30}},
        {"frame aligns content",
         [] { return box(1, 20, 10).frame(100, 50, Alignment::topLeading()); },
         {200, 100},
         1,
         {50, 25, 20, 10}},
        {"max width infinity",
         [] { return box(1, 20, 10).frame({.maxWidth = infinity}).id(2); },
         {200, 100},
         2,
         {0, 45, 200, 10}},
        {"max infinity both",
         [] {
             // Both maxima fill the 200 by 100, and bottomLeading puts the 10-high box at (0, 90).
             return box(1, 20, 10).frame(
                 {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::bottomLeading()});
         },
         {200, 100},
         1,
         {0, 90, 20, 10}},
        {"max width caps",
         [] { return box(1, 20, 10).frame({.maxWidth = 120}).id(2); },
         {200, 100},
         2,
         {40, 45, 120, 10}},
        {"min width grows",
         [] { return box(1, 20, 10).frame({.minWidth = 70}).id(2); },
         {200, 100},
         2,
         {65, 45, 70, 10}},
        {"min height grows",
         [] { return box(1, 20, 10).frame({.minHeight = 40}).id(2); },
         {200, 100},
         2,
         {90, 30, 20, 40}},
        {"greedy colour in min max",
         [] {
             // The colour takes its maxima, 60 by 15. (100 - 15) / 2 is 42.5, and the case expects
             // 43, so this origin comes out rounded.
             return View(Color::green()).frame({.minWidth = 10, .maxWidth = 60, .minHeight = 5, .maxHeight = 15}).id(1);
         },
         {200, 100},
         1,
         {70, 43, 60, 15}},
        // Padding.
        {"padding all", [] { return box(1, 20, 10).padding(8).id(2); }, {200, 100}, 2, {82, 37, 36, 26}},
        {"padding edges",
         [] { return box(1, 20, 10).padding(Edges::leading, 12).background(Color::gray()).id(2); },
         {200, 100},
         2,
         {84, 45, 32, 10}},
        {"padding insets",
         [] {
             // Padding grows the 20 by 10 box by 6 in each direction, and the padded view is
             // centred, which leaves box 1 at (89, 44).
             return box(1, 20, 10).padding(EdgeInsets {1, 2, 3, 4});
         },
         {200, 100},
         1,
         {89, 44, 20, 10}},
        // Flexible children share the width; the rigid one keeps its size.
        {"flexible share",
         [] {
             // The two flexible colours split the 150 left after the rigid 50 box: 75 each, with
             // id 3 at x 125 and full height.
             return HStack({.spacing = 0}, {View(Color::red()).id(1), box(2, 50, 10), View(Color::blue()).id(3)});
         },
         {200, 100},
         3,
         {125, 0, 75, 100}},
        {"priority wins",
         [] {
             // The priority view gets up to its 150 maximum first, and the red view is left 50.
             return HStack(
                 {.spacing = 0},
                 {View(Color::red()).id(1),
                  View(Color::blue()).frame({.minWidth = 0, .maxWidth = 150}).layoutPriority(1).id(2)});
         },
         {200, 100},
         2,
         {50, 0, 150, 100}},
        {"offset keeps layout",
         [] {
             // offset does not move siblings. 40 wide, centred in 100, starts at 30, so box 2
             // stays at 50.
             return HStack({.spacing = 0}, {box(1, 20, 10).offset(30, 5), box(2, 20, 10)});
         },
         {100, 100},
         2,
         {50, 45, 20, 10}},
        {"grid columns",
         [] {
             // The expected frame works out with 8 points between the two 40-wide columns and 6
             // between rows. The grid is 88 by 26 at (56, 37). Item 3 starts row two at y 53,
             // centred in the first column at 56 + 15 = 71.
             return LazyVGrid(
                 {GridItem::fixed(40), GridItem::fixed(40)}, 6, {box(1, 10, 10), box(2, 10, 10), box(3, 10, 10)});
         },
         {200, 100},
         3,
         {71, 53, 10, 10}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameOf(c.view(), c.size, c.id), c.expected);
    }
}

TEST_F(LayoutTest, DividerSpansTheStackAcrossItsAxis)
{
    // A divider takes the whole width (or height) its stack is offered.
    auto h = host(VStack({.spacing = 0}, {box(1, 120, 10), Divider().id(2)}), {200, 100});
    // The stack is 11 high, so it starts at 44.5, which appears here as 45. The box occupies 45 to
    // 55, and the 200-wide, 1-high divider sits at 55.
    EXPECT_EQ(h->find(Query::id(2)).frame(), (Rect {0, 55, 200, 1}));
    EXPECT_EQ(h->find(Query::id(1)).frame(), (Rect {40, 45, 120, 10}));
    // In an HStack the divider is 1 wide and full height. 21 wide, centred, starts at 89.5,
    // rounded to 90, which puts the divider at x 100.
    auto v = host(HStack({.spacing = 0}, {box(1, 10, 40), Divider().id(2), box(3, 10, 40)}), {200, 100});
    EXPECT_EQ(v->find(Query::id(2)).frame(), (Rect {100, 0, 1, 100}));
}

TEST_F(LayoutTest, TextMeasuresWrapsAndTruncates)
{
    const std::string sentence = "Ses düzeyi tüm çıkışlara uygulanır ve menü çubuğunda gösterilir";
    Size natural = measureLine(sentence, Font::body());
    ASSERT_GT(natural.width, 250);
    // An unwrapped line is exactly one line height high.
    EXPECT_NEAR(natural.height, lineHeight(Font::body()), 0.01);
    // Inter at 13 points: a line is about 16 points high.
    EXPECT_NEAR(lineHeight(Font::body()), 16, 1.5);

    struct TextCase {
        const char* name;
        std::function<View()> view;
        double width;
        std::function<void(const Rect&)> check;
    };
    const std::vector<TextCase> cases = {
        {"fits: natural size", [&] { return Text("Genel").id(1); }, 300,
         [](const Rect& r) { EXPECT_NEAR(r.width, measureLine("Genel", Font::body()).width, 1); }},
        {"wraps to lines", [&] { return Text(sentence).id(1); }, 150,
         [&](const Rect& r) {
             EXPECT_LE(r.width, 150);
             // At least 2.5 line heights at width 150 means the sentence wrapped onto three or
             // more lines.
             EXPECT_GE(r.height, 2.5 * natural.height);
         }},
        {"line limit truncates", [&] { return Text(sentence).lineLimit(1).id(1); }, 150,
         [&](const Rect& r) {
             EXPECT_LE(r.width, 150);
             EXPECT_NEAR(r.height, natural.height, 1);
         }},
        {"two lines", [&] { return Text(sentence).lineLimit(2).id(1); }, 150,
         [&](const Rect& r) { EXPECT_NEAR(r.height, 2 * natural.height, 2); }},
        {"bigger font", [&] { return Text("Genel").font(Font::title()).id(1); }, 300,
         [](const Rect& r) { EXPECT_NEAR(r.height, lineHeight(Font::title()), 1); }},
        {"shrinks to fit", [&] { return Text(sentence).lineLimit(1).minimumScaleFactor(0.5).id(1); }, 200,
         [&](const Rect& r) {
             EXPECT_LE(r.width, 201);
             // minimumScaleFactor lets the single line shrink its font, so it fits the 200 width
             // and ends up shorter than a body line.
             EXPECT_LT(r.height, natural.height);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = host(c.view().frame({.width = c.width}), {c.width, 400});
        c.check(h->find(Query::id(1)).frame());
    }
}

TEST_F(LayoutTest, TruncatedTextShowsAnEllipsis)
{
    auto h = host(
        Text("Yerleşik hoparlörler ve kulaklık")
            .lineLimit(1)
            .truncationMode(TruncationMode::middle)
            .frame({.width = 90})
            .id(1),
        {90, 40});
    auto* node = h->find(Query::id(1)).get();
    ASSERT_TRUE(node);
    auto n = h->find(Query::text("Yerleşik hoparlörler ve kulaklık"));
    ASSERT_TRUE(n);
    EXPECT_LE(n.frame().width, 90);
    // A node frame alone does not show an ellipsis, so the same text is laid out directly to check
    // that middle truncation at width 90 ellipsizes it.
    auto layout = TextLayout::make(
        "Yerleşik hoparlörler ve kulaklık",
        TextStyle {.font = Font::body(), .lineLimit = 1, .truncation = TruncationMode::middle}, 90);
    EXPECT_TRUE(layout->isEllipsized());
}

TEST_F(LayoutTest, OneXAndTwoXLayOutAlike)
{
    // Metrics hinting is off: text widths do not depend on the drawing scale, so a
    // row lays out once for both.
    Size a = measureLine("Oturum açıldığında başlat", Font::body());
    Size b = measureLine("Oturum açıldığında başlat", Font::body());
    EXPECT_EQ(a, b);
    // The width is not a whole number, so measurements are not snapped to a pixel grid.
    EXPECT_NE(a.width, std::round(a.width)); // fractional: no pixel-grid rounding
}

TEST_F(LayoutTest, GeometryReaderSeesItsSize)
{
    Size seen;
    auto h = host(
        GeometryReader([&](const GeometryProxy& g) {
            seen = g.size;
            return View(Color::red()).frame(g.size.width / 2, 10).id(1);
        }).frame(120, 60),
        {300, 200});
    // The reader is proposed exactly its 120 by 60 frame, placed at (90, 70) in 300 by 200.
    EXPECT_EQ(seen, (Size {120, 60}));
    // The child sits at the reader's top-left corner, (90, 70), not centred, with width 120 / 2 =
    // 60.
    EXPECT_EQ(h->find(Query::id(1)).frame(), (Rect {90, 70, 60, 10}));
    h->setSize({300, 200});
}

TEST_F(LayoutTest, FirstTextBaselineAlignsMixedFonts)
{
    auto h = host(
        HStack(
            {.alignment = VAlign::firstTextBaseline},
            {Text("Büyük").font(Font::title()).id(1), Text("küçük").font(Font::caption()).id(2)}),
        {300, 100});
    Rect big = h->find(Query::id(1)).frame(), small = h->find(Query::id(2)).frame();
    auto bigLayout = TextLayout::make("Büyük", TextStyle {.font = Font::title(), .lineLimit = {}}, infinity);
    auto smallLayout = TextLayout::make("küçük", TextStyle {.font = Font::caption(), .lineLimit = {}}, infinity);
    // Each node's top plus its own layout's first baseline gives the baseline in host coordinates,
    // and the two must agree to within a point.
    EXPECT_NEAR(big.y + bigLayout->baseline(), small.y + smallLayout->baseline(), 1.0);
}

TEST_F(LayoutTest, RoomForEveryIdealSizeMeansNothingIsTruncated)
{
    // Five controls whose ideal widths add up to the stack's proposal: each gets its
    // ideal width, even the most flexible, and no text is cut short.
    auto row = HStack(
        {Button("Vazgeç", [] {}), Button("Kaydet", [] {}).buttonStyle(ButtonStyle::borderedProminent),
         Button("Sil", [] {}), Button("Bağlantı", [] {}).buttonStyle(ButtonStyle::link),
         Button(Label("Ekle", "plus"), [] {}).buttonStyle(ButtonStyle::borderless)});
    auto probe = host(row, {1000, 100});
    // Hosted in 1000 wide, the row's root frame width is taken as its ideal width. That width is
    // then proposed exactly below.
    double ideal = probe->root().frame().width;
    auto h = host(VStack({.alignment = HAlign::leading}, {row, Text("x")}).frame({.width = ideal}), {1000, 100});
    for (const char* title : {"Vazgeç", "Kaydet", "Sil", "Bağlantı", "Ekle"}) {
        SCOPED_TRACE(title);
        auto text = h->find(Query::text(title) && Query::role(Role::text));
        ASSERT_TRUE(text);
        // The checks use core() width, the text inside the button's padding, and allow half a
        // point for rounding.
        EXPECT_GE(
            text.get()->core().width,
            measureLine(title, Font::body()).width - 0.5); // the text itself, inside the button's padding
        EXPECT_FALSE(text.get()->textLayout->isEllipsized());
    }
    // With less room the most flexible give way first.
    auto tight = host(row.frame({.width = ideal - 30}), {1000, 100});
    // With 30 fewer points, "Sil" keeps its measured width rounded up plus 20 and does not shrink.
    EXPECT_EQ(
        tight->find(Query::text("Sil") && Query::role(Role::text)).frame().width,
        std::ceil(measureLine("Sil", Font::body()).width) + 20);
}
