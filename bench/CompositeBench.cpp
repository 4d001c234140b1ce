// Compositing the notched built-in screen at 1×: the desktop, six windows
// (four of other apps, two of our own with view trees), the menu bar with a
// status item and the clock, and the Dock. Each frame moves one window by a
// point, as a drag does, so the screen is composed anew from the cached
// pictures of what did not change.

#include "appkit/Compositor.h"
#include "appkit/StatusItem.h"
#include "appkit/Window.h"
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
    World()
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
    World world;
    int step = 0;
    for (auto _ : state) {
        auto f = world.other->frame();
        world.other->setFrameOrigin({f.x + ((step++ & 1) ? -1 : 1), f.y});
        auto bitmap = world.compositor->renderScreen(1, 1);
        benchmark::DoNotOptimize(bitmap.surface());
    }
}
BENCHMARK(BM_CompositeScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

} // namespace
