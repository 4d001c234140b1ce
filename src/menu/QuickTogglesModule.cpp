/*
 * Builds the quick toggles card: two tiles side by side, microphone mute from the DeviceStore and
 * keep-awake from KeepAwake, with a list of durations below them that the keep-awake tile's body
 * unfolds. Tile taps call the store and KeepAwake directly, and their published properties drive
 * the symbols, tints and subtitles of the next build. The list folds shut after every choice and
 * whenever the panel is about to open. Times follow the environment's Locale, and use the 24-hour
 * form when there is none.
 */
#include "menu/QuickTogglesModule.h"

#include "app/Localization.h"
#include "audio/DeviceStore.h"
#include "base/Text.h"
#include "menu/KeepAwake.h"
#include "menu/PanelControls.h"
#include "menu/PanelRows.h"
#include "menu/PanelState.h"
#include "platform/Locale.h"
#include "ui/Views.h"

#include <ctime>

namespace irvo {

using namespace ui;

namespace quicktoggles_detail {
    // The tile icon uses a quicker spring, and folding the durations card uses a slightly slower
    // one.
    Animation tileSpring() { return Animation::spring(0.25, 0.85); }
    Animation cardSpring() { return Animation::spring(0.3, 0.85); }

    // A 24-pt circle: the current choice is a white symbol on orange, and the others use the given
    // foreground on a faint fill.
    View durationCircle(const std::string& symbol, bool current, Color idleForeground)
    {
        return SystemImage(symbol)
            .font(Font::system(11, FontWeight::medium))
            .foregroundStyle(current ? Color::white() : idleForeground)
            .frame(24, 24)
            .background(Circle().fill(current ? Color::orange() : Color::primary().opacity(0.08)));
    }
}

using namespace quicktoggles_detail;

// Converts the date to local wall-clock time, then prints it. For example, 14:05 becomes "14:05"
// in the 24-hour form and "2:05 PM" otherwise. Hours 0 and 12 both give 0 modulo 12 and print as
// 12, so midnight is "12:00 AM" and noon is "12:00 PM". The 16-byte buffer holds the longest form,
// such as "12:59 PM".
std::string QuickTogglesModule::shortTime(base::Date date, bool uses24HourTime)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm parts {};
    // localtime_r fills the caller's `parts`, so no shared static result is involved.
    localtime_r(&t, &parts);
    char text[16];
    if (uses24HourTime)
        std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
    else
        std::snprintf(
            text, sizeof text, "%d:%02d %s", parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12, parts.tm_min,
            parts.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::string QuickTogglesModule::awakeSubtitle(const KeepAwake& keepAwake, bool uses24HourTime)
{
    // Three cases: off, a timed period that shows its end time, and an open-ended period.
    if (!keepAwake.isActive.get())
        return L("Kapalı");
    // Only a timed period has an end date, so a period started without minutes falls through to
    // "Süresiz".
    if (const auto& end = keepAwake.endsAt.get())
        return base::format(L("%@'e kadar"), {shortTime(*end, uses24HourTime)});
    return L("Süresiz");
}

View QuickTile::body(Context&) const
{
    const bool hovered = hovering.get();
    const bool iconHovered = hoveringIcon.get();
    auto tileHover = hovering;
    auto iconHover = hoveringIcon;
    // A set tint colours the icon circle and ignores hover. The untinted circle darkens from 0.09
    // to 0.16 opacity on hover.
    const Color iconFill = tint ? *tint : Color::primary().opacity(iconHovered ? 0.16 : 0.09);

    Children bodyRow {
        VStack(
            {.alignment = HAlign::leading, .spacing = 0},
            {
                // A half-width tile: a long word in one language shrinks a
                // little rather than lose its end.
                Text(title).font(Font::system(12, FontWeight::medium)).lineLimit(1).minimumScaleFactor(0.85),
                Text(subtitle)
                    .font(Font::system(11))
                    .foregroundStyle(Color::secondary())
                    .lineLimit(1)
                    .minimumScaleFactor(0.85)
                    .contentTransition(ContentTransition::opacity)
                    .id("subtitle"),
            })
            // The texts take the tile up to the accessory, not a share of it.
            .layoutPriority(1),
        Spacer(0),
    };
    // The accessory symbol is optional, and a change of symbol cross-fades through symbolReplace.
    if (accessory)
        bodyRow.push_back(SystemImage(*accessory)
                              .font(Font::system(10, FontWeight::semibold))
                              .foregroundStyle(Color::secondary())
                              .contentTransition(ContentTransition::symbolReplace)
                              .id("accessory"));

    const Shape shape = RoundedRectangle(14);
    // The icon and the rest of the tile are separate buttons, so each can run its own action. The
    // outer hover covers the whole tile, and the icon has a hover of its own.
    return HStack(
               {.spacing = 8},
               {
                   Button(
                       SystemImage(symbol)
                           .font(Font::system(12, FontWeight::semibold))
                           .foregroundStyle(tint ? Color::white() : Color::primary())
                           .contentTransition(ContentTransition::symbolReplace)
                           .frame(28, 28)
                           .background(Circle().fill(iconFill))
                           .scaleEffect(iconHovered ? 1.06 : 1),
                       onIcon)
                       .buttonStyle(ButtonStyle::plain)
                       .onHover([iconHover](bool inside) {
                           // Icon hover scales the icon up to 1.06 and darkens an untinted circle,
                           // over a short ease-out.
                           withAnimation(Animation::easeOut(0.12), [&] { iconHover.set(inside); });
                       })
                       .id("icon"),
                   Button(HStack({.spacing = 4}, std::move(bodyRow)).contentShape(Rectangle()), onBody)
                       .buttonStyle(ButtonStyle::plain)
                       .id("body"),
               })
        .padding(8)
        .frame(Frame {.maxWidth = infinity})
        .background(Color::primary().opacity(hovered ? 0.085 : 0.055), shape)
        .overlay(View(ShapeView(shape).strokeBorder(Color::primary().opacity(0.06), 1)).allowsHitTesting(false))
        .onHover([tileHover](bool inside) { withAnimation(Animation::easeOut(0.12), [&] { tileHover.set(inside); }); });
}

View QuickTogglesModule::body(Context& cx) const
{
    auto& devices = cx.env<DeviceStore>();
    auto& keepAwake = cx.env<KeepAwake>();
    const auto* locale = cx.envIf<platform::Locale>();
    // Without a Locale in the environment, times use the 24-hour form.
    const bool uses24Hour = !locale || locale->uses24HourTime();
    const bool micMuted = devices.microphoneMuted.get();
    const bool active = keepAwake.isActive.get();
    const bool showing = showDurations.get();
    auto* store = &devices;
    auto* awake = &keepAwake;
    auto folded = showDurations;

    // Reads the mute state from the store at tap time, not the `micMuted` captured at build. Both
    // halves of the microphone tile run this same toggle.
    auto toggleMic = [store] { store->setMicrophoneMuted(!store->microphoneMuted.peek()); };
    QuickTile mic;
    mic.symbol = micMuted ? "mic.slash.fill" : "mic.fill";
    mic.title = L("Mikrofon");
    mic.subtitle = micMuted ? L("Kapalı") : L("Açık");
    // The red tint appears only while muted, which also turns the icon white.
    mic.tint = micMuted ? std::optional<Color>(Color::red()) : std::nullopt;
    mic.onIcon = toggleMic;
    mic.onBody = toggleMic;

    QuickTile awakeTile;
    awakeTile.symbol = active ? "cup.and.heat.waves.fill" : "cup.and.saucer.fill";
    awakeTile.title = L("Uyanık Tut");
    awakeTile.subtitle = awakeSubtitle(keepAwake, uses24Hour);
    awakeTile.tint = active ? std::optional<Color>(Color::orange()) : std::nullopt;
    // The chevron points up while the durations list is open.
    awakeTile.accessory = showing ? "chevron.up" : "chevron.down";
    // Checks isActive at tap time: it stops an active period, or else starts one with no end.
    awakeTile.onIcon = [awake] {
        withAnimation(tileSpring(), [&] {
            if (awake->isActive.peek())
                awake->stop();
            else
                awake->start(std::nullopt);
        });
    };
    // The body only folds and unfolds the list, and leaves keep-awake as it is.
    awakeTile.onBody = [folded] { withAnimation(cardSpring(), [&] { folded.set(!folded.get()); }); };

    Children column {HStack({.spacing = 8}, {View(std::move(mic)).id("mic"), View(std::move(awakeTile)).id("awake")})};
    if (showing) {
        Children rows;
        const auto current = keepAwake.minutes.get();
        for (const auto& duration : KeepAwake::durations()) {
            // A row counts as current only while active and when its minutes equal the stored
            // ones. The open-ended row matches a stored nullopt, so starting from the icon checks
            // "Süresiz". Because stop also clears the minutes to nullopt, the active test keeps
            // that row unchecked while off.
            const bool isCurrent = active && duration.minutes == current;
            Children content {
                durationCircle(duration.minutes ? "timer" : "infinity", isCurrent, Color::secondary()),
                Text(duration.title).font(Font::system(12, isCurrent ? FontWeight::semibold : FontWeight::regular)),
                Spacer(),
            };
            if (isCurrent)
                content.push_back(SystemImage("checkmark")
                                      .font(Font::system(11, FontWeight::bold))
                                      .foregroundStyle(Color::orange())
                                      .id("checkmark"));
            // A choice starts its period, which replaces any running one, and folds the list
            // within the same animation. Rows are identified by their titles.
            rows.push_back(View(HoverRow(
                                    [awake, folded, minutes = duration.minutes] {
                                        withAnimation(cardSpring(), [&] {
                                            awake->start(minutes);
                                            folded.set(false);
                                        });
                                    },
                                    std::move(content)))
                               .id(duration.title));
        }
        // While active, a divider and a row that stops KeepAwake follow the durations. That row
        // also folds the list.
        if (active) {
            rows.push_back(Divider().padding(EdgeInsets {4, 0, 4, 0}));
            rows.push_back(View(HoverRow(
                                    [awake, folded] {
                                        withAnimation(cardSpring(), [&] {
                                            awake->stop();
                                            folded.set(false);
                                        });
                                    },
                                    {
                                        durationCircle("moon.zzz.fill", false, Color::secondary()),
                                        Text(L("Uykuya izin ver")).font(Font::system(12)),
                                        Spacer(),
                                    }))
                               .id("allowSleep"));
        }
        // The card scales, slides down from the top and fades in, and on the way out it only
        // fades.
        column.push_back(View(Module({VStack({.spacing = 2}, std::move(rows))}))
                             .transition(Transition::asymmetric(
                                 Transition::scaled(0.97, UnitPoint::top())
                                     .combined(Transition::move(Edges::top))
                                     .combined(Transition::opacity()),
                                 Transition::opacity()))
                             .id("durations"));
    }
    // A panel about to open always starts with the list folded, set without animation so nothing
    // moves as it appears.
    return VStack({.spacing = 8}, std::move(column)).onReceive(irvoPanelWillOpen, [folded](const base::Notification&) {
        withoutAnimation([&] { folded.set(false); });
    });
}

} // namespace irvo
