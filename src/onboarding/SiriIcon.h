#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/State.h"
#include "ui/View.h"

#include <array>
#include <string>

namespace irvo::ui {
class GraphicsContext;
}

namespace irvo {

// The Siri orb: a dark rounded tile holding a glass sphere with three light
// strands. While `on` it animates at up to 30 frames a second and shows its
// colour; while off the timeline pauses, the strands rest low and the whole
// icon is grey.
struct SiriIcon : ui::Component {
    SiriIcon(bool on, double side)
        : on(on)
        , side(side)
    {
    }
    bool on;
    double side;
    bool operator==(const SiriIcon&) const = default;
    ui::View body(ui::Context& cx) const override;

    struct Strand {
        ui::Color color;
        double amplitude;
        double speed; // radians per second
        double phase; // radians
    };
    static const std::array<Strand, 3> strands;
    static constexpr int pointCount = 41;

    // How far strand `i` swings at reference time `tau`.
    static double level(int i, double tau, bool on);
    // The polyline of strand `i` in a `width` × `height` canvas.
    static std::array<ui::Point, pointCount> strandPoints(int i, double tau, bool on, double width, double height);
    // The strand canvas of an icon of `side`, drawn into a `size` box.
    static void drawStrands(ui::GraphicsContext& g, ui::Size size, double side, double tau, bool on);
};

// The card with the one Siri switch: the orb, the title, a status line and
// the switch. A flip writes `on` under a spring so what follows it animates.
struct SiriCard : ui::Component {
    SiriCard(ui::Binding<bool> on, std::string title)
        : on(std::move(on))
        , title(std::move(title))
    {
    }
    ui::Binding<bool> on;
    std::string title;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
