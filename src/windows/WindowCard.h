#pragma once

#include "ui/State.h"
#include "ui/View.h"
#include "windows/WindowInfo.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace irvo {

// The card of one window, shared by the window switcher and the Dock
// previews: a live picture of the window (or its last thumbnail, or its app's
// icon), its title, a selection highlight and, under the pointer, buttons to
// minimize and close it. Reads the platform and the `WindowCatalog` from the
// environment.
struct WindowCard : ui::Component {
    // What a parent gives a card.
    struct Options {
        WindowInfo window;
        std::optional<WindowImage> thumbnail;
        bool isSelected = false;
        ui::Size size {200, 170};
        bool isLive = true;
        std::function<void()> onClose;
        std::function<void()> onMinimize;
    };
    // The card of `window` among `thumbnails`, whose buttons call the handlers
    // as they are when pressed (they live in the caller's model).
    using Handler = std::function<void(const WindowInfo&)>;
    static Options options(
        const WindowInfo& window, const std::map<uint32_t, WindowImage>& thumbnails, const Handler& onClose,
        const Handler& onMinimize)
    {
        auto thumb = thumbnails.find(window.id);
        return Options {
            .window = window,
            .thumbnail = thumb == thumbnails.end() ? std::nullopt : std::optional<WindowImage>(thumb->second),
            .onClose = [&onClose, window] {
                if (onClose)
                    onClose(window);
            },
            .onMinimize = window.isMinimized ? std::function<void()>() : [&onMinimize, window] {
                if (onMinimize)
                    onMinimize(window);
            },
        };
    }
    explicit WindowCard(Options options)
        : window(std::move(options.window))
        , thumbnail(std::move(options.thumbnail))
        , isSelected(options.isSelected)
        , size(options.size)
        , isLive(options.isLive)
        , onClose(std::move(options.onClose))
        , onMinimize(std::move(options.onMinimize))
    {
    }

    WindowInfo window;
    std::optional<WindowImage> thumbnail;
    bool isSelected = false;
    ui::Size size {200, 170};
    bool isLive = true;
    std::function<void()> onClose;
    std::function<void()> onMinimize;
    ui::State<bool> hovering {false};
    ui::State<std::optional<double>> aspect {std::nullopt};

    // Cards showing the same are equal, so that a parent's rebuild leaves
    // them be. The handlers are not compared: both parents make them from the
    // window, acting on their model's handlers when pressed.
    bool operator==(const WindowCard& other) const
    {
        return window == other.window && thumbnail == other.thumbnail && isSelected == other.isSelected
            && size == other.size && isLive == other.isLive && bool(onClose) == bool(other.onClose)
            && bool(onMinimize) == bool(other.onMinimize);
    }
    ui::View body(ui::Context& cx) const override;

    // The aspect ratio a live picture is fitted to: the thumbnail's, else the
    // window frame's; none without either.
    std::optional<double> pictureAspect() const;
    // What the preview row shows.
    enum class Preview { live, thumbnail, icon };
    Preview preview() const;
};

// A small round button of a card, with a tooltip. The close button turns
// white on red under the pointer.
struct CardButton : ui::Component {
    CardButton(std::string symbol, std::string help, std::function<void()> action)
        : symbol(std::move(symbol))
        , help(std::move(help))
        , action(std::move(action))
    {
    }

    std::string symbol;
    std::string help;
    std::function<void()> action;
    ui::State<bool> hovering {false};

    ui::View body(ui::Context& cx) const override;
};

// The shadow around a card's picture: the picture's rounded rectangle
// (radius 8) in black at 25 %, blurred 4 points and moved 2 down. Drawn from
// the strips the window shadows are cut in, kept by size: the cards of one
// panel share them, and the picture covers the middle, which is not drawn.
ui::View cardPictureShadow();

// A still window picture, fitted into the space offered, its corners
// rounded by `cornerRadius` points.
ui::View windowImageView(const WindowImage& image, double cornerRadius = 0);
// An app icon tile of the simulated system's kind, filling the space offered.
ui::View appIconView(const platform::AppIcon& icon);

} // namespace irvo
