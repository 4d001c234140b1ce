// Compositing the notched built-in screen at 1×: the desktop, six windows
// (four of other apps, two of our own with view trees) or a hundred (more of
// other apps' windows, cascaded over the whole screen), the menu bar with a
// status item and the clock, and the Dock. Each frame moves one window by a
// point, as a drag does, so what it left and what it reaches are painted
// again. Then the same screen at 2× with the dropdown panel open, its
// material showing the windows beneath blurred.

#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/StatusItem.h"
#include "appkit/Window.h"
#include "menu/PanelControls.h"
#include "menu/StatusBarController.h"
#include "sim/Mac.h"
#include "ui/Views.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace irvo;

namespace {

class World {
public:
    // `windows`: six, or more with other apps' windows added beneath ours.
    explicit World(int windows = 6)
    {
        char pattern[] = "/tmp/irvo-composite-bench-XXXXXX";
        m_home = mkdtemp(pattern);
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home, true, sim::Scenario::makeDefault()});
        auto& ws = mac->windowServer();
        auto music = mac->workspace().launch("com.apple.Music");
        auto notes = mac->workspace().launch("com.apple.Notes");
        ws.addAppWindow(music, "Müzik", platform::Rect(60, 420, 900, 500));
        ws.addAppWindow(notes, "Notlar", platform::Rect(900, 300, 560, 560));
        auto& p = mac->platform();
        settings = std::make_unique<ui::Window>(
            p,
            ui::WindowOptions {
                .title = "Irvo",
                .identifier = "main",
                .contentSize = {760, 480},
                .origin = platform::Point {300, 160},
                .titlebar = ui::TitlebarStyle::unifiedToolbar});
        settings->setContent(ui::Form({ui::Section(
            "Çıkış",
            {ui::LabeledContent("Aygıt", "MacBook Pro Hoparlörleri"), ui::Slider(ui::Binding<double>::constant(0.5)),
             ui::Toggle("Sessiz", ui::Binding<bool>::constant(false))})}));
        settings->makeKeyAndOrderFront();
        other = std::make_unique<ui::Window>(
            p,
            ui::WindowOptions {
                .title = "Irvo'ya Hoş Geldiniz", .contentSize = {420, 300}, .origin = platform::Point {700, 300}});
        other->setContent(ui::VStack({ui::Text("Merhaba").font(ui::Font::largeTitle()), ui::Button("Devam", [] {})}));
        other->orderFront();
        const char* apps[] = {"com.apple.Safari", "com.apple.Music", "com.apple.Notes", "com.apple.finder"};
        for (int i = 0; i < windows - 6; ++i) {
            auto pid = mac->workspace().launch(apps[i % 4]);
            const double w = 380 + (i * 37) % 300, h = 260 + (i * 53) % 240;
            ws.addAppWindow(
                pid, "Pencere " + std::to_string(i + 1),
                platform::Rect(20 + (i * 61) % 1000, 40 + (i * 43) % 600, w, h));
        }
        if (windows > 6) {
            settings->makeKeyAndOrderFront();
            other->orderFront();
        }
        item = std::make_unique<ui::StatusItem>(p);
        item->setImage("waveform", "Irvo");
        compositor = std::make_unique<ui::Compositor>(p);
        mac->runUntilIdle();
    }
    ~World()
    {
        compositor.reset();
        item.reset();
        other.reset();
        settings.reset();
        mac.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<ui::Window> settings, other;
    std::unique_ptr<ui::StatusItem> item;
    std::unique_ptr<ui::Compositor> compositor;

private:
    std::filesystem::path m_home;
};

void BM_CompositeScreen(benchmark::State& state)
{
    World world(int(state.range(0)));
    (void)world.compositor->renderScreen(1, 1);
    int step = 0;
    for (auto _ : state) {
        auto f = world.other->frame();
        world.other->setFrameOrigin({f.x + ((step++ & 1) ? -1 : 1), f.y});
        auto bitmap = world.compositor->renderScreen(1, 1);
        benchmark::DoNotOptimize(bitmap.surface());
    }
}
BENCHMARK(BM_CompositeScreen)
    ->Arg(6)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same screen with the settings window's content redrawn every frame (a slider drag).
void BM_CompositeScreenContentChanging(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        world.settings->host()->update();
        world.settings->setTitle(world.settings->title() == "Irvo" ? "Irvo " : "Irvo");
        auto bitmap = world.compositor->renderScreen(1, 1);
        benchmark::DoNotOptimize(bitmap.surface());
    }
}
BENCHMARK(BM_CompositeScreenContentChanging)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The built-in screen at 2× with the dropdown panel open under its item, over
// the Notes window and the settings window. Argument 1: the Notes window moves
// by a point every frame, so the blurred backdrop is made anew each time;
// argument 0: nothing beneath changes, and the blur is kept.
void BM_CompositeScreenWithPanel(benchmark::State& state)
{
    World world;
    const bool changing = state.range(0) != 0;
    auto& p = world.mac->platform();
    {
        ui::Application application(p);
        auto content = [] {
            ui::Children cards;
            for (int i = 0; i < 6; ++i)
                cards.push_back(
                    Module({ModuleTitle("Uygulama " + std::to_string(i + 1), "%" + std::to_string(i * 15))}));
            return ui::VStack({.spacing = 10}, std::move(cards)).padding(12).frame(ui::Frame {.width = 340});
        };
        // Our second window under the panel too.
        world.other->setFrameOrigin({1040, 360});
        auto dropdown = StatusBarController::make(p, application, content);
        world.mac->runUntilIdle();
        dropdown->open(PanelMode::mixer);
        world.mac->advance(base::seconds(1));
        world.mac->runUntilIdle();
        auto& ws = world.mac->windowServer();
        uint32_t notes = 0;
        for (auto& w : ws.windowList(platform::WindowListOption::onScreenOnly))
            if (w.ownerName == "Notes" || w.ownerName == "Notlar")
                notes = w.number;
        (void)world.compositor->renderScreen(1, 2);
        int step = 0;
        for (auto _ : state) {
            if (changing && notes) {
                auto frame = ws.params(notes).frame;
                frame.x += (step++ & 1) ? -1 : 1;
                ws.setFrame(notes, frame);
            }
            auto bitmap = world.compositor->renderScreen(1, 2);
            benchmark::DoNotOptimize(bitmap.surface());
        }
        state.counters["blurs"] = double(world.compositor->backdropBlurs());
        dropdown.reset();
    }
}
BENCHMARK(BM_CompositeScreenWithPanel)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same screen at 2× without the panel, for comparison.
void BM_CompositeScreen2x(benchmark::State& state)
{
    World world;
    world.other->setFrameOrigin({1040, 360});
    world.mac->advance(base::seconds(1));
    world.mac->runUntilIdle();
    (void)world.compositor->renderScreen(1, 2);
    for (auto _ : state) {
        auto bitmap = world.compositor->renderScreen(1, 2);
        benchmark::DoNotOptimize(bitmap.surface());
    }
}
BENCHMARK(BM_CompositeScreen2x)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
