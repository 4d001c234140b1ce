#include "onboarding/OnboardingControls.h"

#include "onboarding/OnboardingBackground.h"
#include "ui/CachedPicture.h"
#include "ui/Canvas.h"
#include "ui/Views.h"

#include <cmath>
#include <cstdio>

namespace irvo {

ui::View OnboardingTitle::body(ui::Context&) const
{
    using namespace ui;
    return VStack(
        {.spacing = 8},
        {Text(title).font(Font::system(30, FontWeight::bold)).multilineTextAlignment(TextAlignment::center),
         Text(subtitle)
             .font(Font::title3())
             .foregroundStyle(Color::secondary())
             .multilineTextAlignment(TextAlignment::center)
             .frame(Frame {.maxWidth = 520})});
}

ui::View OnboardingButton(std::string title, bool busy, std::function<void()> action)
{
    using namespace ui;
    Children label;
    if (busy)
        label.push_back(ProgressView().controlSize(ControlSize::small));
    label.push_back(Text(std::move(title)).font(Font::body().weight(FontWeight::semibold)));
    return Button(
               HStack({.spacing = 8}, std::move(label)).padding(Edges::horizontal, 10).frame(Frame {.minWidth = 120}),
               std::move(action))
        .buttonStyle(ButtonStyle::borderedProminent)
        .controlSize(ControlSize::large)
        .keyboardShortcut(KeyboardShortcut::defaultAction)
        .disabled(busy);
}

ui::View PageDots::body(ui::Context& cx) const
{
    using namespace ui;
    // The page's own appearance, which the first run's dark pages set apart
    // from the Mac's: the dots' colour follows the page.
    const Color ink = cx.colorScheme() == ColorScheme::dark ? Color::white() : Color::black();
    Children dots;
    for (int i = 0; i < count; ++i) {
        const bool isCurrent = i == current;
        dots.push_back(
            Capsule().fill(ink.opacity(isCurrent ? 0.85 : 0.2)).frame(isCurrent ? wideWidth : dotSize, dotSize).id(i));
    }
    return HStack({.alignment = VAlign::center, .spacing = 7}, std::move(dots))
        .animation(Animation::spring(0.3, 0.85), current)
        .opacity(count < 2 ? 0 : 1);
}

namespace onboarding_controls_detail {

    // A card's plate: the material, the tint over it and the hairline along
    // its edge. It never changes, so it is drawn once for its size, tint and
    // appearance and pasted on every frame; the content on it stays clear of
    // the hairline, so the hairline may lie under it.
    struct GlassPlate : ui::Component {
        GlassPlate(const ui::Color& tint, double corner)
            : tint(tint)
            , corner(corner)
        {
        }
        ui::Color tint;
        double corner;
        bool operator==(const GlassPlate&) const = default;
        ui::View body(ui::Context& cx) const override
        {
            using namespace ui;
            const ColorScheme scheme = cx.colorScheme();
            const Color tinted = tint.resolved(scheme).opacity(0.14);
            char name[96];
            std::snprintf(
                name, sizeof name, "GlassPlate %.9g %.9g %.9g %.9g %.9g", tinted.r, tinted.g, tinted.b, tinted.a,
                corner);
            return Canvas([tinted, corner = corner, scheme, name = std::string(name)](GraphicsContext& g, Size size) {
                const Rect plate {0, 0, size.width, size.height};
                CachedPicture::draw(g, scheme, name, plate, [&](GraphicsContext& picture) {
                    Path shape;
                    shape.addRoundedRect(plate, corner, true);
                    picture.fill(shape, Paint::material(Material::regular));
                    picture.fill(shape, tinted);
                    Path hairline;
                    hairline.addRoundedRect(plate.insetBy(0.5, 0.5), corner, true);
                    picture.stroke(hairline, Color::primary().opacity(0.08), 1);
                });
            });
        }
    };

} // namespace onboarding_controls_detail

ui::View GlassCard(const ui::Color& tint, double corner, ui::View content)
{
    using namespace ui;
    // The shadow hangs on the plate, not on the content: the plate never
    // changes, so its blurred shadow is kept by the kit, however often a
    // live miniature on it redraws.
    return std::move(content).background(
        View(onboarding_controls_detail::GlassPlate(tint, corner)).shadow(Color(0, 0, 0, 0.12), 18, 0, 8));
}

double floatingOffset(double amplitude, double speed, double phase, double seconds)
{
    return amplitude * std::sin(phase + speed * seconds) * 0.6;
}

ui::View floating(ui::View content, double amplitude, double speed, double phase)
{
    using namespace ui;
    return TimelineView(
        TimelineSchedule::animation(1.0 / 30),
        [content = std::move(content), amplitude, speed, phase](const TimelineContext& time) -> View {
            return content.offset(0, floatingOffset(amplitude, speed, phase, referenceSeconds(time.date)));
        });
}

ui::View AppearIn::body(ui::Context&) const
{
    using namespace ui;
    const bool on = shown.get();
    return content.scaleEffect(on ? 1.0 : 0.85)
        .opacity(on ? 1.0 : 0.0)
        .offset(0, on ? 0 : 18)
        .onAppear([shown = shown, delay = delay] {
            withAnimation(Animation::spring(0.7, 0.65).delay(delay), [&] { shown.set(true); });
        });
}

ui::View appearIn(ui::View content, double delay) { return ui::View(AppearIn(std::move(content), delay)); }

} // namespace irvo
