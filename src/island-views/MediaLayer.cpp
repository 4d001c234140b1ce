/*
 * Overlays the now-playing artwork and level wave on the island's content. The two views move
 * between three placements: hidden at the island's centre for non-media modes, small at the edges
 * in compact media, and large below the notch when expanded. playerID finds the player from the
 * mode or the island's activities. LevelWave drives an embedded WaveBarsView from the level tap,
 * with heights from WaveLevels::music.
 */
#include "island-views/MediaLayer.h"

#include "island-views/WaveBarsView.h"
#include "media/MediaPlayer.h"
#include "mixer/LevelTap.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace media_layer_detail {
    bool isMedia(const NotchIsland::Mode& mode)
    {
        using K = NotchIsland::Mode::Kind;
        // Only compact or expanded modes that carry a media activity count.
        return (mode.kind == K::compact || mode.kind == K::expanded) && mode.live && mode.live->isMedia();
    }
}

std::vector<double> WaveLevels::music(const std::optional<std::vector<float>>& levels)
{
    // Extra dB per band from the lowest band up. Bands past the fifth get 15.
    static constexpr double boosts[] = {0, 3, 7, 11, 15};
    std::vector<double> heights;
    // No levels gives no bars.
    if (!levels)
        return heights;
    for (size_t i = 0; i < levels->size(); ++i) {
        const double level = (*levels)[i];
        // Levels at or below 1e-6 count as -120 dB, so log10 never sees zero.
        const double db = level <= 0.000001 ? -120 : 20 * std::log10(level);
        const double boost = i < std::size(boosts) ? boosts[i] : 15;
        // A 48 dB window above the floor maps to 0…1 over 40 dB. Level 0.1 in band 0 is -20 dB,
        // giving 28 / 40 = 0.7. In band 2 it gives 35 / 40 = 0.875.
        heights.push_back(std::clamp((db + 48 + boost) / 40, 0.0, 1.0));
    }
    return heights;
}

ui::View Artwork::body(ui::Context&) const
{
    // The placeholder note is always drawn, so the cover fades in over it.
    ui::Children layers {
        ui::Color::white().opacity(0.12),
        ui::SystemImage("music.note")
            .font(ui::Font::system(0.45 * size))
            .foregroundColor(ui::Color::white().opacity(0.6)),
    };
    if (image)
        layers.push_back(ui::View(ui::Image(image).resizable())
                             .aspectRatio(std::nullopt, ui::ContentMode::fill)
                             .frame(size, size)
                             .transition(ui::Transition::opacity().animation(ui::Animation::easeInOut(0.3)))
                             .id("cover"));
    return ui::ZStack(ui::Alignment::center(), std::move(layers))
        .frame(size, size)
        .clipShape(ui::RoundedRectangle(radius));
}

ui::View LevelWave::body(ui::Context&) const
{
    NotchIsland* owner = island;
    const auto tap = island->levelTap.get();
    // The wave runs only while the player plays and a level tap exists.
    const bool active = playing && tap;
    const double h = height;
    return ui::Representable<WaveBarsView>(
        [h] { return std::make_shared<WaveBarsView>(h, WaveBarsView::pink()); },
        [owner, active](WaveBarsView& view) {
            // Each request for targets re-reads the current tap, so a tap that changes later is
            // picked up.
            view.targets = [owner] {
                const auto current = owner->levelTap.peek();
                return WaveLevels::music(current ? std::optional(current->levels()) : std::nullopt);
            };
            // The bars are started or flattened only when `active` changes, not on every update.
            if (view.active == active)
                return;
            view.active = active;
            if (active)
                view.start();
            else
                view.flatten();
        });
}

std::optional<std::string> MediaLayer::playerID(const NotchIsland& island, const Mode& mode)
{
    // The mode's own media activity wins. Otherwise the first media activity in the island's list
    // is used, so its artwork is ready when media mode comes.
    if (media_layer_detail::isMedia(mode))
        return mode.live->bundleID;
    for (const auto& live : island.activities())
        if (live.isMedia())
            return live.bundleID;
    return std::nullopt;
}

void MediaLayer::tapArtwork(NotchIsland& island, const Mode& mode)
{
    if (!media_layer_detail::isMedia(mode))
        return;
    auto* player = island.mediaPlayer(mode.live->bundleID);
    if (!player)
        return;
    // Expanded taps bring the player's app forward. Compact taps toggle the island's expansion for
    // the player's source.
    if (mode.kind == Mode::Kind::expanded) {
        if (auto app = player->runningApp())
            island.platform().workspace.activate(app->processIdentifier);
        return;
    }
    island.toggleExpanded(NotchIsland::Live::media(player->source().bundleID));
}

ui::View MediaLayer::body(ui::Context&) const
{
    const bool media = media_layer_detail::isMedia(mode);
    const bool expanded = media && mode.kind == Mode::Kind::expanded;
    const double h = island->notch().height;
    const double w = size.width;
    const auto id = playerID(*island, mode);
    MediaPlayer* player = id ? island->mediaPlayer(*id) : nullptr;
    const double side = expanded ? 52 : 22;
    const double radius = expanded ? 12 : 6;
    // Expanded art is 52 points at (22, h + 10) and compact media art is 22 points at (9, (h - 22)
    // / 2). Without media it sits centred, at (w - 22) / 2, which is 89 for w 200, shrunk and
    // transparent.
    const double artX = expanded ? 22 : media ? 9 : (w - 22) / 2;
    const double artY = expanded ? h + 10 : (h - 22) / 2;
    NotchIsland* owner = island;
    const Mode shown = mode;
    ui::View artwork = ui::View(Artwork(player ? player->artwork.get() : ui::Bitmap(), side, radius))
                           .scaleEffect(media ? 1 : 0.6)
                           .opacity(media ? 1 : 0)
                           .offset(artX, artY)
                           .id("artwork");
    // Only media modes react to taps on the artwork. Otherwise it lets taps pass through.
    artwork = media ? std::move(artwork).onTapGesture([owner, shown] { tapArtwork(*owner, shown); })
                    : std::move(artwork).allowsHitTesting(false);
    // The 25-point wave sits 22 from the right edge when expanded and 9 from it in compact media,
    // and is otherwise centred.
    const double waveX = expanded ? w - 22 - 25 : media ? w - 9 - 25 : w / 2 - 12.5;
    const double waveY = expanded ? h + 14 : (h - 20) / 2;
    ui::View wave = ui::View(LevelWave(*island, 20, player && player->isPlaying.get()))
                        .frame(25, 20)
                        .scaleEffect(
                            expanded    ? 1
                                : media ? 0.7
                                        : 0.4)
                        .opacity(media ? 1 : 0)
                        .offset(waveX, waveY)
                        .allowsHitTesting(false)
                        .id("wave");
    return ui::ZStack(ui::Alignment::topLeading(), {std::move(artwork), std::move(wave)})
        .frame(size.width, size.height, ui::Alignment::topLeading());
}

} // namespace irvo
