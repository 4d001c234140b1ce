/*
 * Draws a second live activity as a bubble that melts out of the island's bottom-right corner and
 * back. LiquidBubble turns `split` into numbers (position, scale, opacity, blur). It draws a
 * canvas layer in which a blurred, thresholded corner and disc fuse, then lays the tappable Bubble
 * over it. Bubble draws the disc with a sign for the activity kind, and the timer's ring updates
 * once a second.
 */
#include "island-views/LiquidBubble.h"

#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "ui/Canvas.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace irvo {

// Split 0 gives 10.3 and split 1 gives 0.3. At 0.5 it is 10 × 0.5^0.65 + 0.3 ≈ 6.7. Overshoot past
// 1 stays at 0.3.
double LiquidBubble::blur() const { return 10 * std::pow(std::max(0.0, 1 - split), 0.65) + 0.3; }

// The bubble stays invisible until split ≈ 0.28 and is opaque from ≈ 0.91. At 0.5 its opacity is
// 0.35.
double LiquidBubble::bubbleOpacity() const { return std::clamp(1.6 * split - 0.45, 0.0, 1.0); }

ui::View LiquidBubble::body(ui::Context&) const
{
    const double d = diameter, o = overlap, x = bubbleX(), b = blur();
    // The corner radius is capped at half the diameter, so the corner fits the canvas height.
    const double c = std::min(radius, d / 2);
    // Filtered once for these numbers: the island redraws beside it (its
    // wave bars) many times a second.
    auto kept = std::make_shared<ui::LayerCache>();
    auto liquid = ui::Canvas([=](ui::GraphicsContext& g, ui::Size size) {
        // The drawing stays inside the canvas, which also keeps the filtered
        // layer as small as the canvas.
        g.drawLayer(*kept, {0, 0, size.width, size.height}, [&](ui::GraphicsContext& layer) {
            // Blurring and thresholding at half alpha turn the soft overlap of corner and disc
            // into one hard-edged blob while the two are close.
            layer.addAlphaThresholdFilter(0.5, ui::Color::black());
            layer.addBlurFilter(b);
            ui::Path corner; // only its bottom-right corner shows: the island's
            // The rect runs from -c to `overlap` across and from -c to the diameter down, so only
            // its bottom-right corner falls inside the canvas, at the island's right edge.
            corner.addRoundedRect({-c, -c, o + c, d + c}, c, true);
            layer.fill(corner, ui::Paint(ui::Color::black()));
            ui::Path drop;
            // The disc is drawn one point larger on each side than the bubble.
            drop.addEllipse({x - 1, -1, d + 2, d + 2});
            layer.fill(drop, ui::Paint(ui::Color::black()));
        });
    });
    auto tap = onTap;
    return ui::ZStack(
               ui::Alignment::topLeading(),
               {
                   std::move(liquid),
                   ui::View(Bubble(*island, live))
                       .frame(d, d)
                       .contentShape(ui::Circle())
                       .onTapGesture([tap] {
                           // An empty callback is skipped.
                           if (tap)
                               tap();
                       })
                       .scaleEffect(bubbleScale())
                       .opacity(bubbleOpacity())
                       .offset(x, 0),
               })
        .frame(containerWidth(), d, ui::Alignment::topLeading())
        .offset(containerOffset(), 0);
}

double Bubble::timerFraction(const std::optional<NotchIsland::Countdown>& countdown, base::Date now)
{
    if (!countdown)
        return 0;
    double remaining = base::toSeconds(countdown->end - now);
    // For a 60 s countdown with 15 s left, this gives 0.25. A total below one second is treated as
    // one.
    return remaining / std::max(countdown->total, 1.0);
}

ui::View Bubble::body(ui::Context&) const
{
    using K = NotchIsland::Live::Kind;
    ui::View sign;
    switch (live.kind) {
    case K::call:
        sign = ui::SystemImage("phone.fill")
                   .font(ui::Font::system(13, ui::FontWeight::semibold))
                   .foregroundColor(IslandColor::green());
        break;
    case K::timer: {
        NotchIsland* owner = island;
        sign = ui::TimelineView(ui::TimelineSchedule::periodic(1), [owner](const ui::TimelineContext& t) {
            return ui::View(Ring(timerFraction(owner->countdown(), t.date), IslandColor::orange(), 2.5)).padding(7);
        });
        break;
    }
    case K::transfer: {
        auto transfer = island->transfer.get();
        // A transfer with no fraction yet, or no transfer at all, draws an empty ring.
        double fraction = transfer && transfer->fraction ? *transfer->fraction : 0;
        sign = ui::View(Ring(fraction, IslandColor::blue(), 2.5)).padding(7);
        break;
    }
    case K::media: {
        // The artwork's placeholder until the player hands artwork over.
        double side = std::max(0.0, island->notch().height - 10);
        sign = ui::ZStack({ui::RoundedRectangle(side).fill(ui::Paint(ui::Color::white(0.25))),
                           ui::SystemImage("music.note")
                               .font(ui::Font::system(side * 0.45))
                               .foregroundColor(ui::Color::white(1, 0.7))})
                   .frame(side, side)
                   .clipShape(ui::Circle());
        break;
    }
    }
    // The black disc sits behind the sign.
    return ui::ZStack({ui::Circle().fill(ui::Paint(ui::Color::black())), std::move(sign)});
}

} // namespace irvo
