// The kit keeps what it measured and placed until something under it
// changes: these tests count the work a change costs and check that what an
// updated tree shows is exactly what a tree built afresh shows.

#include "UiFixture.h"
#include "base/Observation.h"
#include "ui/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace irvo;
using namespace irvo::ui;

namespace {

// What the page shows; every member is observed.
struct Model {
    // Each row's properties sit behind unique_ptr, so their addresses survive the vectors growing.
    // The row's slider binding keeps a raw pointer to its level.
    explicit Model(int rows)
    {
        for (int i = 0; i < rows; ++i)
            titles.push_back(std::make_unique<base::Property<std::string>>("Satır " + std::to_string(i)));
        for (int i = 0; i < rows; ++i)
            levels.push_back(std::make_unique<base::Property<double>>(0.5));
        // count is set last because it decides how many rows the page builds, and both vectors
        // must already hold that many entries.
        count.set(rows);
    }
    std::vector<std::unique_ptr<base::Property<std::string>>> titles;
    std::vector<std::unique_ptr<base::Property<double>>> levels;
    base::Property<int> count;
    base::Property<double> padding {4};
    base::Property<double> fontSize {13};
    // When true, row 1 switches to the baseline-aligned layout.
    base::Property<bool> baselineRow {false};
    // Only the page reads this value, so changing it rebuilds the page and nothing that any row
    // depends on.
    base::Property<int> pageRevision {0};
};

// One row: a title that may wrap, a slider and a fixed-width label.
struct Row : Component {
    Row(const Model* model, int index)
        : model(model)
        , index(index)
    {
    }
    const Model* model;
    int index;
    // Rows compare by model pointer and index, so a rebuilt page over the same model produces rows
    // equal to the old ones.
    bool operator==(const Row&) const = default;

    View body(Context&) const override
    {
        // The row reads its own title and level, and also padding and baselineRow, so a change to
        // any of these rebuilds it.
        const auto& title = model->titles[size_t(index)]->get();
        auto* level = model->levels[size_t(index)].get();
        View slider
            = Slider(Binding<double>(level->get(), [level](double v) { level->set(v); })).frame(Frame {.width = 90});
        // Row 1 alone switches to first-text-baseline alignment, with a large text, a small text
        // and no slider.
        if (model->baselineRow.get() && index == 1)
            return HStack(
                {.alignment = VAlign::firstTextBaseline},
                {Text(title).font(Font::title()), Text("küçük").font(Font::caption()), Spacer()});
        // The slider is 90 wide and the label 36 wide, so only the title's width varies, and
        // lineLimit(2) stops a long title at two lines.
        return HStack({Text(title).lineLimit(2), Spacer(), slider, Text("%50").frame(Frame {.width = 36})})
            .padding(model->padding.get());
    }
};

struct Page : Component {
    const Model* model;
    bool operator==(const Page&) const = default;
    View body(Context&) const override
    {
        (void)model->pageRevision.get();
        // Each row's id is its index, so rows keep their identity when count grows or shrinks.
        Children rows;
        for (int i = 0; i < model->count.get(); ++i)
            rows.push_back(View(Row(model, i)).id(i));
        // The font size is set on the scroll view, so every row's text takes it from the
        // environment.
        return ScrollView(VStack({.alignment = HAlign::leading, .spacing = 2}, std::move(rows)))
            .font(Font::system(model->fontSize.get()));
    }
};

View page(const Model& model)
{
    Page p;
    p.model = &model;
    return View(p);
}

// Every node's frame and levels, depth first (children, then attached views).
void collect(const Node& n, std::vector<std::string>& out)
{
    // Writes one line per node: its kind followed by each rectangle in levels. Comparing two of
    // these lists compares the whole placed tree, attached views included.
    std::string line = std::to_string(int(n.kind)) + ":";
    for (const auto& r : n.levels)
        line += " [" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + ","
            + std::to_string(r.height) + "]";
    out.push_back(std::move(line));
    for (const auto& c : n.children)
        collect(*c, out);
    for (const auto& [i, a] : n.attached)
        collect(*a, out);
}

std::vector<std::string> frames(const Host& host)
{
    std::vector<std::string> out;
    collect(*host.root().get(), out);
    return out;
}

// How often the nodes of a subtree were laid out.
uint64_t layoutsIn(const Node& n)
{
    uint64_t total = n.layouts;
    for (const auto& c : n.children)
        total += layoutsIn(*c);
    for (const auto& [i, a] : n.attached)
        total += layoutsIn(*a);
    return total;
}

// Every test starts with a 12-row model shown on a 360 × 260 host.
struct IncrementalLayoutTest : test::UiFixture {
    std::unique_ptr<Model> model = std::make_unique<Model>(12);
    Size size {360, 260};

    std::unique_ptr<Host> show()
    {
        auto h = host(page(*model), size);
        // Settles and updates before returning, so the host is built and laid out before any test
        // takes a count.
        settle();
        h->update();
        return h;
    }
    // The tree as it is now must be the tree a new host builds for the same model.
    void expectSameAsFresh(Host& updated, ColorScheme scheme = ColorScheme::light)
    {
        settle();
        updated.update();
        // The fresh host gets the updated host's current size and the given scheme, so the two
        // trees differ only in how they were reached.
        auto fresh = host(page(*model), updated.size(), scheme);
        settle();
        fresh->update();
        EXPECT_EQ(frames(updated), frames(*fresh));
    }
    std::vector<Node*> rows(Host& h)
    {
        std::vector<Node*> out;
        for (auto& ref : h.findAll(Query::type<Row>()))
            out.push_back(ref.get());
        return out;
    }
};

TEST_F(IncrementalLayoutTest, AChangeInOneRowRebuildsAndLaysOutThatRowAndItsAncestorsOnly)
{
    auto h = show();
    auto before = rows(*h);
    ASSERT_EQ(before.size(), 12u);
    auto rowLayouts = [&] {
        std::vector<uint64_t> counts;
        for (Node* r : before)
            counts.push_back(layoutsIn(*r));
        return counts;
    };
    auto ancestorLayouts = [&] {
        std::vector<uint64_t> counts;
        // Walks from row 5's parent up to the root, recording each ancestor's own layout count.
        for (Node* n = before[5]->parent; n; n = n->parent)
            counts.push_back(n->layouts);
        return counts;
    };

    // How many rows build (the controls in a row build with it).
    int rowBodies = 0;
    // Compares type names so that only Row bodies are counted.
    setBodyObserver([&](std::string_view type) {
        if (type == typeid(Row).name())
            ++rowBodies;
    });
    // Clears the observer when the test ends, even after a failed assertion, so the observer
    // cannot outlive the rowBodies it captures by reference.
    struct StopObserving {
        ~StopObserving() { setBodyObserver({}); }
    } stop;

    // A new title of the same height: that row lays out again, and the
    // containers above it, which measure it; its neighbours keep everything.
    auto counts = rowLayouts();
    auto above = ancestorLayouts();
    // Records row 5's title position so that the renamed title can be shown not to have moved.
    const double titleY = h->find(Query::text("Satır 5")).frame().y;
    model->titles[5]->set("Beşinci");
    settle();
    h->update();
    EXPECT_EQ(rowBodies, 1) << "the row that read the title, nothing else";
    auto now = rowLayouts();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 5)
            EXPECT_GT(now[i], counts[i]);
        else
            EXPECT_EQ(now[i], counts[i]) << "a row beside it keeps its size and place";
    }
    auto aboveNow = ancestorLayouts();
    for (size_t i = 0; i < above.size(); ++i)
        EXPECT_GT(aboveNow[i], above[i]) << "ancestor " << i;
    EXPECT_EQ(h->find(Query::text("Beşinci")).frame().y, titleY);

    // A slider that moves rebuilds its row, whose size cannot change: nothing
    // lays out, and the slider shows the new value.
    counts = rowLayouts();
    rowBodies = 0;
    const auto layouts = h->layoutCount();
    model->levels[7]->set(0.8);
    settle();
    h->update();
    EXPECT_EQ(rowBodies, 1);
    // The host's total layout count is unchanged, so no node anywhere was laid out again.
    EXPECT_EQ(h->layoutCount(), layouts);
    EXPECT_EQ(rowLayouts(), counts);
    auto sliders = h->findAll(Query::role(Role::slider));
    ASSERT_EQ(sliders.size(), 12u);
    // Every row holds exactly one slider and baselineRow is off, so slider 7 belongs to row 7.
    EXPECT_DOUBLE_EQ(sliders[7].value(), 0.8);
}

TEST_F(IncrementalLayoutTest, NothingChangedLaysNothingOutAndRebuildsNothing)
{
    auto h = show();
    const auto bodies = h->bodyCount();
    const auto layouts = h->layoutCount();
    h->setSize(size); // the same size: no layout asked for
    h->update();
    advance(60);
    h->update();
    (void)h->render();
    EXPECT_EQ(h->bodyCount(), bodies);
    EXPECT_EQ(h->layoutCount(), layouts);

    // A rebuild above them with equal inputs leaves the rows as they were.
    auto rowsBefore = rows(*h);
    uint64_t rowLayouts = 0;
    for (Node* r : rowsBefore)
        rowLayouts += layoutsIn(*r);
    // Only the page reads pageRevision, so the page alone rebuilds. Its new rows compare equal to
    // the old ones and are kept.
    model->pageRevision.set(1);
    settle();
    h->update();
    EXPECT_EQ(h->bodyCount(), bodies + 1) << "the page only: its rows are equal";
    uint64_t after = 0;
    for (Node* r : rows(*h))
        after += layoutsIn(*r);
    EXPECT_EQ(after, rowLayouts);
}

TEST_F(IncrementalLayoutTest, AnUpdatedTreeLaysOutAsAFreshOne)
{
    const std::string longTitle
        = "Çok uzun bir başlık ki satırı iki satıra böler ve yanındaki düğmeleri de biraz sıkıştırır";
    struct Case {
        const char* name;
        std::function<void(Model&, Host&)> change;
    };
    // Each case gets a fresh 12-row model and host, applies its change, then compares every frame
    // with a host built from scratch for the changed model.
    const std::vector<Case> cases {
        {"nothing", [](Model&, Host&) {}},
        {"a title wraps onto two lines", [&](Model& m, Host&) { m.titles[3]->set(longTitle); }},
        {"a wrapped title gets short again",
         [&](Model& m, Host& h) {
             m.titles[3]->set(longTitle);
             // Updates between the two titles so the wrapped layout exists before the title
             // shortens again.
             h.update();
             m.titles[3]->set("Kısa");
         }},
        {"a row is added",
         [](Model& m, Host&) {
             // Grows both vectors before raising count, so the page never builds a row whose
             // properties are missing.
             m.titles.push_back(std::make_unique<base::Property<std::string>>("Yeni satır"));
             m.levels.push_back(std::make_unique<base::Property<double>>(0.25));
             m.count.set(m.count.peek() + 1);
         }},
        {"rows are removed", [](Model& m, Host&) { m.count.set(4); }},
        {"every row's padding", [](Model& m, Host&) { m.padding.set(10); }},
        {"the font from the environment", [](Model& m, Host&) { m.fontSize.set(17); }},
        {"a slider moves", [](Model& m, Host&) { m.levels[0]->set(1); }},
        {"a row aligned by its text's baseline", [](Model& m, Host&) { m.baselineRow.set(true); }},
        {"the host resizes",
         [](Model&, Host& h) {
             h.setSize({300, 420});
         }},
        {"the page scrolls, then a row changes",
         [&](Model& m, Host& h) {
             // Scrolls first so that the later title change is laid out under an offset other than
             // zero.
             h.scrollWheel({100, 100}, 0, -120);
             h.update();
             m.titles[11]->set(longTitle);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<Model>(12);
        auto h = show();
        c.change(*model, *h);
        // The scroll offset is the host's own: the fresh tree gets the same one.
        double offset = 0;
        if (auto scroll = h->find(Query::role(Role::scrollView)))
            offset = scroll.get()->scrollOffset;
        settle();
        h->update();
        auto again = host(page(*model), h->size());
        settle();
        // Copies the offset into the fresh tree's scroll view, then marks its placement invalid
        // and requests layout so that the next update uses the offset.
        if (auto scroll = again->find(Query::role(Role::scrollView)); scroll && offset != 0) {
            scroll.get()->scrollOffset = offset;
            invalidatePlacement(*scroll.get());
            again->impl().requestLayout();
        }
        again->update();
        EXPECT_EQ(frames(*h), frames(*again));
    }
}

TEST_F(IncrementalLayoutTest, ADarkAppearanceLaysOutAsAFreshDarkTree)
{
    // Changes a title and the colour scheme together, then checks the result against a tree built
    // fresh in dark.
    auto h = show();
    model->titles[2]->set("Karanlık");
    h->setColorScheme(ColorScheme::dark);
    expectSameAsFresh(*h, ColorScheme::dark);
}

// A later with() for the same key shadows the earlier value, and a key that was never set yields
// the default it was declared with. Equality looks only at the values and the object that can
// still be seen.
TEST(EnvironmentIndex, TheNearestValueWinsAndShadowedOnesDoNotCount)
{
    static const EnvironmentKey<int> size {1};
    static const EnvironmentKey<std::string> name {"yok"};
    static const EnvironmentKey<bool> flag {false};
    struct Object { };
    Object a, b;
    const Environment base = Environment().with(size, 2).with(name, std::string("bir")).withObject(a);
    const Environment over = base.with(size, 3).withObject(b);
    EXPECT_EQ(base.get(size), 2);
    EXPECT_EQ(over.get(size), 3);
    EXPECT_EQ(over.get(name), "bir");
    EXPECT_EQ(Environment().get(name), "yok");
    EXPECT_EQ(base.object<Object>(), &a);
    EXPECT_EQ(over.object<Object>(), &b);
    EXPECT_EQ(Environment().object<Object>(), nullptr);

    struct Case {
        const char* name;
        Environment left, right;
        bool equal;
    };
    const std::vector<Case> cases {
        {"built apart with equal values", base.with(size, 3),
         Environment().with(name, std::string("bir")).withObject(a).with(size, 3), true},
        {"a shadowed value differs only", base.with(size, 5).with(size, 3), base.with(size, 4).with(size, 3), true},
        {"one value differs", base.with(size, 3), base.with(size, 4), false},
        {"another object", base, Environment().with(size, 2).with(name, std::string("bir")).withObject(b), false},
        {"a key more", base, base.with(flag, false), false},
        {"empty and not", Environment(), base, false},
    };
    // Each pair is compared in both orders, so equality must be symmetric.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

} // namespace
