#pragma once

#include "platform/Geometry.h"
#include "platform/Workspace.h"
#include "ui/Color.h"
#include "ui/State.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo {

// The island's two wings beside the notch: `left` hugging the leading edge,
// `right` the trailing one, the camera housing between them left empty.
struct Wings : ui::Component {
    Wings(platform::Size notch, ui::View left, ui::View right)
        : notch(notch)
        , left(std::move(left))
        , right(std::move(right))
    {
    }
    platform::Size notch;
    ui::View left;
    ui::View right;
    ui::View body(ui::Context& cx) const override;
};

// Wings on top and a body below them, in white unless a child says otherwise.
struct PillBody : ui::Component {
    PillBody(platform::Size notch, ui::View left, ui::View right, ui::View bottom)
        : notch(notch)
        , left(std::move(left))
        , right(std::move(right))
        , bottom(std::move(bottom))
    {
    }
    platform::Size notch;
    ui::View left;
    ui::View right;
    ui::View bottom;
    ui::View body(ui::Context& cx) const override;
};

// A capsule button of the island: a symbol and/or an already translated
// title, shrinking while pressed. Callers add the tooltip.
struct PillButton : ui::Component {
    PillButton(
        std::optional<std::string> symbol, std::optional<std::string> title, ui::Color tint, ui::Color foreground,
        std::function<void()> action)
        : symbol(std::move(symbol))
        , title(std::move(title))
        , tint(tint)
        , foreground(foreground)
        , action(std::move(action))
    {
    }
    std::optional<std::string> symbol;
    std::optional<std::string> title;
    ui::Color tint;
    ui::Color foreground;
    std::function<void()> action;
    ui::View body(ui::Context& cx) const override;
};

// A bare symbol button with a tooltip, as the apps shelf uses.
struct IslandButton : ui::Component {
    IslandButton(std::string symbol, std::string help, std::function<void()> action)
        : symbol(std::move(symbol))
        , help(std::move(help))
        , action(std::move(action))
    {
    }
    std::string symbol;
    std::string help;
    std::function<void()> action;
    ui::View body(ui::Context& cx) const override;
};

// A progress ring: a faint track and an arc from the top, clockwise; without
// a fraction, a short arc that turns once every 0.9 s.
struct Ring : ui::Component {
    Ring(std::optional<double> fraction, ui::Color color, double lineWidth)
        : fraction(fraction)
        , color(color)
        , lineWidth(lineWidth)
    {
    }
    std::optional<double> fraction;
    ui::Color color;
    double lineWidth;
    ui::State<bool> spin {false};

    static constexpr double spinningArc = 0.28;
    static constexpr double minimumArc = 0.001;
    // Where the arc ends, as a fraction of the circle: never past a full
    // circle, never less than a sliver; the turning arc's length without one.
    static double arcEnd(std::optional<double> fraction);

    ui::View body(ui::Context& cx) const override;
};

// The icon of a file transfer: the AirDrop icon, or a blue download arrow.
struct TransferIcon : ui::Component {
    TransferIcon(bool airdrop, double size, platform::Workspace* workspace)
        : airdrop(airdrop)
        , size(size)
        , workspace(workspace)
    {
    }
    bool airdrop;
    double size;
    platform::Workspace* workspace; // where the AirDrop icon comes from
    ui::View body(ui::Context& cx) const override;
};

// Application icons the island shows.
struct IslandIcon {
    static constexpr const char* airDropPath
        = "/System/Library/CoreServices/Finder.app/Contents/Applications/AirDrop.app";
    static platform::AppIcon airDrop(platform::Workspace& workspace);
    // The icon of the installed app with this bundle identifier; none when
    // no such app is installed.
    static std::optional<platform::AppIcon> app(platform::Workspace& workspace, const std::string& bundleID);
    // An icon as a view that fills its frame.
    static ui::View view(const platform::AppIcon& icon);
};

} // namespace irvo
