#pragma once

#include "island/NotchIsland.h"
#include "ui/Animation.h"
#include "ui/State.h"
#include "ui/View.h"

#include <limits>
#include <optional>

namespace irvo {

// Pushes a view sideways away: narrower, a little shorter, fading and
// blurring as `amount` goes from 0 (at rest) to 1 (away).
struct Spread {
    double amount = 0;
    ui::Transition::Effect effect() const;
};

// Lets a view sink from the top: fading, shrinking a little towards its top
// edge and blurring as `amount` goes from 0 to 1.
struct Reveal {
    double amount = 0;
    ui::Transition::Effect effect() const;
};

// How content enters and leaves the island: springing in, easing out.
ui::Transition islandWide(); // along the notch: Spread, out in 0.12 s
ui::Transition islandTall(); // downwards: Reveal, out in 0.1 s

// Where the Siri drop's answer card goes, from the notch's size.
struct SiriLayout {
    double scale = 0; // s
    double dropLength = 0; // L
    double cardOrigin = 0; // O
    double stretch = 0; // how far the drop stretches to hold the card; 0 without it
    double cardWidth = 0;
    double cardTop = 0; // the card's inset from the overlay's top
    // Room kept under the drop inside the panel, for its glow and rim.
    static constexpr double dropMargin = 36;

    // `showsCard`: Siri is answering and an answer exists. The drop stretches
    // as far as the card needs, in width (`answerWidth`, the card's own width)
    // and in height, within `room` (the panel's height), so that the card
    // keeps its texts whole.
    static SiriLayout
    of(platform::Size notch, bool showsCard, double answerHeight, double answerWidth = 0,
       double room = std::numeric_limits<double>::infinity());
};

// The island's root view, filling the island panel: the black shape hanging
// from the notch, the current mode's content in it, the bubble of a second
// activity, and the motion between modes (a spring to grow, a stiffer one to
// shrink, a short bulge when the island widens at notch height), with the
// now-playing cover and wave floating over the content; in Siri mode the
// glass drop and Siri's answer card lie over everything. Main thread only.
struct IslandView : ui::Component {
    using Live = NotchIsland::Live;
    using Mode = NotchIsland::Mode;

    explicit IslandView(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    ui::State<double> lastArea {0}; // the island's area at the last layout change
    ui::State<double> bulge {0}; // extra vertical scale of the shape
    // The activity the bubble shows; it outlives the island's secondary
    // activity until the bubble has merged back.
    ui::State<std::optional<Live>> shownSecondary {};
    ui::State<double> split {0}; // 0 merged into the island, 1 split off
    ui::State<double> answerHeight {0}; // the Siri answer card's measured height
    ui::State<double> answerWidth {0}; // and the width its texts ask for

    // A change of this starts a layout animation.
    struct LayoutKey {
        Mode mode;
        bool hovering = false;
        size_t apps = 0;
        bool operator==(const LayoutKey&) const = default;
    };

    // The outline's look in a mode.
    struct Outline {
        double flare = 0;
        double radius = 0;
        bool shadow = false;
        bool operator==(const Outline&) const = default;
    };

    static constexpr double bulgePeak = 0.14;
    static constexpr double bulgeRise = 0.16;
    static constexpr double bubbleOverlap = 30;

    static const ui::Animation& expand();
    static const ui::Animation& collapse();
    // Growing (or keeping the area) springs with `expand`, shrinking with `collapse`.
    static const ui::Animation& layoutAnimation(double lastArea, double area);
    // A layout change at this size bulges: wider by more than 5 %, at notch height.
    static bool bulges(double lastArea, platform::Size size, double notchHeight);
    static Outline outline(const Mode& mode, bool hovering, platform::Size size);
    // A tap on the island's shape.
    static void tapIsland(NotchIsland& island, const Mode& mode);
    // A tap on the bubble: its activity takes the island's place.
    static void tapBubble(NotchIsland& island, const Live& live);

    ui::View content(const Mode& mode) const;
    // In Siri mode: the drop hanging from the notch and, while Siri answers,
    // the answer card below it; nothing without the app's drop services.
    ui::View siriOverlay(ui::Context& cx, const Mode& mode) const;

    bool operator==(const IslandView&) const = default;
    ui::View body(ui::Context& cx) const override;

private:
    void layoutChanged(base::RunLoop& loop) const;
    void secondaryChanged(const std::optional<Live>& now, base::RunLoop& loop) const;
};

} // namespace irvo
