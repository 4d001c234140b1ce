// A window keeps its picture and draws again only where its content changed:
// what it then shows must be, pixel for pixel, what a whole drawing shows.

#include "AppKitFixture.h"
#include "appkit/AppKit.h"

#include "base/Observation.h"
#include "ui/Views.h"

#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace irvo;
using namespace irvo::ui;
using irvo::ui::Window;

namespace {

// Its own redraw asked for, as the window's chrome does.
struct TestWindow : Window {
    using Window::setNeedsDisplay;
    using Window::Window;
};

struct Model {
    explicit Model(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            titles.push_back(std::make_unique<base::Property<std::string>>("Satır " + std::to_string(i)));
            levels.push_back(std::make_unique<base::Property<double>>(0.5));
        }
        count.set(rows);
    }
    std::vector<std::unique_ptr<base::Property<std::string>>> titles;
    std::vector<std::unique_ptr<base::Property<double>>> levels;
    base::Property<int> count;
    base::Property<bool> shadowed {false};
    base::Property<bool> badged {false}; // the seventh row shows a badge
};

struct Row : Component {
    Row(const Model* model, int index)
        : model(model)
        , index(index)
    {
    }
    const Model* model;
    int index;
    bool operator==(const Row&) const = default;

    View body(Context&) const override
    {
        auto* level = model->levels[size_t(index)].get();
        Children parts {
            Text(model->titles[size_t(index)]->get()), Spacer(),
            Slider(Binding<double>(level->get(), [level](double v) { level->set(v); })).frame(Frame {.width = 120}),
            Circle().fill(Color::accent()).frame(Frame {.width = 10, .height = 10}).opacity(level->get())};
        if (index == 6 && model->badged.get())
            parts.push_back(Circle().fill(Color::red()).frame(Frame {.width = 8, .height = 8}));
        View row = HStack(std::move(parts));
        row = row.padding(6).background(RoundedRectangle(6).fill(Color::secondary().opacity(0.15)));
        if (index == 2 && model->shadowed.get())
            row = row.shadow(Shadow {.radius = 6, .y = 2});
        // Cut to rounded corners: a change inside is drawn with or without
        // the cut, one at a corner through it.
        if (index == 4)
            row = row.clipShape(UnevenRoundedRectangle({.bottomLeading = 10, .bottomTrailing = 10}));
        if (index == 8)
            row = row.clipShape(RoundedRectangle(9));
        return row;
    }
};

struct Page : Component {
    const Model* model;
    bool operator==(const Page&) const = default;
    View body(Context&) const override
    {
        Children rows;
        for (int i = 0; i < model->count.get(); ++i)
            rows.push_back(View(Row(model, i)).id(i));
        return ScrollView(VStack({.alignment = HAlign::leading, .spacing = 4}, std::move(rows))).padding(12);
    }
};

struct WindowDamageTest : test::AppKitFixture {
    WindowDamageTest()
        : model(12)
    {
        window = std::make_unique<TestWindow>(
            platform(),
            WindowOptions {.title = "Hasar", .contentSize = {420, 360}, .origin = platform::Point {200, 200}});
        Page page;
        page.model = &model;
        window->setContent(View(page));
        window->makeKeyAndOrderFront();
        mac->runUntilIdle();
        (void)window->snapshot(2);
    }

    // The kept picture after the change, and what a whole drawing gives.
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> pictures()
    {
        mac->runUntilIdle();
        auto kept = pixels(window->snapshot(2));
        window->setNeedsDisplay();
        auto whole = pixels(window->snapshot(2));
        return {kept, whole};
    }
    static std::vector<uint32_t> pixels(const Bitmap& b)
    {
        cairo_surface_flush(b.surface());
        std::vector<uint32_t> out;
        const auto* data = cairo_image_surface_get_data(b.surface());
        const int stride = cairo_image_surface_get_stride(b.surface());
        for (int y = 0; y < b.pixelHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            out.insert(out.end(), row, row + b.pixelWidth());
        }
        return out;
    }
    // The area the content says changed, in points².
    double damagedArea()
    {
        mac->runUntilIdle();
        auto damage = window->host()->damage();
        if (!damage)
            return 1e9;
        double area = 0;
        for (const Rect& r : *damage)
            area += r.width * r.height;
        return area;
    }

    Model model;
    std::unique_ptr<TestWindow> window;
};

TEST_F(WindowDamageTest, AChangeRedrawsItsOwnPlaceAndTheKeptPictureMatchesAWholeDrawing)
{
    const double whole = 420.0 * 360.0;
    struct Case {
        const char* what;
        std::function<void(Model&)> change;
        double maxShare; // of the content's area that may be drawn again (below zero: any)
    };
    const std::vector<Case> cases {
        {"a slider moves", [](Model& m) { m.levels[3]->set(0.8); }, 0.15},
        {"a slider moves in a row cut to its bottom corners", [](Model& m) { m.levels[4]->set(0.2); }, 0.15},
        {"a slider moves in a row cut to round corners", [](Model& m) { m.levels[8]->set(0.9); }, 0.15},
        {"a row cut to its corners is retitled", [](Model& m) { m.titles[4]->set("Köşeleri kesik bir satır"); }, 0.15},
        {"and gets a shadow",
         [](Model& m) {
             m.shadowed.set(true);
             m.levels[8]->set(0.1);
         },
         0.5},
        {"a title grows", [](Model& m) { m.titles[5]->set("Çok daha uzun bir satır başlığı"); }, 0.15},
        {"a row is removed", [](Model& m) { m.count.set(11); }, -1},
        {"a row comes back", [](Model& m) { m.count.set(12); }, -1},
        {"a row gets a shadow", [](Model& m) { m.shadowed.set(true); }, 0.5},
        {"a shadowed row changes", [](Model& m) { m.levels[2]->set(0.1); }, 0.5},
        // A view that has not drawn yet: where it goes, not the whole list.
        {"a badge comes in", [](Model& m) { m.badged.set(true); }, 0.15},
        {"nothing changes", [](Model&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(model);
        const double area = damagedArea();
        if (c.maxShare >= 0) {
            EXPECT_LE(area, whole * c.maxShare);
        }
        auto [kept, full] = pictures();
        ASSERT_EQ(kept.size(), full.size());
        size_t differing = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            differing += kept[i] != full[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(WindowDamageTest, TheWindowsOwnChangesDrawItWhole)
{
    // A change of the window's appearance is not the content's to tell.
    window->setNeedsDisplay();
    model.levels[0]->set(0.9);
    auto [kept, full] = pictures();
    EXPECT_EQ(kept, full);
    // A size change starts the record afresh.
    window->setContentSize({360, 300});
    mac->runUntilIdle();
    EXPECT_FALSE(window->host()->damage().has_value());
}

// Off screen a window keeps no picture; back on screen it draws itself whole.
TEST_F(WindowDamageTest, AWindowOffScreenKeepsItsPictureOnlyUntilTheSweep)
{
    const size_t bytes = window->keptPictureBytes();
    EXPECT_GE(bytes, size_t(420 * 2) * (360 * 2) * 4);
    window->orderOut();
    EXPECT_EQ(window->keptPictureBytes(), bytes) << "for a quick return";
    window->makeKeyAndOrderFront();
    mac->runUntilIdle();
    {
        const auto [kept, whole] = pictures();
        EXPECT_EQ(kept, whole);
    }
    window->orderOut();
    // The sweep the first hiding started, then the one after it.
    mac->advance(base::seconds(2 * ui::appkit::State::sweepDelay));
    EXPECT_EQ(window->keptPictureBytes(), 0u);
    window->makeKeyAndOrderFront();
    mac->runUntilIdle();
    const auto [kept, whole] = pictures();
    EXPECT_EQ(kept, whole);
    EXPECT_GT(window->keptPictureBytes(), 0u);
}

} // namespace
