/*
 * Builds the compact two-wing row beside the notch for a live call, timer or transfer. body
 * switches on the live item's kind and hands off to one builder per kind. Each builder reads the
 * island's current state and lays it out in Wings. Durations come from a shared helper that
 * redraws each second: a call counts up from its start and a timer counts down to its end. Media
 * gets empty wings.
 */
#include "island-views/CompactRow.h"

#include "audio/DeviceStore.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island-views/MicBars.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

namespace compact_row_detail {
    // A duration text that redraws every second from now.
    ui::View ticking(std::function<double(base::Date)> seconds)
    {
        // Each tick's date is mapped to seconds by the given function and then formatted by clock,
        // on one line.
        return ui::TimelineView(ui::TimelineSchedule::periodic(1), [seconds](const ui::TimelineContext& t) {
            return ui::Text(clock(seconds(t.date))).lineLimit(1).fixedSize();
        });
    }

    ui::View callRow(const NotchIsland& island)
    {
        auto call = island.call.get();
        ui::Children left {ui::SystemImage("phone.fill").font(ui::Font::system(12, ui::FontWeight::semibold))};
        // Without a call only the phone symbol shows, with no duration.
        if (call)
            left.push_back(ticking([start = call->start](base::Date now) { return base::toSeconds(now - start); }));
        bool muted = island.devices && island.devices->microphoneMuted.get();
        // When muted, a red slashed mic replaces the level bars. The bars are built only in the
        // unmuted branch, so their muted flag is always false.
        ui::View right = muted ? ui::View(ui::SystemImage("mic.slash.fill")
                                              .font(ui::Font::system(13, ui::FontWeight::semibold))
                                              .foregroundColor(ui::Color::red()))
                               : ui::View(MicBars(island.inputMeter, false, 16));
        return Wings(
            island.notch(),
            ui::HStack({.alignment = ui::VAlign::center, .spacing = 5}, std::move(left))
                .font(ui::Font::system(13, ui::FontWeight::semibold))
                .monospacedDigit()
                .foregroundColor(IslandColor::green()),
            std::move(right));
    }

    ui::View timerRow(const NotchIsland& island)
    {
        // Without a countdown the symbol is the plain timer and the right wing stays an empty
        // view.
        auto countdown = island.countdown();
        ui::View left = ui::SystemImage(countdown && countdown->isAlarm ? "alarm.fill" : "timer")
                            .font(ui::Font::system(14, ui::FontWeight::semibold))
                            .foregroundColor(IslandColor::orange());
        ui::View right;
        // Counts end minus now, so past the end the value is negative and clock shows 0:00.
        if (countdown)
            right = ticking([end = countdown->end](base::Date now) { return base::toSeconds(end - now); })
                        .font(ui::Font::system(13, ui::FontWeight::semibold))
                        .monospacedDigit()
                        .foregroundColor(IslandColor::orange());
        return Wings(island.notch(), std::move(left), std::move(right));
    }

    ui::View transferRow(const NotchIsland& island)
    {
        auto transfer = island.transfer.get();
        // An unknown fraction shows an empty ring here, not the turning arc.
        double fraction = transfer && transfer->fraction ? *transfer->fraction : 0;
        // The ring always gets a fraction here, so it never takes its spinning branch in the
        // compact row.
        return Wings(
            island.notch(), TransferIcon(transfer && transfer->airdrop, 20, &island.platform().workspace),
            ui::View(Ring(fraction, IslandColor::blue(), 3)).frame(17, 17));
    }
}

ui::View CompactRow::body(ui::Context&) const
{
    using K = NotchIsland::Live::Kind;
    // The live item was copied at construction and only picks the row. Each row reads the island's
    // current call, countdown or transfer, which may be empty.
    switch (live.kind) {
    case K::call:
        return compact_row_detail::callRow(*island);
    case K::timer:
        return compact_row_detail::timerRow(*island);
    case K::transfer:
        return compact_row_detail::transferRow(*island);
    case K::media:
        break;
    }
    // Media, and any kind value not listed, gets empty wings of the notch's height.
    return Wings(island->notch(), ui::EmptyView(), ui::EmptyView());
}

} // namespace irvo
