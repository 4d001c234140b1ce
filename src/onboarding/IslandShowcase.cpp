/*
 * Drives the onboarding showcase of the island: a small mock screen whose black island changes
 * size and content through the scenes of `sequence`, with a row of tabs below it. A Runner,
 * reached through the view's `runner` and only weakly from callbacks and the script, holds the
 * current scene, the lit tab, the measured tab widths, the start time and the wallpaper. A
 * coroutine script steps scene and tab on the main loop, and body only reads them. Everything that
 * moves inside the island is a pure function of seconds since the runner's start, so the timeline
 * just redraws. Appearing or tapping a tab restarts the script through Runner::run; disappearing
 * cancels it.
 */
#include "onboarding/IslandShowcase.h"

#include "app/Localization.h"
#include "base/Text.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace irvo {

// Order matters: `i` here is the index the tab callbacks capture, and the index `tabWidths` and
// highlightSpan use. Titles go through L() when drawn.
const std::array<IslandShowcase::Tab, 4> IslandShowcase::tabList {{
    {"music.note", "Müzik", Scene::music},
    {"phone.fill", "Aramalar", Scene::call},
    {"timer", "Zamanlayıcılar", Scene::timer},
    {"arrow.down.circle.fill", "İndirmeler", Scene::download},
}};

// Size, corner radius, hold in seconds and tab index of each scene. Compact scenes keep the
// notch's height and add 116 points of width, e.g. a 200 × 32 notch gives 316 × 32. Only the size
// depends on `notch`, which is why the script can pass an empty size.
IslandShowcase::SceneInfo IslandShowcase::info(Scene scene, ui::Size notch)
{
    const ui::Size compact {notch.width + 116, notch.height};
    switch (scene) {
    case Scene::notch:
        // Tab -1 lights no tab of its own; highlightSpan clamps it if it ever reaches the row.
        return {notch, 8, 0.9, -1};
    case Scene::music:
        return {compact, 11, 1.4, 0};
    case Scene::player:
        return {{330, 146}, 30, 3.2, 0};
    case Scene::call:
        return {compact, 11, 1.4, 1};
    case Scene::callCard:
        return {{300, 76}, 28, 3.2, 1};
    case Scene::timer:
        return {compact, 11, 2.6, 2};
    case Scene::download:
        return {compact, 11, 2.6, 3};
    }
    // Reached only for a value outside the enumerators; falls back to the bare notch.
    return {notch, 8, 0.9, -1};
}

// Returns the step before `scene` in `sequence`, so a restarted script plays that step first and
// then arrives at `scene`. A scene at index 0 gives -1, which script clamps to 0; a scene not in
// the sequence starts from step 0.
int IslandShowcase::startStep(Scene scene)
{
    for (size_t i = 0; i < sequence.size(); ++i)
        if (sequence[i] == scene)
            return int(i) - 1;
    return 0;
}

namespace island_showcase_detail {

    // Walks `sequence` forever, one step per hold, until cancelled or until the runner is gone.
    // `from` may be negative or past the end: it is clamped at 0 and wrapped.
    base::Task<void> script(std::weak_ptr<IslandShowcase::Runner> weak, int from)
    {
        using Scene = IslandShowcase::Scene;
        size_t i = size_t(std::max(from, 0)) % IslandShowcase::sequence.size();
        // A task cancelled before its first run changes nothing, so a quick second run() leaves no
        // stray step.
        if (co_await base::isCancelled())
            co_return;
        for (;;) {
            auto runner = weak.lock();
            if (!runner)
                co_return;
            const Scene s = IslandShowcase::sequence[i];
            double hold = 0.9;
            if (s != Scene::notch) {
                // Only the scene change is animated, so the island's size and content follow the
                // spring; the tab is set outside it and moves under the tab row's own spring.
                ui::withAnimation(ui::Animation::spring(0.55, 0.7), [&] { runner->scene = s; });
                const auto info = IslandShowcase::info(s, {});
                runner->tab = info.tab;
                hold = info.hold;
            } else {
                // The return to the bare notch uses a shorter, critically damped spring, and its
                // hold of 0.9 s matches the notch's SceneInfo.
                ui::withAnimation(ui::Animation::spring(0.4, 1.0), [&] { runner->scene = Scene::notch; });
                const Scene next = IslandShowcase::sequence[(i + 1) % IslandShowcase::sequence.size()];
                // Lights the coming scene's tab while the island is still closed, so the highlight
                // slides before the island opens again.
                if (next != Scene::notch)
                    runner->tab = IslandShowcase::info(next, {}).tab;
            }
            // The strong reference must not outlive this step: held across the sleep it would keep
            // the runner alive after the view has gone.
            runner.reset();
            co_await base::sleepFor(base::seconds(hold));
            // Checked after every wait, because a restarted or vanished view cancels the task
            // mid-sleep.
            if (co_await base::isCancelled())
                co_return;
            i = (i + 1) % IslandShowcase::sequence.size();
        }
    }

    // Formats seconds as m:ss with the seconds padded, e.g. 65 → "1:05" and 600 → "10:00".
    std::string clock(int value)
    {
        return std::to_string(value / 60) + (value % 60 < 10 ? ":0" : ":") + std::to_string(value % 60);
    }

    using namespace ui;

    // Square cover art: a pink-to-violet diagonal gradient with a music note at 45 % of its side.
    View artwork(double size, double corner)
    {
        return RoundedRectangle(corner)
            .fill(Paint::linear(
                Gradient::colors({Color(0.98, 0.35, 0.5), Color(0.45, 0.3, 0.95)}), UnitPoint::topLeading(),
                UnitPoint::bottomTrailing()))
            .frame(size, size)
            .overlay(SystemImage("music.note")
                         .font(Font::system(size * 0.45, FontWeight::bold))
                         .foregroundColor(Color(1, 1, 1, 0.9)));
    }

    // Five 2.5-point capsules of alternating pinks whose heights come from barHeight, in a row 12
    // points tall.
    View bars(double t)
    {
        Children row;
        for (int n = 0; n < 5; ++n)
            row.push_back(Capsule()
                              .fill(n % 2 == 0 ? Color(1.0, 0.22, 0.37) : Color(1.0, 0.39, 0.51))
                              .frame(2.5, IslandShowcase::barHeight(n, t)));
        return HStack({.alignment = VAlign::center, .spacing = 2}, std::move(row)).frame(Frame {.height = 12});
    }

    // Left and right views pushed to the island's edges, with 9 points of inset, at the notch's
    // height.
    View compactRow(ui::Size notch, View left, View right)
    {
        return HStack({.alignment = VAlign::center}, {std::move(left), Spacer(), std::move(right)})
            .padding(Edges::horizontal, 9)
            .frame(Frame {.height = notch.height});
    }

    // Empty track plus a blue arc from twelve o'clock; the checkmark is added only while the ring
    // is full, and the fixed ids keep the ring one view across redraws.
    View ring(double t)
    {
        const double p = IslandShowcase::ringProgress(t);
        Children layers {
            Circle().stroke(Color(1, 1, 1, 0.2), 2.2),
            Circle()
                .trim(0, p)
                .stroke(Color::blue(), StrokeStyle {.lineWidth = 2.2, .cap = LineCap::round})
                .rotationEffect(-90),
        };
        if (p >= 1)
            layers.push_back(SystemImage("checkmark")
                                 .font(Font::system(6.5, FontWeight::heavy))
                                 .foregroundColor(Color::blue())
                                 .id("check"));
        return ZStack(std::move(layers)).frame(13, 13).id("ring");
    }

    View mono(const std::string& text, double size, FontWeight weight, const Color& colour)
    {
        return Text(text).font(Font::system(size, weight).monospacedDigit()).foregroundColor(colour);
    }

} // namespace island_showcase_detail

// Call duration that starts at 0:42 and loops every 600 s, e.g. t = 20.7 → 20 + 42 = 62 → "1:02".
std::string IslandShowcase::callTime(double t)
{
    const int k = int(std::floor(t)) % 600 + 42;
    return island_showcase_detail::clock(k);
}

// Countdown from 4:59 to 0:00 that starts over every 300 s, e.g. t = 10.2 → 299 - 10 = 289 →
// "4:49".
std::string IslandShowcase::timeLeft(double t) { return island_showcase_detail::clock(299 - int(std::floor(t)) % 300); }

// Fills over 3 s of each 3.6 s cycle and then stays full for 0.6 s, the only time the checkmark
// shows, e.g. t = 4.5 → 0.9 / 3 = 0.3.
double IslandShowcase::ringProgress(double t) { return std::min(1.0, std::fmod(t, 3.6) / 3); }

// Starts at 0.32 and creeps up by 0.3 over each minute, then starts again, e.g. t = 30 → 0.15 +
// 0.32 = 0.47.
double IslandShowcase::playerProgress(double t) { return std::min(1.0, std::fmod(t, 60) / 200 + 0.32); }

// Between 3.6 and 12 points: |sin| scaled into 0.3 … 1 of the row's 12. Each bar gets its own
// phase (1.3 n) and its own speed (2.4 + 0.55 n), so neighbours never move in step.
double IslandShowcase::barHeight(int n, double t)
{
    return (std::abs(std::sin(1.3 * n + t * (0.55 * n + 2.4))) * 0.7 + 0.3) * 12;
}

// What the island shows in `scene` at `t` seconds. The expanded scenes pad down by the notch's
// height so nothing sits behind the camera housing.
ui::View IslandShowcase::content(Scene scene, ui::Size notch, double t)
{
    using namespace ui;
    using namespace island_showcase_detail;
    const Color white60(1, 1, 1, 0.6);
    switch (scene) {
    case Scene::notch:
        return EmptyView();
    case Scene::music:
        return compactRow(notch, artwork(16, 4), bars(t));
    case Scene::player: {
        const double p = playerProgress(t);
        return VStack(
                   {.spacing = 12},
                   {HStack(
                        {.alignment = VAlign::top, .spacing = 12},
                        {artwork(42, 10),
                         VStack(
                             {.alignment = HAlign::leading, .spacing = 1},
                             {Text("Glass Harbor").font(Font::system(13, FontWeight::semibold)),
                              Text("Tessaly").font(Font::system(12)).foregroundColor(white60)}),
                         Spacer(), bars(t).padding(Edges::top, 2)})
                        .frame(Frame {.height = 42}),
                    HStack(
                        {.alignment = VAlign::center, .spacing = 8},
                        {mono("1:24", 9.5, FontWeight::semibold, white60),
                         GeometryReader([p](const GeometryProxy& proxy) -> View {
                             return ZStack(
                                 Alignment::leading(),
                                 {Capsule().fill(Color(1, 1, 1, 0.2)),
                                  Capsule()
                                      .fill(Color::white())
                                      .frame(Frame {.width = proxy.size.width * p})
                                      .id("progress")});
                         }).frame(Frame {.height = 5}),
                         mono("-2:39", 9.5, FontWeight::semibold, white60)}),
                    HStack(
                        {.alignment = VAlign::center, .spacing = 38},
                        {SystemImage("backward.fill").font(Font::system(16)),
                         SystemImage("pause.fill").font(Font::system(22)),
                         SystemImage("forward.fill").font(Font::system(16))})})
            .foregroundColor(Color::white())
            .padding(Edges::horizontal, 22)
            .padding(Edges::top, notch.height + 6)
            .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    }
    case Scene::call:
        return compactRow(
            notch,
            SystemImage("phone.fill").font(Font::system(11, FontWeight::semibold)).foregroundColor(Color::green()),
            mono(callTime(t), 12, FontWeight::semibold, Color::green()));
    case Scene::callCard:
        return HStack(
                   {.alignment = VAlign::center, .spacing = 10},
                   {Circle()
                        .fill(Paint::linear(
                            Gradient::colors({Color(0.55, 0.6, 0.7), Color(0.35, 0.4, 0.5)}), UnitPoint::top(),
                            UnitPoint::bottom()))
                        .frame(34, 34)
                        .overlay(
                            Text("LM").font(Font::system(13, FontWeight::semibold)).foregroundColor(Color::white())),
                    VStack(
                        {.alignment = HAlign::leading, .spacing = 1},
                        {Text("Lina Marsh")
                             .font(Font::system(13, FontWeight::semibold))
                             .foregroundColor(Color::white()),
                         mono(callTime(t), 11.5, FontWeight::medium, Color::green())}),
                    Spacer(),
                    Circle()
                        .fill(Color(1, 1, 1, 0.18))
                        .frame(32, 32)
                        .overlay(SystemImage("mic.slash.fill").font(Font::system(13)).foregroundColor(Color::white())),
                    Circle()
                        .fill(Color::red())
                        .frame(32, 32)
                        .overlay(
                            SystemImage("phone.down.fill").font(Font::system(13)).foregroundColor(Color::white()))})
            .padding(Edges::horizontal, 18)
            .padding(Edges::top, notch.height + 2)
            .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    case Scene::timer:
        return compactRow(
            notch, SystemImage("timer").font(Font::system(12, FontWeight::semibold)).foregroundColor(Color::orange()),
            mono(timeLeft(t), 12, FontWeight::semibold, Color::orange()));
    case Scene::download:
        return compactRow(
            notch, SystemImage("arrow.down.circle.fill").font(Font::system(14)).foregroundColor(Color::blue()),
            ring(t));
    }
    return EmptyView();
}

// Offset and width of the lit tab's capsule: the widths of the tabs before it plus one spacing
// after each. E.g. widths {80, 90, 120, 100} and tab 2 give x = 170 + 2 × tabSpacing and width
// 120. Out-of-range tabs, such as -1, are clamped to the first or last tab.
std::pair<double, double> IslandShowcase::highlightSpan(const std::array<double, 4>& widths, int tab)
{
    const size_t lit = size_t(std::clamp(tab, 0, int(widths.size()) - 1));
    double x = 0;
    for (size_t i = 0; i < lit; ++i)
        x += widths[i] + tabSpacing;
    return {x, widths[lit]};
}

void IslandShowcase::Runner::run(base::RunLoop& loop, int from)
{
    // Cancelling first keeps a single script driving the runner, so two scripts never fight over
    // the scene.
    cycle.cancel();
    // The script holds the runner weakly: the view may go before its task ends.
    cycle = base::launch(loop, island_showcase_detail::script(weak_from_this(), from));
}

// Loads the wallpaper of the main screen, or of the first screen when there is no main one. It
// yields nothing when there are no screens, when there is no URL, when the URL is a folder, or
// when the PNG does not load.
std::optional<ui::Bitmap> DesktopPicture::load(platform::Platform& platform)
{
    auto screen = platform.screens.mainScreen();
    if (!screen) {
        auto all = platform.screens.screens();
        if (all.empty())
            return std::nullopt;
        screen = all.front();
    }
    const auto url = platform.workspace.desktopImageURL(screen->number);
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; it then counts as
    // not a folder and is left to loadPNG.
    if (!url || std::filesystem::is_directory(*url, error))
        return std::nullopt;
    ui::Bitmap image = ui::Bitmap::loadPNG(*url);
    if (!image)
        return std::nullopt;
    return image;
}

ui::View IslandShowcase::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace island_showcase_detail;
    // Without a Platform the showcase still draws: it starts from a default date, shows the
    // gradient backdrop, and has tabs and appearance that start nothing.
    platform::Platform* platform = cx.envIf<platform::Platform>();
    Runner& state = *runner.get();
    // Set once per runner, so `t` keeps counting across redraws and across restarts of the script.
    if (!state.start)
        state.start = platform ? platform->clock.now() : base::Date {};
    if (!state.wallpaperLoaded && platform) {
        // Set before loading, so a wallpaper that fails to load is not tried again on every
        // redraw.
        state.wallpaperLoaded = true;
        state.wallpaper = DesktopPicture::load(*platform);
    }
    const Scene scene = state.scene.get();
    const int tab = state.tab.get();
    // The shape's size, radius and hold come from the scene read from state, so a scene change
    // animates the island's frame.
    const SceneInfo shape = info(scene, notch);
    const base::Date start = *state.start;

    View background = state.wallpaper
        ? View(Image(*state.wallpaper)
                   .resizable()
                   .aspectRatio(std::nullopt, ContentMode::fill)
                   .frame(Frame {.width = screenSize.width, .height = screenSize.height, .alignment = Alignment::top()})
                   .clipShape(Rectangle()))
        : View(Rectangle().fill(Paint::linear(
            Gradient::colors({Color(0.1, 0.1, 0.3), Color(0.75, 0.4, 0.5)}), UnitPoint::top(), UnitPoint::bottom())));
    // A fixed id keeps the backdrop the same view whether it is the wallpaper or the gradient.
    background = std::move(background).id("wallpaper");

    const Size notchSize = notch;
    // Redraws about 30 times a second. The schedule's second argument is true only for the bare
    // notch, whose content is empty.
    View island = TimelineView(
        TimelineSchedule::animation(1.0 / 30, scene == Scene::notch),
        [scene, start, notchSize, shape](const TimelineContext& time) -> View {
            const double t = base::toSeconds(time.date - start);
            return ZStack(
                       Alignment::top(),
                       {UnevenRoundedRectangle(
                            CornerRadii {.bottomLeading = shape.radius, .bottomTrailing = shape.radius})
                            .fill(Color::black()),
                        content(scene, notchSize, t)
                            .transition(Transition::asymmetric(
                                Transition::scaled(0.9, UnitPoint::top())
                                    .combined(Transition::opacity())
                                    .animation(Animation::easeOut(0.3).delay(0.15)),
                                Transition::opacity().animation(Animation::easeOut(0.12))))
                            .id(int(scene))})
                .frame(shape.size.width, shape.size.height)
                .clipShape(Rectangle());
        });

    View screen = ZStack(
                      Alignment::top(),
                      {std::move(background),
                       Rectangle().fill(Paint::material(Material::ultraThin)).frame(Frame {.height = notch.height}),
                       std::move(island).animation(Animation::spring(0.55, 0.7), scene).id("island")})
                      .frame(screenSize.width, screenSize.height, Alignment::top())
                      .clipShape(RoundedRectangle(18))
                      .overlay(RoundedRectangle(18).strokeBorder(Color(1, 1, 1, 0.12), 1))
                      .shadow(Color(0, 0, 0, 0.3), 24, 0, 12)
                      .preferredColorScheme(ColorScheme::dark);

    // One highlight for the row, moved and resized to the lit tab, so that a
    // change of tab slides it across under the row's spring.
    const std::array<double, 4> widths = state.tabWidths.get();
    // Reads the widths measured on an earlier pass; before any are measured the capsule sits at
    // whatever widths the state starts with.
    const auto [highlightX, highlightWidth] = highlightSpan(widths, tab);
    View highlight = HStack(
        {.spacing = 0},
        {View(Color::clear()).frame(Frame {.width = highlightX}),
         Capsule()
             .fill(Color::primary().opacity(0.08))
             .frame(Frame {.width = highlightWidth, .maxHeight = infinity})
             .id("tab")});

    Children buttons;
    for (size_t i = 0; i < tabList.size(); ++i) {
        const Tab& entry = tabList[i];
        const bool lit = int(i) == tab;
        View label = Label(L(entry.title), entry.symbol)
                         .font(Font::callout().weight(FontWeight::medium))
                         .foregroundStyle(lit ? Color::primary() : Color::secondary())
                         .padding(Edges::horizontal, 12)
                         .padding(Edges::vertical, 6)
                         .onGeometryChange([weak = std::weak_ptr<Runner>(runner.get()), i](Size size) {
                             if (auto strong = weak.lock()) {
                                 auto all = strong->tabWidths.peek();
                                 all[i] = size.width;
                                 strong->tabWidths = all;
                             }
                         });
        // A tap restarts the script one step before the tab's scene, through startStep, so the
        // step before it plays first.
        buttons.push_back(Button(
                              std::move(label),
                              [weak = std::weak_ptr<Runner>(runner.get()), scene = entry.scene, platform] {
                                  if (auto strong = weak.lock(); strong && platform)
                                      strong->run(platform->mainLoop, startStep(scene));
                              })
                              .buttonStyle(ButtonStyle::plain)
                              .contentShape(Capsule())
                              .id(std::string("tab") + std::to_string(i)));
    }
    // The spring is keyed to `tab`, so only a tab change moves the highlight and the colours.
    View tabs = HStack({.alignment = VAlign::center, .spacing = tabSpacing}, std::move(buttons))
                    .background(std::move(highlight), Alignment::leading())
                    .animation(Animation::spring(0.35, 0.85), tab);

    return VStack({.spacing = 14}, {std::move(screen), std::move(tabs)})
        .onAppear([weak = std::weak_ptr<Runner>(runner.get()), platform] {
            if (auto strong = weak.lock(); strong && platform)
                strong->run(platform->mainLoop, 0);
        })
        .onDisappear([weak = std::weak_ptr<Runner>(runner.get())] {
            if (auto strong = weak.lock())
                strong->cancel();
        });
}

} // namespace irvo
