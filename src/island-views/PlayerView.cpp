/*
 * Builds the expanded now-playing controls: a title block, a Progress row when the track has a
 * duration, and a row of ControlButtons beside the AirPlay icon. Progress redraws on a periodic
 * timeline and takes the elapsed time from the player, or from the drag fraction while dragging.
 * It seeks only when a drag ends. Hover and drag live in ui::State fields, which the closures
 * capture by copy and set from gestures. Each body reads the player's values with get, so it is
 * rebuilt when they change.
 */
#include "island-views/PlayerView.h"

#include "app/Localization.h"
#include "island-views/IslandColor.h"
#include "island-views/PressScale.h"
#include "media/MediaPlayer.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace irvo {

// ---- Progress -------------------------------------------------------------------------

std::string Progress::time(double seconds)
{
    // NaN and infinities also become 0, since converting a non-finite double to an integer is
    // undefined behaviour.
    const long long s = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char buffer[32];
    // Seconds are padded to two digits, and minutes are never folded into hours.
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
    return buffer;
}

// A zero or negative width returns 0 instead of dividing. A position outside the bar clamps, so x
// 150 on width 100 gives 1.
double Progress::fraction(double x, double width) { return width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0; }

ui::View Progress::body(ui::Context&) const
{
    MediaPlayer* p = player;
    // Read here, so that the bar follows the player between the timeline's ticks.
    const auto track = p->track.get();
    (void)p->isPlaying.get();
    (void)p->position.get();
    // Durations of 1 s or less use 1 as the divisor, so e / d never divides by zero.
    const double d = track && track->duration > 1 ? track->duration : 1;
    // While a drag is set, the labels and the fill follow the finger's fraction instead of the
    // player.
    const auto dragged = dragging.get();
    // The bar thickens to 9 and brightens only when seeking is allowed and the pointer hovers or
    // drags.
    const bool active = seekable && (hover.get() || dragged);
    const bool canSeek = seekable;
    // The state handles are copied into the closures so that gestures can set them after body
    // returns.
    auto drag = dragging;
    auto hovering = hover;
    return ui::TimelineView(
               ui::TimelineSchedule::periodic(interval),
               [p, d, dragged, active, canSeek, drag, hovering](const ui::TimelineContext& t) {
                   // With a drag at 0.25 of a 200 s track, e is 50, whatever the player's
                   // position.
                   const double e = dragged ? *dragged * d : p->elapsed(t.date);
                   // Elapsed time can run past the duration between ticks, so the fill is capped
                   // at full.
                   const double filled = std::min(e / d, 1.0);
                   const auto label = [&](std::string text, double width, ui::Alignment alignment) {
                       return ui::Text(std::move(text))
                           .font(ui::Font::system(11, ui::FontWeight::semibold))
                           .monospacedDigit()
                           .lineLimit(1)
                           .frame({.width = width, .alignment = alignment});
                   };
                   ui::View bar = ui::GeometryReader([filled, active](const ui::GeometryProxy& g) {
                       return ui::ZStack(
                                  ui::Alignment::leading(),
                                  {
                                      ui::Capsule().fill(ui::Paint(ui::Color::white().opacity(0.2))),
                                      ui::Capsule()
                                          .fill(ui::Paint(ui::Color::white()))
                                          .frame(g.size.width * filled, active ? 9 : 5)
                                          .id("fill"),
                                  })
                           .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
                           .frame({.height = active ? 9.0 : 5.0})
                           .frame(
                               {.maxWidth = ui::infinity,
                                .maxHeight = ui::infinity,
                                .alignment = ui::Alignment::leading()});
                   });
                   // The 14-point row with a rectangular content shape makes hover and drag
                   // register on the whole row height, not only on the thin capsule.
                   bar = std::move(bar)
                             .frame({.height = 14})
                             .contentShape(ui::Rectangle())
                             .onHover([hovering](bool in) { hovering.set(in); });
                   // Without seeking, no gesture is attached. Hover still sets state, but active
                   // stays false, so the look doesn't change.
                   if (canSeek)
                       bar = std::move(bar).gesture(ui::DragGesture {
                           .minimumDistance = 0,
                           .onChanged
                           = [drag](const ui::DragValue& v) { drag.set(fraction(v.location.x, v.size.width)); },
                           .onEnded =
                               [drag, p](const ui::DragValue& v) {
                                   // The seek happens once, from the location where the drag ends.
                                   // Earlier positions only move the fill.
                                   p->seek(fraction(v.location.x, v.size.width));
                                   // Clearing the drag gives the display back to the player's
                                   // elapsed time.
                                   drag.set(std::nullopt);
                               },
                       });
                   // Fixed label widths of 36 and 40 (the second includes the minus sign) keep the
                   // bar's length steady as the digits change.
                   return ui::HStack(
                              {.alignment = ui::VAlign::center, .spacing = 10},
                              {
                                  label(time(e), 36, ui::Alignment::leading()),
                                  std::move(bar).id("bar"),
                                  label("-" + time(d - e), 40, ui::Alignment::trailing()),
                              })
                       .foregroundColor(ui::Color::white().opacity(active ? 0.85 : 0.6));
               })
        .animation(ui::Animation::spring(0.3, 0.75), active);
}

// ---- Buttons --------------------------------------------------------------------------

ui::View ControlButton::body(ui::Context&) const
{
    // The hover handle is copied so the hover closure can set it after body returns.
    auto hovering = hover;
    // When not hovered, the background is fully transparent rather than removed, so the layout is
    // the same in both states.
    const auto faint = ui::Color::white().opacity(hover.get() ? 0.1 : 0);
    return ui::Button(
               ui::SystemImage(symbol)
                   .font(ui::Font::system(size))
                   .contentTransition(ui::ContentTransition::symbolReplace)
                   .frame(44, 34)
                   .background(ui::Paint(faint), ui::RoundedRectangle(10))
                   .contentShape(ui::Rectangle()),
               action)
        .buttonStyle(PressScale::style())
        .onHover([hovering](bool in) { hovering.set(in); });
}

ui::View AirPlayButton::body(ui::Context&) const
{
    return ui::SystemImage("airplay.audio").font(ui::Font::system(15)).foregroundColor(ui::Color::white());
}

// ---- Player ---------------------------------------------------------------------------

bool PlayerView::seekable(const MediaPlayer& player, bool seekEnabled)
{
    const auto& source = player.source();
    return !source.isBrowser && (seekEnabled || source.accessibleSlider);
}

ui::View PlayerView::body(ui::Context&) const
{
    MediaPlayer* p = player;
    // Reading the track and isPlaying with get ties the title, artist and play/pause symbol to the
    // player.
    const auto track = p->track.get();
    const bool playing = p->isPlaying.get();
    // The top padding clears the notch's height by 10 points.
    const double notchHeight = island->notch().height;
    ui::Children rows;
    // The 64-point leading and 37-point trailing padding leave room at the sides, where MediaLayer
    // floats the cover and the level wave beside the title while expanded.
    rows.push_back(
        ui::VStack(
            {.alignment = ui::HAlign::leading, .spacing = 1},
            {
                ui::Text(track ? track->title : "").font(ui::Font::system(15, ui::FontWeight::semibold)).lineLimit(1),
                ui::Text(track ? track->artist : "")
                    .font(ui::Font::system(13))
                    .foregroundColor(IslandColor::secondary())
                    .lineLimit(1),
            })
            .frame({.maxWidth = ui::infinity, .minHeight = 52, .alignment = ui::Alignment::leading()})
            .padding(ui::EdgeInsets {.top = 0, .leading = 64, .bottom = 0, .trailing = 37}));
    // Tracks without a positive duration get no progress row. A duration between 0 and 1 still
    // gets a row, and Progress divides by 1 for it.
    if (track && track->duration > 0)
        rows.push_back(Progress(p, seekable(*p, island->seekEnabled.get())));
    // The AirPlay icon sits in its own overlaid stack, pushed right by a spacer, so the three
    // buttons stay centred whatever its width.
    rows.push_back(ui::ZStack(
        ui::Alignment::center(),
        {
            ui::HStack(
                {.alignment = ui::VAlign::center, .spacing = 40},
                {
                    ControlButton("backward.fill", 18, [p] { p->press(MediaPlayer::previousKey); }),
                    ControlButton(playing ? "pause.fill" : "play.fill", 24, [p] { p->playPause(); }),
                    ControlButton("forward.fill", 18, [p] { p->press(MediaPlayer::nextKey); }),
                }),
            ui::HStack({ui::Spacer(), ui::View(AirPlayButton()).frame(26, 26).help(L("AirPlay"))}),
        }));
    return ui::VStack({.alignment = ui::HAlign::center, .spacing = 14}, std::move(rows))
        .foregroundColor(ui::Color::white())
        .padding(ui::EdgeInsets {.top = notchHeight + 10, .leading = 22, .bottom = 24, .trailing = 22});
}

} // namespace irvo
