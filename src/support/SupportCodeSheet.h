#pragma once

#include "support/SupportCodeEntry.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo {

// The horizontal swing of the code boxes after a rejected code: 8·sin(4π·amount)
// points. Each rejection animates `amount` linearly one step up in 0.4 s, so
// the boxes swing twice each way and rest where they started.
struct Shake : ui::Component {
    Shake(double amount, ui::View content)
        : amount(amount)
        , content(std::move(content))
    {
    }

    double amount = 0;
    ui::View content;
    ui::State<double> from {0}; // where the running swing started
    ui::State<std::optional<base::Duration>> started; // uptime of its start

    static constexpr double duration = 0.4;
    static double offset(double amount);

    ui::View body(ui::Context& cx) const override;
};

// The blinking caret of the active empty box: fades out and in once a second.
struct Caret : ui::Component {
    ui::State<bool> visible {true};
    bool operator==(const Caret&) const { return true; }
    ui::View body(ui::Context& cx) const override;
};

// The six boxes of the support code, with the dash after the third.
struct CodeBoxes : ui::Component {
    CodeBoxes(std::string code, bool focused, bool invalid)
        : code(std::move(code))
        , focused(focused)
        , invalid(invalid)
    {
    }

    std::string code;
    bool focused = false;
    bool invalid = false;

    // The box at `position` is active while focused; with six characters the last stays active.
    bool isActive(size_t position) const;
    ui::View box(size_t position, std::optional<char> character, bool active) const;

    bool operator==(const CodeBoxes&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The sheet that takes the six-character code from the support desk and joins
// the session with it; a rejected code empties the boxes, shakes them and
// shows why. Reads the session and the dismiss action from the environment.
struct SupportCodeSheet : ui::Component {
    ui::State<std::shared_ptr<SupportCodeEntry>> entry {std::make_shared<SupportCodeEntry>()};
    ui::State<bool> focused {false};

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
