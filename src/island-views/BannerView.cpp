/*
 * Lays out the island's banners. BannerView::content visits the banner's variant and hands each
 * kind to a layout helper. Charging, copied, keep-awake and received banners use Wings around the
 * notch, an alarm uses PillBody with its own button, and headphones switch between AirPodsCompact
 * and AirPodsPill as hovering changes. body puts the content in a full-size tappable area that
 * calls the island's tapBanner. The headphone views, BatteryBar, islandPercent and batteryColor
 * are shared by these layouts.
 */
#include "island-views/BannerView.h"

#include "app/Localization.h"
#include "base/Text.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island-views/IslandView.h"
#include "island/IslandFit.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

namespace banner_view_detail {
    ui::Font semibold(double size) { return ui::Font::system(size, ui::FontWeight::semibold); }

    // A row of views centred on each other.
    ui::View row(double spacing, ui::Children children)
    {
        return ui::HStack({.alignment = ui::VAlign::center, .spacing = spacing}, std::move(children));
    }

    // The bolt and label go on the left wing, and the percent and BatteryBar go on the right. The
    // semibold 13 font is set once, on the outer view, for both wings.
    ui::View charging(const NotchIsland& island, const island::Banner::Charging& c)
    {
        return ui::View(Wings(
                            island.notch(),
                            row(5,
                                {
                                    ui::SystemImage("bolt.fill").foregroundColor(IslandColor::green()),
                                    ui::Text(L("Şarj oluyor")),
                                }),
                            row(6,
                                {
                                    ui::Text(islandPercent(c.percent))
                                        .foregroundColor(IslandColor::green())
                                        .monospacedDigit(),
                                    BatteryBar(c.percent),
                                })))
            .font(semibold(13));
    }

    // The copied text itself appears only in the tooltip. The label is held to one line at its
    // natural width, so it is never truncated.
    ui::View copied(const NotchIsland& island, const island::Banner::Copied& c)
    {
        return Wings(
            island.notch(), ui::Text(L("Kopyalandı")).font(semibold(13)).lineLimit(1).fixedSize().help(c.text),
            ui::SystemImage("doc.on.doc.fill")
                .font(ui::Font::system(14))
                .foregroundColor(IslandColor::blue())
                .symbolEffect("bounce"));
    }

    ui::View keepAwake(const NotchIsland& island, const island::Banner::KeepAwake& k)
    {
        // One tint colours the cup symbol and the detail text: orange while active, secondary
        // otherwise. The symbol changes with the same flag.
        const ui::Color tint = k.active ? IslandColor::orange() : IslandColor::secondary();
        auto title = row(5,
                         {
                             ui::SystemImage(k.active ? "cup.and.heat.waves.fill" : "cup.and.saucer.fill")
                                 .foregroundColor(tint)
                                 .symbolEffect("bounce"),
                             ui::Text(L("Uyanık tut")).lineLimit(1).fixedSize(),
                         })
                         .font(semibold(13));
        // A detail too long for a wing goes below the notch, where the island
        // has grown to hold it (island/IslandFit).
        if (island::fit::keepAwakeDetailBelow(k, island.notch()))
            return PillBody(
                island.notch(), std::move(title), ui::EmptyView(),
                ui::Text(k.detail)
                    .font(semibold(13))
                    .foregroundColor(tint)
                    .lineLimit(island::fit::bodyLines)
                    .multilineTextAlignment(ui::TextAlignment::center));
        // A detail that fits goes on the right wing as a single unclipped line.
        return Wings(
            island.notch(), std::move(title),
            ui::Text(k.detail).font(semibold(13)).foregroundColor(tint).lineLimit(1).fixedSize());
    }

    // AirDrop and download arrivals differ only in their icon and title. The file name is cut in
    // the middle, so both its start and its end stay visible.
    ui::View received(const NotchIsland& island, const island::Banner::Received& r)
    {
        return Wings(
            island.notch(),
            row(6,
                {
                    TransferIcon(r.airdrop, 18, &island.platform().workspace),
                    ui::Text(r.airdrop ? L("Alındı") : L("İndirildi")).font(semibold(13)),
                }),
            ui::Text(r.name)
                .font(ui::Font::system(12))
                .foregroundColor(IslandColor::secondary())
                .lineLimit(1)
                .truncationMode(ui::TruncationMode::middle));
    }

    ui::View alarm(NotchIsland& island, const island::Banner::Alarm& a)
    {
        // The time the banner was built at; it does not tick.
        auto& platform = island.platform();
        const auto time = QuickTogglesModule::shortTime(platform.clock.now(), platform.locale.uses24HourTime());
        // The button captures the island pointer, so dismissing goes through the island rather
        // than through this banner value.
        NotchIsland* owner = &island;
        return PillBody(
            island.notch(),
            ui::SystemImage("alarm.fill")
                .font(semibold(15))
                .foregroundColor(IslandColor::orange())
                .symbolEffect("bounce.repeating"),
            ui::Text(time).font(semibold(14)).monospacedDigit().foregroundColor(IslandColor::orange()),
            ui::HStack(
                {.alignment = ui::VAlign::center},
                {
                    // The text comes first; the island widens for it, and past
                    // its widest the text takes a second line.
                    ui::Text(a.text)
                        .font(semibold(13))
                        .lineLimit(island::fit::alarmTextLines(a, island.notch()))
                        .layoutPriority(1),
                    ui::Spacer(),
                    PillButton(
                        std::nullopt, a.ringing ? L("Durdur") : L("Tamam"), IslandColor::orange(), ui::Color::black(),
                        [owner] { owner->dismissBanner(); }),
                }));
    }
}

std::string islandPercent(int percent) { return base::format(L("%%%d"), {base::arg(percent)}); }

ui::Color batteryColor(int percent) { return percent > 20 ? IslandColor::green() : ui::Color::red(); }

ui::View BannerView::content() const
{
    namespace d = banner_view_detail;
    // std::visit with if constexpr picks one layout per variant alternative at compile time. The
    // final else takes the remaining alternative and passes it to the alarm layout.
    return std::visit(
        [this](const auto& kind) -> ui::View {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, island::Banner::Airpods>) {
                // Each form enters and leaves on its own as the pointer comes and goes.
                if (island->hovering())
                    return ui::View(AirPodsPill(island->notch(), kind.name, kind.symbol, kind.levels))
                        .transition(islandTall())
                        .id("pill");
                // The two forms carry different ids, so a hover change replaces one view with the
                // other instead of morphing it. This is what lets islandTall and islandWide run as
                // transitions.
                return ui::View(AirPodsCompact(island->notch(), kind.symbol, kind.levels))
                    .transition(islandWide())
                    .id("wings");
            } else if constexpr (std::is_same_v<T, island::Banner::Charging>) {
                return d::charging(*island, kind);
            } else if constexpr (std::is_same_v<T, island::Banner::Copied>) {
                return d::copied(*island, kind);
            } else if constexpr (std::is_same_v<T, island::Banner::KeepAwake>) {
                return d::keepAwake(*island, kind);
            } else if constexpr (std::is_same_v<T, island::Banner::Received>) {
                return d::received(*island, kind);
            } else {
                return d::alarm(*island, kind);
            }
        },
        banner.kind);
}

ui::View BannerView::body(ui::Context&) const
{
    NotchIsland* owner = island;
    // contentShape makes the whole frame hit-testable, including the transparent gap over the
    // notch, so a tap there still reaches tapBanner.
    return ui::ZStack({content()})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .contentShape(ui::Rectangle())
        .onTapGesture([owner] { owner->tapBanner(); });
}

// ---- Headphones -----------------------------------------------------------------------

std::optional<int> AirPodsCompact::average(const HeadphoneLevels& levels)
{
    // The case is told apart by comparing against the same localized label. The level labels
    // therefore have to come from the same translation for the case to be excluded.
    const std::string caseLabel = L("Kutu");
    // The sum is divided as integers, so the result is truncated: buds at 95 and 90 give 92.
    long long sum = 0;
    int count = 0;
    for (const auto& level : levels)
        if (level.label != caseLabel) {
            sum += level.percent;
            ++count;
        }
    // With no levels, or only the case, there is no average. The compact ring then gets no
    // fraction and is drawn green.
    if (count == 0)
        return std::nullopt;
    return int(sum / count);
}

ui::View AirPodsCompact::body(ui::Context&) const
{
    const auto avg = average(levels);
    // The average is turned into a 0–1 fraction for the ring, and it picks the colour: 20 is red
    // and 21 is green.
    const std::optional<double> fraction = avg ? std::optional<double>(*avg / 100.0) : std::nullopt;
    const ui::Color color = avg ? batteryColor(*avg) : IslandColor::green();
    return Wings(
        notch, ui::SystemImage(symbol).font(ui::Font::system(17)).foregroundColor(ui::Color::white()),
        ui::View(Ring(fraction, color, 3)).frame(18, 18).help(avg ? islandPercent(*avg) : std::string()));
}

ui::View AirPodsPill::body(ui::Context&) const
{
    namespace d = banner_view_detail;
    // appeared starts false, so the first build draws every ring empty. onAppear then sets it, and
    // the rings animate to their levels with the delayed ease-out keyed on this flag.
    const bool shown = appeared.get();
    ui::Children items;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& level = levels[i];
        ui::Children parts {
            ui::View(Ring(shown ? level.percent / 100.0 : 0.0, batteryColor(level.percent), 2.5)).frame(15, 15),
            ui::Text(islandPercent(level.percent)).font(d::semibold(12)).monospacedDigit(),
        };
        if (!level.label.empty())
            parts.push_back(ui::Text(level.label).font(ui::Font::system(11)).foregroundColor(IslandColor::secondary()));
        // Each row's id is its index, so rows are matched by position across rebuilds.
        items.push_back(d::row(5, std::move(parts)).id(int(i)));
    }
    // With no levels, a single ring with no fraction is shown so the right side is not blank.
    if (levels.empty())
        items.push_back(ui::View(Ring(std::nullopt, IslandColor::green(), 3)).frame(15, 15));

    // onAppear holds its own copy of the state handle, because this component value cannot be
    // changed from the closure.
    auto appear = appeared;
    ui::View rings = d::row(16, std::move(items)).animation(ui::Animation::easeOut(0.7).delay(0.1), shown);
    ui::View nameText = ui::Text(name).font(island::fit::pillNameFont()).lineLimit(1);
    // left starts as the symbol alone. Depending on pillNameBelow, the name either joins the
    // symbol here or stacks above the rings.
    ui::View left = ui::SystemImage(symbol).font(ui::Font::system(16));
    // A name longer than a wing goes above the rings, where the pill has
    // grown to hold it (island/IslandFit).
    if (island::fit::pillNameBelow(name, symbol, notch))
        rings = ui::VStack({.spacing = island::fit::pillNameGap}, {std::move(nameText), std::move(rings)});
    else
        left = d::row(6, {std::move(left), std::move(nameText)});
    return ui::View(PillBody(
                        notch, std::move(left),
                        ui::Text(L("Bağlandı")).font(d::semibold(12)).foregroundColor(IslandColor::green()),
                        std::move(rings)))
        .onAppear([appear] { appear.set(true); });
}

// ---- Battery glyph --------------------------------------------------------------------

double BatteryBar::fillWidth(int percent) { return std::clamp(percent * maxFill / 100, minFill, maxFill); }

// fillWidth scales the percent to at most 20 points and clamps it to 2–20: 55 % gives 11, and 5 %
// gives 1, raised to 2. The fill is inset 1.5 inside a 25 by 12 outline.
ui::View BatteryBar::body(ui::Context&) const
{
    // This faint white is used for both the outline and the nub.
    const ui::Color faint = ui::Color::white(1, 0.4);
    return ui::HStack(
        {.alignment = ui::VAlign::center, .spacing = 1},
        {
            ui::ZStack(
                ui::Alignment::leading(),
                {
                    ui::RoundedRectangle(3.5).stroke(ui::Paint(faint), 1),
                    ui::RoundedRectangle(2)
                        .fill(ui::Paint(IslandColor::green()))
                        .frame({.width = fillWidth(percent)})
                        .id("fill")
                        .padding(1.5),
                })
                .frame(25, 12, ui::Alignment::leading()),
            ui::RoundedRectangle(1).fill(ui::Paint(faint)).frame(1.5, 4),
        });
}

} // namespace irvo
