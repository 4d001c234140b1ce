/*
 * Draws the island's building blocks. Wings sets its height to the notch and puts a clear gap of
 * the notch's width between two flexible sides. PillBody stacks a Wings row above a body that
 * fills the rest. Ring draws either a known fraction or an endlessly turning arc, started by its
 * one bit of state. The icons are painted through cairo and fade with their view.
 */
#include "island-views/IslandControls.h"

#include "appkit/Desktop.h"
#include "island-views/IslandColor.h"
#include "island-views/PressScale.h"
#include "ui/Views.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace irvo {

ui::View Wings::body(ui::Context&) const
{
    // Both sides may grow without limit, so they share whatever width is left after the gap and
    // the 11-point insets.
    return ui::HStack(
               {.alignment = ui::VAlign::center, .spacing = 0},
               {
                   ui::View(left).frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}),
                   // The camera housing: a fixed gap, never room for a wing to take.
                   ui::View(ui::Color::clear()).frame({.width = notch.width}),
                   ui::View(right).frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::trailing()}),
               })
        .padding(ui::Edges::horizontal, 11)
        .frame({.height = notch.height});
}

ui::View PillBody::body(ui::Context&) const
{
    // The body takes all remaining space below the wings, inset 18 at the sides and 6 at the
    // bottom.
    return ui::VStack(
               {.alignment = ui::HAlign::center, .spacing = 0},
               {
                   Wings(notch, left, right),
                   ui::View(bottom)
                       .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                       .padding(ui::Edges::horizontal, 18)
                       .padding(ui::Edges::bottom, 6),
               })
        .foregroundColor(ui::Color::white());
}

ui::View PillButton::body(ui::Context&) const
{
    ui::Children parts;
    // Either part may be absent. With neither, the button is an empty capsule at its minimum of 28
    // by 24.
    if (symbol)
        parts.push_back(ui::SystemImage(*symbol).contentTransition(ui::ContentTransition::symbolReplace));
    if (title)
        parts.push_back(ui::Text(*title));
    ui::View label = ui::HStack({.alignment = ui::VAlign::center, .spacing = 4}, std::move(parts))
                         .font(ui::Font::system(12, ui::FontWeight::semibold))
                         .foregroundColor(foreground)
                         .padding(ui::Edges::horizontal, 11)
                         .frame({.minWidth = 28, .minHeight = 24})
                         .background(ui::Paint(tint), ui::Capsule())
                         .contentShape(ui::Capsule());
    // The shrink while pressed comes from PressScale's style.
    return ui::Button(std::move(label), action).buttonStyle(PressScale::style());
}

ui::View IslandButton::body(ui::Context&) const
{
    ui::View label = ui::SystemImage(symbol)
                         .font(ui::Font::system(13, ui::FontWeight::semibold))
                         .foregroundColor(ui::Color::white(1, 0.85))
                         .frame(26, 22)
                         .contentShape(ui::Rectangle());
    // Plain style leaves only the symbol visible. The tooltip is attached to the button itself.
    return ui::Button(std::move(label), action).buttonStyle(ui::ButtonStyle::plain).help(help);
}

double Ring::arcEnd(std::optional<double> fraction)
{
    // Without a fraction the arc is the turning arc's fixed length, 0.28 of the circle.
    if (!fraction)
        return spinningArc;
    // For example, 1.4 becomes 1.0, 0.5 stays, and 0.0005 or a negative value becomes 0.001. NaN
    // passes through min and is caught by isnan, also becoming the sliver.
    double t = std::min(*fraction, 1.0);
    return t <= minimumArc || std::isnan(t) ? minimumArc : t;
}

ui::View Ring::body(ui::Context&) const
{
    ui::View track = ui::Circle().stroke(ui::Paint(color.opacity(0.25)), ui::StrokeStyle {.lineWidth = lineWidth});
    ui::StrokeStyle round {.lineWidth = lineWidth, .cap = ui::LineCap::round};
    ui::View arc;
    // The arc is rotated by -90 so it starts at the top.
    if (fraction) {
        arc = ui::Circle().trim(0, arcEnd(fraction)).stroke(ui::Paint(color), round).rotationEffect(-90);
    } else {
        // The closure gets its own copy of the spin state handle, which onAppear later sets.
        auto turning = spin;
        arc = ui::Circle()
                  .trim(0, spinningArc)
                  .stroke(ui::Paint(color), round)
                  .rotationEffect(spin.get() ? 360 : 0)
                  .onAppear([turning] {
                      // Setting spin inside an endless, non-reversing linear animation turns the
                      // arc from 0 to 360 degrees every 0.9 s.
                      ui::withAnimation(ui::Animation::linear(0.9).repeatForever(false), [&] { turning.set(true); });
                  });
    }
    // Changes of fraction ease over 0.3 s.
    return ui::ZStack({std::move(track), std::move(arc)}).animation(ui::Animation::easeInOut(0.3), fraction);
}

ui::View TransferIcon::body(ui::Context&) const
{
    // The AirDrop icon needs both the flag and a workspace. Otherwise a download arrow is drawn
    // with its glyph at 85 % of the frame.
    if (airdrop && workspace)
        return IslandIcon::view(IslandIcon::airDrop(*workspace)).frame(size, size);
    return ui::SystemImage("arrow.down.circle.fill")
        .font(ui::Font::system(0.85 * size))
        .foregroundColor(IslandColor::blue())
        .frame(size, size);
}

platform::AppIcon IslandIcon::airDrop(platform::Workspace& workspace) { return workspace.icon(airDropPath); }

std::optional<platform::AppIcon> IslandIcon::app(platform::Workspace& workspace, const std::string& bundleID)
{
    auto url = workspace.urlForApplication(bundleID);
    // No application URL for the bundle identifier means no icon.
    if (!url)
        return std::nullopt;
    return workspace.icon(*url);
}

ui::View IslandIcon::view(const platform::AppIcon& icon)
{
    return ui::Canvas([icon](ui::GraphicsContext& g, ui::Size s) {
        // The icon is drawn straight to cairo: it fades with its view (as a
        // banner leaving) through a group painted at the view's opacity.
        cairo_t* cr = g.cairo();
        // Only a fading view is drawn through a group. At full opacity the icon is drawn directly.
        const bool fading = g.opacity() < 1;
        if (fading)
            cairo_push_group(cr);
        ui::desktop::drawAppIcon(cr, ui::Rect(0, 0, s.width, s.height), icon);
        if (fading) {
            cairo_pop_group_to_source(cr);
            // The opacity is floored at 0 before it is used as the group's alpha.
            cairo_paint_with_alpha(cr, std::max(0.0, g.opacity()));
        }
    });
}

} // namespace irvo
