#pragma once

#include "island/NotchIsland.h"
#include "ui/State.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo {

class MediaPlayer;

// The elapsed and remaining time of the player's track around a bar that,
// where the player may be seeked, follows a drag and seeks where it ends.
// Redrawn twice a second. Main thread only.
struct Progress : ui::Component {
    Progress(MediaPlayer* player, bool seekable)
        : player(player)
        , seekable(seekable)
    {
    }
    MediaPlayer* player;
    bool seekable;
    ui::State<std::optional<double>> dragging {}; // the dragged fraction, 0...1
    ui::State<bool> hover {false};

    static constexpr double interval = 0.5;
    // Whole seconds as "m:ss": 59.9 is "0:59", 3725 is "62:05", below 0 "0:00".
    static std::string time(double seconds);
    // The fraction of the bar at `x` on a bar `width` wide.
    static double fraction(double x, double width);

    bool operator==(const Progress&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// One playback button: a symbol that changes in place, on a faint rounded
// background while hovered, shrinking while pressed.
struct ControlButton : ui::Component {
    ControlButton(std::string symbol, double size, std::function<void()> action)
        : symbol(std::move(symbol))
        , size(size)
        , action(std::move(action))
    {
    }
    std::string symbol;
    double size;
    std::function<void()> action;
    ui::State<bool> hover {false};
    ui::View body(ui::Context& cx) const override;
};

// The route picker of AirPlay, drawn as its icon; the system's own menu is
// not simulated.
struct AirPlayButton : ui::Component {
    bool operator==(const AirPlayButton&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The expanded now-playing player: title and artist, progress, previous,
// play/pause and next, and the AirPlay button.
struct PlayerView : ui::Component {
    PlayerView(NotchIsland& island, MediaPlayer& player)
        : island(&island)
        , player(&player)
    {
    }
    NotchIsland* island;
    MediaPlayer* player;

    // Browsers never; otherwise with the island's seek switch on or an
    // Accessibility slider to move.
    static bool seekable(const MediaPlayer& player, bool seekEnabled);

    bool operator==(const PlayerView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
