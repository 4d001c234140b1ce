/*
 * Times a settings form drawn through a ui Host into a cairo image surface. BenchPage builds five
 * sections of eight BenchRow components over one shared BenchModel, and each row binds one of the
 * model's properties. BM_FormFrame makes a fresh host each iteration and draws it once.
 * BM_FormUpdate keeps one host, flips a flag, then updates and draws.
 */
#include "base/Clock.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <array>
#include <memory>
#include <string>

using namespace irvo;
using namespace irvo::ui;

namespace {

// Forty settings of the kinds a page shows.
struct BenchModel {
    // Rows pick an element by their index modulo the array's size, so forty rows share these
    // properties: flags[0] is bound by both row 0 and row 16.
    std::array<base::Property<bool>, 16> flags;
    std::array<base::Property<double>, 12> levels;
    std::array<base::Property<int>, 8> choices;
};

struct BenchRow : Component {
    BenchRow(BenchModel& m, int i)
        : model(&m)
        , index(i)
    {
    }
    BenchModel* model;
    int index;
    bool operator==(const BenchRow&) const = default;

    View body(Context&) const override
    {
        std::string title = "Ayar " + std::to_string(index + 1);
        // Two rows in five are toggles, then come a slider, a picker and a fixed labeled value;
        // row 7 gives 7 % 5 = 2, so it is a slider on levels[7].
        switch (index % 5) {
        case 0:
        case 1:
            return Toggle(title, bind(model->flags[size_t(index) % model->flags.size()]));
        case 2:
            return Slider(bind(model->levels[size_t(index) % model->levels.size()]), {}, Text(title));
        case 3:
            return Picker(
                title, bind(model->choices[size_t(index) % model->choices.size()]),
                {Text("Kapalı").tag(0), Text("Düşük").tag(1), Text("Yüksek").tag(2)});
        default:
            return LabeledContent(title, "Değer " + std::to_string(index));
        }
    }
};

struct BenchPage : Component {
    explicit BenchPage(BenchModel& m)
        : model(&m)
    {
    }
    BenchModel* model;

    View body(Context&) const override
    {
        Children sections;
        for (int s = 0; s < 5; ++s) {
            Children rows;
            for (int r = 0; r < 8; ++r)
                rows.push_back(View(BenchRow(*model, s * 8 + r)).scrollAnchor("row" + std::to_string(s * 8 + r)));
            sections.push_back(
                Section("Bölüm " + std::to_string(s + 1), std::move(rows), "Açıklama metni " + std::to_string(s + 1)));
        }
        return Form(std::move(sections));
    }
};

struct Surface {
    // The surface matches the host's 1000 by 680 size, drawn at scale 1.
    Surface()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 680))
        , cr(cairo_create(surface))
    {
    }
    ~Surface()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

}

// Build + layout + draw of a 1000×680 grouped settings form with 40 rows at 1×:
// a page opening (fresh host each time; shaped text is cached across frames).
static void BM_FormFrame(benchmark::State& state)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    BenchModel model;
    Surface s;
    for (auto _ : state) {
        Host host(View(BenchPage(model)), HostOptions {.loop = &loop, .size = {1000, 680}});
        // Saving and restoring around the gray fill keeps each pass's drawing state from carrying
        // into the next.
        cairo_save(s.cr);
        cairo_set_source_rgb(s.cr, 0.93, 0.93, 0.93);
        cairo_paint(s.cr);
        host.draw(s.cr, 1);
        cairo_restore(s.cr);
        benchmark::DoNotOptimize(host.bodyCount());
    }
}
BENCHMARK(BM_FormFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One setting changing: only its row rebuilds, then layout and draw.
static void BM_FormUpdate(benchmark::State& state)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    BenchModel model;
    Surface s;
    // The host is built once before the loop, so each iteration times only the update and draw
    // below.
    Host host(View(BenchPage(model)), HostOptions {.loop = &loop, .size = {1000, 680}});
    bool on = false;
    for (auto _ : state) {
        on = !on;
        model.flags[0].set(on);
        host.update();
        host.draw(s.cr, 1);
    }
}
BENCHMARK(BM_FormUpdate)->Unit(benchmark::kMillisecond);
