#pragma once

#include "base/Clock.h"
#include "ui/State.h"
#include "ui/View.h"

#include <functional>
#include <optional>

namespace irvo {

// The hand-written hello of a first run: the greeting traced in white over
// the dark hello backdrop. It waits a moment, draws the stroke, holds it,
// then calls `onFinish`, always, even when its waits are cut short (the
// window closed meanwhile). Main thread only.
struct HelloView : ui::Component {
    explicit HelloView(std::function<void()> onFinish)
        : onFinish(std::move(onFinish))
    {
    }
    std::function<void()> onFinish;
    // When the stroke started, on the main loop's clock; none before.
    ui::State<std::optional<base::Date>> strokeStart;
    ui::View body(ui::Context& cx) const override;

    static constexpr double pause = 0.45;
    static constexpr double strokeDuration = 2.8;
    static constexpr double hold = 0.9;
    // How long the host's cross-fade to the first page takes.
    static constexpr double fade = 0.7;
    static constexpr double lineWidth = 8.5;
    static constexpr double width = 380;
    static constexpr double height = 190;

    // How much of the stroke shows `elapsed` seconds after it started: the
    // timing curve through (0.45, 0.05) and (0.35, 1.0) over the stroke's 2.8 s.
    static double drawnFraction(double elapsed);
};

} // namespace irvo
