/*
 * Tests for containers and modifiers, run through the UI fixture. Each test hosts a view at a
 * given size, changes a property or acts on found elements, and calls settle() where needed. It
 * then checks the tree through find() queries or checks pixels from render(). The tests cover
 * split-view column visibility, toolbar items, Canvas drawing, readable modifier values, geometry
 * change reports, symbol replacement, and string state behind a text field.
 */
#include "UiFixture.h"

using namespace irvo;
using namespace irvo::ui;

namespace {
class ContainerTest : public test::UiFixture { };
}

// With every column shown, the sidebar (id 1) is in the tree and the detail starts past x = 230.
TEST_F(ContainerTest, SplitViewHidesAndShowsItsSidebar)
{
    base::Property<ColumnVisibility> columns {ColumnVisibility::all};
    auto h
        = host(SplitView(Text("Kenar").id(1), Text("Ayrıntı").id(2), {.columnVisibility = bind(columns)}), {800, 500});
    EXPECT_TRUE(h->find(Query::id(1)));
    EXPECT_GT(h->find(Query::id(2)).frame().x, 230);
    // With detailOnly the sidebar leaves the tree and the detail moves left of 230.
    columns.set(ColumnVisibility::detailOnly);
    settle();
    EXPECT_FALSE(h->find(Query::id(1)));
    EXPECT_LT(h->find(Query::id(2)).frame().x, 230);
}

TEST_F(ContainerTest, ToolbarItemsAreKeptForTheWindow)
{
    int searches = 0;
    auto h = host(
        Text("Sayfa").toolbar({ToolbarItem(
            Button(Label("Ara", "magnifyingglass"), [&] { ++searches; }), ToolbarPlacement::primaryAction)}),
        {300, 200});
    // Toolbar items are read from the host rather than found in the content. Tapping the button
    // inside one runs its action once.
    auto items = h->toolbarItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].role(), Role::toolbarItem);
    items[0].find(Query::role(Role::button)).tap();
    EXPECT_EQ(searches, 1);
}

TEST_F(ContainerTest, CanvasDrawsPathsAndText)
{
    auto h = host(
        Canvas([](GraphicsContext& g, Size size) {
            Path p;
            // The left half is filled black, which makes (10, 10) dark.
            p.addRect({0, 0, size.width / 2, size.height});
            g.fill(p, Color::black());
            Path line;
            line.moveTo({size.width / 2, size.height / 2}).lineTo({size.width, size.height / 2});
            // The 8-on, 4-off dash starts at x = 50, so (54, 30) lies on the first red dash.
            g.stroke(line, Color::red(), StrokeStyle {.lineWidth = 4, .cap = LineCap::round, .dash = {8, 4}});
            g.drawText("Aa", {size.width * 0.75, 10}, Font::body(), Color::black());
        }).frame(100, 60),
        {100, 60});
    Bitmap b = h->render();
    EXPECT_LT(b.colorAt({10, 10}).r, 0.05);
    EXPECT_GT(b.colorAt({54, 30}).r, 0.9);
    EXPECT_LT(b.colorAt({54, 30}).g, 0.4);
}

TEST_F(ContainerTest, ModifiersAreReadable)
{
    auto h = host(
        VStack({
            Text("Ses")
                .help("Çıkış sesi")
                .accessibilityLabel("Ses düzeyi")
                .accessibilityValue("%50")
                .scrollAnchor("volume")
                .id(1),
            Text("Gizli").hidden().id(2),
            Button("Kapalı", [] {}).disabled(true).id(3),
            Text("Yarım")
                .opacity(0.5)
                .scaleEffect(0.8)
                .offset(3, 4)
                .font(Font::title3().weight(FontWeight::semibold))
                .foregroundStyle(Color::red())
                .id(4),
            Image(Bitmap::create(4, 4)).accessibilityHidden().id(5),
        }),
        {300, 300});
    auto a = h->find(Query::id(1));
    EXPECT_EQ(a.help(), "Çıkış sesi");
    EXPECT_EQ(a.accessibilityLabel(), "Ses düzeyi");
    EXPECT_EQ(a.accessibilityValue(), "%50");
    EXPECT_EQ(h->find(Query::anchor("volume")).text(), "Ses");
    EXPECT_EQ(h->find(Query::label("Ses düzeyi")).id(), Tag(1));
    EXPECT_TRUE(h->find(Query::id(2)).isHidden());
    EXPECT_TRUE(h->find(Query::id(3)).isDisabled());
    auto d = h->find(Query::id(4));
    EXPECT_DOUBLE_EQ(d.opacity(), 0.5);
    EXPECT_DOUBLE_EQ(d.scale(), 0.8);
    EXPECT_EQ(d.offset(), (Point {3, 4}));
    // Font::title3() is expected to give 15 points, with the semibold weight applied.
    EXPECT_EQ(d.font().pointSize, 15);
    EXPECT_EQ(d.font().fontWeight, FontWeight::semibold);
    EXPECT_EQ(d.foregroundColor(), Color::rgb8(255, 59, 48));
    EXPECT_TRUE(h->find(Query::id(5)).isAccessibilityHidden());
    // The image takes the 4×4 size of its bitmap.
    EXPECT_EQ(h->find(Query::id(5)).frame().size(), (Size {4, 4}));
}

TEST_F(ContainerTest, GeometryChangesAreReported)
{
    base::Property<bool> tall {false};
    std::vector<double> heights;
    struct Box : Component {
        explicit Box(base::Property<bool>& t)
            : tall(&t)
        {
        }
        base::Property<bool>* tall;
        View body(Context&) const override { return View(Color::red()).frame(10, tall->get() ? 80 : 40); }
    };
    // The callback gets the first laid-out size and then each new one.
    auto h = host(View(Box(tall)).onGeometryChange([&](Size s) { heights.push_back(s.height); }), {100, 100});
    tall.set(true);
    settle();
    settle();
    // Two settles still give only 40 then 80: an unchanged size is not reported again.
    EXPECT_EQ(heights, (std::vector<double> {40, 80}));
}

TEST_F(ContainerTest, SymbolReplaceCrossFadesBetweenGlyphs)
{
    base::Property<bool> muted {false};
    struct Icon : Component {
        explicit Icon(base::Property<bool>& m)
            : muted(&m)
        {
        }
        base::Property<bool>* muted;
        View body(Context&) const override
        {
            return SystemImage(muted->get() ? "speaker.slash.fill" : "speaker.wave.2.fill")
                .font(Font::system(18, FontWeight::medium))
                .contentTransition(ContentTransition::symbolReplace)
                .id(1);
        }
    };
    auto h = host(View(Icon(muted)), {60, 40});
    withAnimation(Animation::easeOut(0.3), [&] { muted.set(true); });
    settle();
    EXPECT_EQ(h->find(Query::id(1)).contentTransition(), ContentTransition::symbolReplace);
    EXPECT_TRUE(h->isAnimating());
    // The 0.3 s cross-fade is midway at 0.15 s and has ended by 0.35 s, once a frame is rendered.
    advance(0.15);
    h->render();
    advance(0.2);
    h->render();
    EXPECT_FALSE(h->isAnimating());
}

TEST_F(ContainerTest, StringStateDrivesATextField)
{
    struct Editor : Component {
        // The State lives in the component, and the field's binding writes to it, so typing "
        // mini" after "Mac" shows in the sibling text after settle().
        State<std::string> name {"Mac"};
        View body(Context&) const override
        {
            return VStack({TextField("Ad", name.binding()), Text("Ad: " + name.get())});
        }
    };
    auto h = host(View(Editor()), {300, 100});
    h->find(Query::role(Role::textField)).type(" mini");
    settle();
    EXPECT_TRUE(h->find(Query::text("Ad: Mac mini")));
}
