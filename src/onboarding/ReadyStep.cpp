/*
 * Draws the feature tour: four glass cards, each a live miniature of a feature, scattered and
 * tilted over the page title. Each miniature runs inside a timeline and is drawn from the
 * reference time alone, through the static motion functions on `ReadyStep`. `body` places each
 * card with its own rotation, offset, float and appear delay. No model or store is read here.
 */
#include "onboarding/ReadyStep.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "ui/Views.h"

#include <array>
#include <cmath>

namespace irvo {

// The sine swings ±0.35 around 0.45, so the level stays between 0.10 and 0.80. Row 1 at t = 0
// gives 0.45 + 0.35 · sin 1.9 ≈ 0.78.
double ReadyStep::volumeLevel(int i, double t) { return 0.45 + 0.35 * std::sin(0.9 * t + 1.9 * i); }

// The factor (0.5 + 0.5 sin) runs from 0 to 1, so heights run from 22 to 60 points. Bar 0 at t = 0
// is 22 + 19 = 41.
double ReadyStep::equalizerBarHeight(int i, double t) { return 22 + 38 * (0.5 + 0.5 * std::sin(2.2 * t + 0.8 * i)); }

// The dots swing ±14 points, with a period of 2π / 1.6 ≈ 3.93 s.
double ReadyStep::scrollDotsOffset(double t) { return 14 * std::sin(1.6 * t); }

// The arrow points up while the offset is negative and down otherwise; at t = 0 the offset is 0,
// so it shows `arrow.down`.
std::string ReadyStep::scrollArrow(double t) { return scrollDotsOffset(t) < 0 ? "arrow.up" : "arrow.down"; }

// The front window advances every 1.4 s, cycling 0, 1, 2. Because `fmod` keeps the sign, the + 3
// then % 3 folds negative times back into 0..2. For example, t = -1 gives floor = -1, fmod = -1,
// and (-1 + 3) % 3 = 2. For t = 5 the result is 3 % 3 = 0.
int ReadyStep::frontWindow(double t) { return int(std::fmod(std::floor(t / 1.4), 3.0) + 3) % 3; }

// For i and front both in 0..2, i - front + 3 stays between 1 and 5, so the result is 0..2. For
// example, i = 0 with front = 2 gives depth 1.
int ReadyStep::windowDepth(int i, int front) { return (i - front + 3) % 3; }

namespace ready_step_detail {

    using namespace ui;

    View cardTitle(const std::string& symbol, const std::string& title)
    {
        return Label(title, symbol).font(Font::callout().weight(FontWeight::semibold));
    }

    // Turns each frame's date into reference seconds, so every card's drawing code sees only a
    // number.
    View timeline(double interval, std::function<View(double)> draw)
    {
        return TimelineView(
            TimelineSchedule::animation(interval),
            [draw = std::move(draw)](const TimelineContext& time) { return draw(referenceSeconds(time.date)); });
    }

    View volumeCard()
    {
        return GlassCard(
            Color::pink(), 20,
            VStack(
                {.alignment = HAlign::leading, .spacing = 10},
                {cardTitle("slider.horizontal.3", L("Uygulama Sesleri")),
                 timeline(
                     1.0 / 30,
                     [](double t) {
                         const std::array<Color, 3> colours {Color::pink(), Color::green(), Color::orange()};
                         Children rows;
                         for (int i = 0; i < 3; ++i) {
                             const double level = ReadyStep::volumeLevel(i, t);
                             rows.push_back(HStack(
                                 {.alignment = VAlign::center, .spacing = 8},
                                 {RoundedRectangle(5).fill(Paint::standardGradient(colours[size_t(i)])).frame(20, 20),
                                  GeometryReader([level](const GeometryProxy& proxy) -> View {
                                      // The filled capsule is `level` of the width the reader
                                      // measures, so its length follows the card's actual width
                                      // rather than a fixed size.
                                      return ZStack(
                                          Alignment::leading(),
                                          {Capsule().fill(Color::primary().opacity(0.12)),
                                           Capsule()
                                               .fill(Color::accent())
                                               .frame(Frame {.width = level * proxy.size.width})
                                               .id("level")});
                                  }).frame(Frame {.height = 6})}));
                         }
                         return VStack({.spacing = 9}, std::move(rows));
                     })})
                .padding(16)
                .frame(Frame {.width = 190}));
    }

    View equalizerCard()
    {
        return GlassCard(
            Color::yellow(), 20,
            VStack(
                {.alignment = HAlign::leading, .spacing = 10},
                {cardTitle("slider.vertical.3", L("Ekolayzer")),
                 timeline(
                     1.0 / 30,
                     [](double t) {
                         Children bars;
                         for (int i = 0; i < 8; ++i)
                             bars.push_back(Capsule()
                                                .fill(Paint::linear(
                                                    Gradient::colors({Color::orange(), Color::yellow()}),
                                                    UnitPoint::bottom(), UnitPoint::top()))
                                                .frame(10, ReadyStep::equalizerBarHeight(i, t))
                                                .id(i));
                         // Bars grow up from a shared baseline; the 64-point frame fits the
                         // tallest bar of 60.
                         return HStack({.alignment = VAlign::bottom, .spacing = 6}, std::move(bars))
                             .frame(Frame {.height = 64, .alignment = Alignment::bottom()});
                     }),
                 Text("+6 dB").font(Font::system(22, FontWeight::bold))})
                .padding(16)
                .frame(Frame {.width = 150}));
    }

    View scrollCard()
    {
        return GlassCard(
            Color::blue(), 20,
            VStack(
                {.alignment = HAlign::leading, .spacing = 10},
                {timeline(
                     1.0 / 30,
                     [](double t) {
                         // One value drives both the dots' offset and the choice of arrow, so the
                         // arrow always matches the direction the dots lean.
                         const double y = ReadyStep::scrollDotsOffset(t);
                         return ZStack(
                             {RoundedRectangle(10).strokeBorder(Color::primary().opacity(0.4), 2).frame(96, 64),
                              HStack(
                                  {.spacing = 6},
                                  {Circle().fill(Color::accent()).frame(12, 12),
                                   Circle().fill(Color::accent()).frame(12, 12)})
                                  .offset(0, y)
                                  .id("dots"),
                              SystemImage(ReadyStep::scrollArrow(t))
                                  .font(Font::caption().weight(FontWeight::bold))
                                  .padding(6)
                                  .frame(Frame {.width = 96, .height = 64, .alignment = Alignment::topTrailing()})
                                  .id("arrow")});
                     }),
                 Text(L("Kaydırma yönü")).font(Font::callout().weight(FontWeight::semibold)),
                 Text(L("Trackpad ve fare ayrı ayrı")).font(Font::caption()).foregroundStyle(Color::secondary())})
                .padding(16)
                .frame(Frame {.width = 160, .alignment = Alignment::leading()}));
    }

    View windowsCard()
    {
        return GlassCard(
            Color::purple(), 20,
            VStack(
                {.alignment = HAlign::leading, .spacing = 10},
                {timeline(
                     0.05,
                     [](double t) {
                         const int front = ReadyStep::frontWindow(t);
                         const std::array<Color, 3> colours {Color::blue(), Color::purple(), Color::pink()};
                         Children windows;
                         for (int i = 0; i < 3; ++i) {
                             // Each step back moves a window 10 right and 8 up, so depth 2 sits at
                             // (20, -16). The z-index 3 - d draws the front window on top, and the
                             // windows behind it are dimmed to 0.75.
                             const int d = ReadyStep::windowDepth(i, front);
                             windows.push_back(RoundedRectangle(7)
                                                   .fill(Paint::standardGradient(colours[size_t(i)]))
                                                   .frame(92, 58)
                                                   .overlay(
                                                       HStack(
                                                           {.spacing = 3},
                                                           {Circle().fill(Color::red()).frame(5, 5),
                                                            Circle().fill(Color::yellow()).frame(5, 5),
                                                            Circle().fill(Color::green()).frame(5, 5)})
                                                           .padding(5),
                                                       Alignment::topLeading())
                                                   .offset(10 * d, -8 * d)
                                                   .zIndex(3 - d)
                                                   .opacity(d == 0 ? 1 : 0.75)
                                                   .id("window" + std::to_string(i)));
                         }
                         // The spring is keyed to the front index, so each 1.4 s swap animates the
                         // windows into their new places instead of jumping.
                         return ZStack(std::move(windows)).frame(120, 80).animation(Animation::spring(0.5, 0.7), front);
                     }),
                 Text(L("Pencereler")).font(Font::callout().weight(FontWeight::semibold)),
                 Text("⌘⇥").font(Font::caption()).foregroundStyle(Color::secondary())})
                .padding(16)
                .frame(Frame {.width = 150, .alignment = Alignment::leading()}));
    }

    // Where one card sits on the tour: its tilt, its offset from the centre, the amplitude, speed
    // and phase passed to `floating`, and the delay passed to `appearIn`.
    struct Placement {
        double rotation;
        double x, y;
        double amplitude, speed, phase;
        double delay;
    };

} // namespace ready_step_detail

ui::View ReadyStep::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    using namespace ready_step_detail;
    // The x offsets -250, -70, 95 and 258 spread the cards across the 250-point band. The phases 0
    // to 3 keep any two cards from floating in step, and the delays rise by 0.1 s from 0.05 s.
    const std::array<std::pair<View, Placement>, 4> cards {{
        {volumeCard(), {-4, -250, 10, 6, 0.9, 0, 0.05}},
        {equalizerCard(), {3, -70, -14, 5, 1.1, 1, 0.15}},
        {scrollCard(), {-2, 95, 18, 7, 0.8, 2, 0.25}},
        {windowsCard(), {4, 258, -22, 5, 1.2, 3, 0.35}},
    }};
    Children layer;
    for (const auto& [card, at] : cards)
        layer.push_back(appearIn(
            floating(card.rotationEffect(at.rotation).offset(at.x, at.y), at.amplitude, at.speed, at.phase), at.delay));
    return VStack(
               {.spacing = 22},
               {ZStack(std::move(layer)).frame(Frame {.height = 250, .maxWidth = infinity}).padding(Edges::top, 24),
                View(OnboardingTitle(
                    L("Her şey hazır"),
                    L("Irvo menü çubuğunda sizi bekliyor. Ses, ekolayzer, fare, pencereler ve daha fazlası tek tıkla.")))})
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
