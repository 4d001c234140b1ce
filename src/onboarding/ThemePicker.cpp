/*
 * Draws the appearance picker: three miniature desktops built from shapes, each on a button above
 * a check and a label. A miniature picks a palette by lightness and sizes every part from the
 * space it is given, so one drawing serves both card widths. The automatic card lays the dark
 * miniature over the light one through a triangular mask. A tap writes the binding and then, if
 * the environment has one, the store.
 */
#include "onboarding/ThemePicker.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "app/ThemeStore.h"
#include "onboarding/OnboardingControls.h"
#include "ui/Views.h"

#include <array>

namespace irvo {

namespace theme_picker_detail {

    using namespace ui;

    // The colours of one miniature: the desktop gradient's two ends, the content pane, the
    // sidebar, the card behind the bars, and the placeholder lines.
    struct Palette {
        Color desktopFrom, desktopTo, content, sidebar, card, line;
    };

    Palette palette(bool dark)
    {
        if (dark)
            return {Color(0.2, 0.18, 0.35), Color(0.1, 0.12, 0.22), Color::white(0.13),
                    Color::white(0.19),     Color::white(0.22),     Color::white(1, 0.22)};
        return {Color(0.72, 0.82, 1.0), Color(0.95, 0.8, 0.9), Color::white(0.96),
                Color::white(0.9),      Color::white(),        Color(0, 0, 0, 0.12)};
    }

    // A desktop with one window (sidebar and content pane) in the space it is given.
    View miniWindow(bool dark)
    {
        const Palette p = palette(dark);
        // Every length is a share of the given size. For a 206-point card the preview is 206 ×
        // 140.08. The window is 0.32 + 0.58 = 0.9 of the width (185.4) and 0.86 of the height
        // (120.5). It is set in by 0.05 of the width (10.3) and 0.09 of the height (12.6), which
        // leaves the same 10.3 on the right.
        return GeometryReader([p](const GeometryProxy& proxy) -> View {
            const double w = proxy.size.width, h = proxy.size.height;
            Children dots;
            for (const Color& c : {Color::red(), Color::yellow(), Color::green()})
                dots.push_back(Circle().fill(c).frame(0.03 * w, 0.03 * w));
            Children sidebar {HStack({.spacing = 3}, std::move(dots)), Spacer(0.03 * h)};
            const std::array<Color, 5> tints {
                Color::pink(), Color::blue(), Color::orange(), Color::purple(), Color::teal()};
            // Five sidebar rows, each an icon square and a line. The first row's line is longer
            // and it gets an accent background, so it reads as the selected item.
            for (size_t i = 0; i < tints.size(); ++i) {
                View row = HStack(
                               {.spacing = 0.02 * w},
                               {RoundedRectangle(2).fill(tints[i]).frame(0.045 * w, 0.045 * w),
                                Capsule().fill(p.line).frame(i == 0 ? 0.13 * w : 0.1 * w, 0.03 * h)})
                               .padding(3);
                if (i == 0)
                    row = std::move(row).background(RoundedRectangle(3).fill(Color::accent().opacity(0.25)));
                sidebar.push_back(std::move(row));
            }
            // The trailing spacer keeps the rows at the top of the sidebar's fixed height.
            sidebar.push_back(Spacer());
            Children bars;
            const std::array<Color, 3> dotsColors {Color::pink(), Color::green(), Color::orange()};
            const std::array<double, 3> lengths {0.26, 0.18, 0.3};
            // Each bar is a track that takes the remaining width, with an accent fill of a fixed
            // share of the width laid from its leading edge. For the first bar of a large card
            // that is 0.26 × 206 = 53.56 points.
            for (size_t i = 0; i < 3; ++i)
                bars.push_back(HStack(
                    {.spacing = 0.02 * w},
                    {Circle().fill(dotsColors[i]).frame(0.04 * w, 0.04 * w),
                     Capsule()
                         .fill(p.line)
                         .frame(Frame {.maxWidth = infinity, .minHeight = 0.03 * h, .maxHeight = 0.03 * h})
                         .overlay(
                             Capsule().fill(Color::accent()).frame(lengths[i] * w, 0.03 * h), Alignment::leading())}));
            View content = VStack(
                {.alignment = HAlign::leading, .spacing = 0.05 * h},
                {Capsule().fill(p.line).frame(0.2 * w, 0.04 * h),
                 VStack({.alignment = HAlign::leading, .spacing = 0.05 * h}, std::move(bars))
                     .padding(0.03 * w)
                     .background(RoundedRectangle(5).fill(p.card)),
                 Spacer()});
            // Clipping the whole stack rounds the corners of both panes' backgrounds as one
            // window.
            View window = HStack(
                              {.spacing = 0},
                              {VStack({.alignment = HAlign::leading, .spacing = 0.045 * h}, std::move(sidebar))
                                   .padding(0.035 * w)
                                   .frame(0.32 * w, 0.86 * h, Alignment::topLeading())
                                   .background(p.sidebar),
                               std::move(content)
                                   .padding(0.04 * w)
                                   .frame(0.58 * w, 0.86 * h, Alignment::topLeading())
                                   .background(p.content)})
                              .clipShape(RoundedRectangle(6));
            // Top-leading alignment makes the window's offset count from the desktop's top-left
            // corner.
            return ZStack(
                Alignment::topLeading(),
                {Rectangle().fill(Paint::linear(
                     Gradient {{{p.desktopFrom, 0}, {p.desktopTo, 1}}}, UnitPoint::topLeading(),
                     UnitPoint::bottomTrailing())),
                 std::move(window).offset(0.05 * w, 0.09 * h)});
        });
    }

} // namespace theme_picker_detail

ui::Path ThemePreview::diagonalHalf(const ui::Rect& r)
{
    ui::Path path;
    path.moveTo({r.maxX(), r.minY()}).lineTo({r.maxX(), r.maxY()}).lineTo({r.minX(), r.maxY()});
    return path.close();
}

std::string ThemePicker::label(AppTheme theme)
{
    // Only the light label passes a context to Lc, so its source text can be translated apart from
    // other uses of the same word.
    switch (AppTheme::Value(theme)) {
    case AppTheme::light:
        return Lc("Açık", "tema");
    case AppTheme::dark:
        return L("Koyu");
    case AppTheme::system:
        return L("Otomatik");
    }
    // Reached only for a value outside the three cases; the label is then empty.
    return {};
}

ui::View ThemePreview::body(ui::Context&) const
{
    using namespace theme_picker_detail;
    // The mask's path is computed from the frame it gets, so the dark triangle scales with the
    // card.
    if (theme == AppTheme::system)
        return ui::ZStack({miniWindow(false), miniWindow(true).mask(ui::PathShape(&ThemePreview::diagonalHalf))});
    return miniWindow(theme == AppTheme::dark);
}

ui::View ThemePicker::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    // Without a store in the environment, a tap only moves the selection.
    ThemeStore* store = cx.envIf<ThemeStore>();
    const double w = cardWidth;
    Children cards;
    int index = 0;
    for (AppTheme theme : AppTheme::allCases()) {
        const bool selected = selection.get() == theme;
        View preview = View(ThemePreview(theme))
                           .frame(w, 0.68 * w)
                           .clipShape(RoundedRectangle(14))
                           .overlay(
                               selected ? RoundedRectangle(14).strokeBorder(Color::accent(), 3)
                                        : RoundedRectangle(14).strokeBorder(Color::primary().opacity(0.12), 1))
                           .shadow(Color(0, 0, 0, 0.15), 12, 0, 6)
                           .scaleEffect(selected ? 1.03 : 1.0);
        View caption = HStack(
            {.spacing = 6},
            {SystemImage(selected ? "checkmark.circle.fill" : "circle")
                 .foregroundColor(selected ? Color::accent() : Color::secondary()),
             Text(label(theme)).font(isLarge() ? Font::body().weight(FontWeight::medium) : Font::callout())});
        // The selection is set first, under a spring that carries the card's scale and border. The
        // store is set after it, under an ease-in-out. The id from the raw value keeps each card's
        // identity across rebuilds.
        View card = Button(
                        VStack({.spacing = 10}, {std::move(preview), std::move(caption)}),
                        [selection = selection, store, theme] {
                            withAnimation(Animation::spring(0.35, 0.7), [&] { selection.set(theme); });
                            if (store)
                                withAnimation(Animation::easeInOut(0.35), [&] { store->set(theme); });
                        })
                        .buttonStyle(ButtonStyle::plain)
                        .id(std::string(theme.rawValue()));
        // The large form brings its cards in one after another, the compact one together.
        cards.push_back(appearIn(std::move(card), isLarge() ? 0.1 + 0.08 * index : 0));
        ++index;
    }
    return HStack({.spacing = isLarge() ? 20.0 : 14.0}, std::move(cards));
}

} // namespace irvo
