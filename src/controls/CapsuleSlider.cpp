/*
 * Lays out and draws the capsule slider and maps pointer positions back to values. `layout`
 * derives travel and fill length from the width, height and value. `body` draws inside a
 * `GeometryReader` so the layout uses the measured width, and colours the fill with `BoostStyle`
 * stops. A drag gesture writes `valueAt(x)` into the binding, and the `isDragging` state switches
 * the animation tag, so the thumb follows a drag directly but glides on changes made elsewhere.
 */
#include "controls/CapsuleSlider.h"

#include "app/Localization.h"
#include "controls/BoostStyle.h"
#include "controls/PercentText.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

CapsuleSlider::Layout
CapsuleSlider::layout(double width, double height, float value, LevelRange range, std::optional<float> marker)
{
    // Travel is the width less one thumb, with a floor of 1 so `valueAt` never divides by zero or
    // a negative number. Example: width 200 and height 22 give travel 178.
    Layout l {height, width - height > 1 ? width - height : 1, 0, std::nullopt};
    // The fill always covers the thumb: at `lower` it is 22, at `upper` it is 200, and at half the
    // range it is 22 + 89 = 111.
    l.fillLength = height + l.travel * std::clamp(range.fraction(value), 0.0, 1.0);
    if (marker)
        l.markerPosition = l.position(*marker, range);
    return l;
}

float CapsuleSlider::valueAt(double x, double width, double height, LevelRange range)
{
    // Travel does not depend on the value, so `range.lower` only fills the argument.
    const double travel = layout(width, height, range.lower, range, std::nullopt).travel;
    // The thumb's centre sits h/2 in at `lower`, hence the shift. Example: width 200, h 22, x 100
    // gives (100 − 11) / 178 = 0.5. Presses within half a thumb of either end clamp.
    const double fraction = std::clamp((x - height / 2) / travel, 0.0, 1.0);
    // For an empty range `span()` is 0 and this returns `lower`.
    return range.lower + range.span() * float(fraction);
}

View CapsuleSlider::body(Context& cx) const
{
    const float level = value.get();
    const bool dragging = isDragging.get();
    const bool dark = cx.colorScheme() == ColorScheme::dark;
    const double h = height;

    const LevelRange r = range;
    View slider = GeometryReader(
        [=, marker = marker, symbol = symbol, isDimmed = isDimmed](const GeometryProxy& proxy) {
            const Layout l = layout(proxy.size.width, h, level, r, marker);
            // With a marker, the boost colours run up to `range.upper`. Without one, a top of 1.0
            // makes `fillStops` return a plain white fill.
            const float boostTop = marker ? r.upper : 1.0f;
            auto stops = BoostStyle::fillStops(
                Color::white(), boostTop, l.fillLength, [&l, r](float v) { return l.position(v, r); });
            View tick = EmptyView();
            // The tick shows only while the fill is short of the marker. `markerPosition` is
            // always set whenever a marker exists.
            if (marker && level < *marker)
                tick = Capsule()
                           .fill(Color::primary().opacity(0.25))
                           .frame(2, h * 0.4)
                           .offset(*l.markerPosition - 1, 0)
                           .id("marker");
            View glyph = EmptyView();
            if (symbol)
                glyph = SystemImage(*symbol)
                            .font(Font::system(h * 0.46, FontWeight::semibold))
                            .foregroundStyle(Color::black().opacity(0.5))
                            .contentTransition(ContentTransition::symbolReplace)
                            .frame(h, h)
                            .id("symbol");
            // Drawing order matters: the tick lies under the fill, and the glyph lies over the
            // thumb. The thumb's offset of fillLength − h puts its trailing edge at the fill's
            // end.
            return ZStack(
                Alignment::leading(),
                {
                    Capsule().fill(Color::primary().opacity(dark ? 0.14 : 0.09)).frame(proxy.size.width, h).id("track"),
                    tick,
                    Capsule()
                        .fill(Paint::linear(Gradient {std::move(stops)}, UnitPoint::leading(), UnitPoint::trailing()))
                        .frame(l.fillLength, h)
                        .opacity(isDimmed ? 0.45 : 1)
                        .shadow(Color::black().opacity(dark ? 0 : 0.12), 1, 0, 0.5)
                        .id("fill"),
                    Circle()
                        .fill(Color::white())
                        .frame(h, h)
                        .shadow(Color::black().opacity(0.28), dragging ? 3 : 1.5, 0, 0.5)
                        .scaleEffect(dragging ? 1.06 : 1)
                        .offset(l.fillLength - h, 0)
                        .id("thumb"),
                    glyph,
                });
        });

    auto binding = value;
    auto dragFlag = isDragging;
    return std::move(slider)
        .frame(Frame {.height = h, .maxWidth = infinity})
        .contentShape(Capsule())
        .gesture(DragGesture {
            .minimumDistance = 0,
            .onChanged =
                [binding, r, h, dragFlag](const DragValue& drag) {
                    // Only the first change of a drag animates the flag on. `minimumDistance` 0
                    // makes a bare press set the value too.
                    if (!dragFlag.get())
                        withAnimation(Animation::spring(0.15, 0.85), [&] { dragFlag.set(true); });
                    // The value is taken from the width the gesture reports, not from the proxy
                    // used for drawing.
                    binding.set(valueAt(drag.location.x, drag.size.width, h, r));
                },
            .onEnded
            = [dragFlag](
                  const DragValue&) { withAnimation(Animation::spring(0.2, 0.85), [&] { dragFlag.set(false); }); },
        })
        // The thumb follows the pointer directly while dragging; a value set
        // from elsewhere glides.
        .withAnimation(Animation::spring(0.25, 0.85), dragging ? Tag(std::string("dragging")) : Tag(level))
        .accessibilityElement(AccessibilityChildren::ignore)
        .accessibilityLabel(L("Ses düzeyi"))
        .accessibilityValue(percentText(level))
        .accessibilityAdjustableAction([binding, r](AdjustDirection direction) {
            // The step is 5 % of the span; for a range of 0…1.5 that is 0.075. The result is
            // clamped to the range.
            const float step = r.span() * 0.05f;
            const float next = binding.get() + (direction == AdjustDirection::increment ? step : -step);
            binding.set(std::clamp(next, r.lower, r.upper));
        });
}

} // namespace irvo
