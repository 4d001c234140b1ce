/*
 * Times one key-down event through KeyboardTap::handle in a simulated Mac, with a chain of three
 * handlers or none; each iteration feeds the event the previous call returned back in, so every
 * call must return an event to dereference.
 */
#include "app/AppContext.h"
#include "input/FinderCutPaste.h"
#include "input/KeyboardIndicator.h"
#include "input/KeyboardTap.h"
#include "sim/Mac.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace irvo;
using platform::Event;
using platform::EventType;

namespace {

// Members are built in declaration order: the home path, then the simulated Mac under it, then the
// parts that take its platform, so all exist before the constructor body runs.
struct TapWorld {
    std::filesystem::path home
        = std::filesystem::temp_directory_path() / ("irvo-input-bench-" + std::to_string(::getpid()));
    sim::Mac mac {sim::Mac::Options {home, true, sim::Scenario::makeDefault()}};
    AppContext::Installation context {mac.platform()};
    FinderCutPaste finder {mac.platform()};
    KeyboardIndicator indicator {mac.platform()};
    KeyboardTap tap {mac.platform()};

    explicit TapWorld(bool handlers)
    {
        // A key typed in another app: the Finder is not in front.
        mac.workspace().activate(*mac.workspace().pid("com.apple.Safari"));
        if (handlers)
            tap.handlers = {
                [](EventType, Event&) { return false; },
                [this](EventType type, Event& e) { return finder.handle(type, e); },
                [this](EventType type, Event& e) { return indicator.handle(type, e); },
            };
    }
    ~TapWorld()
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

void run(benchmark::State& state, bool handlers)
{
    TapWorld world(handlers);
    Event event = Event::keyboard(0, true);
    event.charactersIgnoringModifiers = event.characters = "a";
    for (auto _ : state) {
        auto out = world.tap.handle(EventType::keyDown, event);
        benchmark::DoNotOptimize(out);
        event = std::move(*out);
    }
}

// An ordinary key through the switcher, the Finder tweaks and the indicator.
void BM_KeyboardTapOrdinaryKey(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_KeyboardTapOrdinaryKey);

// The same key through an empty chain: the baseline.
void BM_KeyboardTapEmptyChain(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_KeyboardTapEmptyChain);

} // namespace
