#pragma once

#include "island/NotchIsland.h"
#include "ui/Canvas.h"
#include "ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace irvo {

// The level tap's five band levels as music bar heights 0...1: decibels with
// more boost for the higher bands, 48 dB up and 40 dB of range.
struct WaveLevels {
    static std::vector<double> music(const std::optional<std::vector<float>>& levels);
};

// A cover in a rounded square, over a faint square with a note while there is none.
struct Artwork : ui::Component {
    Artwork(ui::Bitmap image, double size, double radius)
        : image(std::move(image))
        , size(size)
        , radius(radius)
    {
    }
    ui::Bitmap image;
    double size;
    double radius;
    ui::View body(ui::Context& cx) const override;
};

// Pink bars that move with the island's level tap while the player plays.
struct LevelWave : ui::Component {
    LevelWave(NotchIsland& island, double height, bool playing)
        : island(&island)
        , height(height)
        , playing(playing)
    {
    }
    NotchIsland* island;
    double height;
    bool playing;
    bool operator==(const LevelWave&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The cover and the level wave of the shown player, floating over the
// island's content: in the wings while compact, beside the title while
// expanded, small and faded in the middle otherwise, so the island's
// springs carry them between the places.
struct MediaLayer : ui::Component {
    using Mode = NotchIsland::Mode;
    MediaLayer(NotchIsland& island, Mode mode, platform::Size size)
        : island(&island)
        , mode(std::move(mode))
        , size(size)
    {
    }
    NotchIsland* island;
    Mode mode;
    platform::Size size;

    // The player the layer shows: the mode's media activity, else the first listed one.
    static std::optional<std::string> playerID(const NotchIsland& island, const Mode& mode);
    // A tap on the cover: expanded, brings the player's app forward; compact, expands.
    static void tapArtwork(NotchIsland& island, const Mode& mode);

    bool operator==(const MediaLayer&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
