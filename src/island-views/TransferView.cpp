/*
 * Shows the island's current transfer as a pill: its icon and file name, a percentage or an
 * indeterminate ring, and a blue progress bar. The percentage is formatted for the first preferred
 * language, with hyphens turned into underscores, or for en_US when no language is listed.
 */
#include "island-views/TransferView.h"

#include "base/Text.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

std::string TransferView::percent(double fraction, const std::string& locale)
{
    return base::formatPercent(fraction, locale);
}

ui::View TransferView::body(ui::Context&) const
{
    const auto transfer = island->transfer.get();
    // Without a transfer this view is empty.
    if (!transfer)
        return ui::EmptyView();
    auto& platform = island->platform();

    auto left = ui::HStack(
        {.alignment = ui::VAlign::center, .spacing = 6},
        {
            TransferIcon(transfer->airdrop, 18, &platform.workspace),
            ui::Text(transfer->name)
                .font(ui::Font::system(12, ui::FontWeight::semibold))
                .lineLimit(1)
                .truncationMode(ui::TruncationMode::middle),
        });

    ui::View right = ui::EmptyView();
    if (transfer->fraction) {
        auto languages = platform.locale.preferredLanguages();
        // With no preferred languages, en_US is used. A tag such as pt-BR becomes pt_BR for the
        // formatter.
        std::string locale = languages.empty() ? std::string("en_US") : languages.front();
        std::ranges::replace(locale, '-', '_');
        right = ui::Text(percent(*transfer->fraction, locale))
                    .font(ui::Font::system(13, ui::FontWeight::semibold))
                    .monospacedDigit()
                    .foregroundColor(IslandColor::blue());
    } else {
        // The ring gets no fraction, so it draws without a known amount while the size of the
        // transfer is unknown.
        right = ui::View(Ring(std::nullopt, IslandColor::blue(), 3)).frame(16, 16);
    }

    // An unknown fraction fills nothing, and values outside 0...1 are clamped, so 1.2 draws a full
    // bar.
    const double filled = std::clamp(transfer->fraction.value_or(0), 0.0, 1.0);
    // The animation is keyed on the fraction with -1 for unknown, so a change from unknown to 0
    // also animates.
    auto bar = ui::GeometryReader([filled](const ui::GeometryProxy& proxy) {
                   return ui::ZStack(
                       ui::Alignment::leading(),
                       {
                           ui::Capsule().fill(ui::Paint(ui::Color::white().opacity(0.2))),
                           ui::View(ui::Capsule().fill(ui::Paint(IslandColor::blue())))
                               .frame({.width = proxy.size.width * filled}),
                       });
               })
                   .frame({.height = barHeight})
                   .animation(ui::Animation::easeInOut(0.3), transfer->fraction.value_or(-1));

    return PillBody(island->notch(), std::move(left), std::move(right), std::move(bar));
}

} // namespace irvo
