#pragma once

#include "siri/DropEngine.h"
#include "siri/SiriGlassAudio.h"
#include "siri/SiriGlassLevels.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <variant>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class ScreenLens;

// What drop views share, installed above them as an environment object: the
// platform, the voice-file tracks and the app's screen lens.
struct DropServices {
    platform::Platform& platform;
    FileVoice::Tracks& tracks;
    ScreenLens& lens;
};

// The glass drop as a view. It steps its own engine once per displayed frame
// from an animation timeline (paused once an idle drop has come to rest) and
// stacks a shadow under a free-floating drop, the glass (a lens over the
// captured screen, or the system glass cut to the drop's outline) and a colour
// layer drawn by "siriGlassDrop". Its state comes from `binding`, which the
// drop may move itself when the speaker has finished, or else from `fixed`.
// Hidden from accessibility. Main thread.
struct DropView : ui::Component {
    // Hanging from a notch rectangle (this view's coordinates), with `scale`
    // points per drop unit, from a line `gap` below the notch's bottom edge.
    struct Notch {
        platform::Rect rect;
        double scale = 1;
        double gap = 0;
        bool operator==(const Notch&) const = default;
    };
    // Floating alone in the middle of the view.
    struct Orb {
        bool operator==(const Orb&) const = default;
    };
    using Placement = std::variant<Notch, Orb>;

    // The result of one frame step.
    struct Output {
        DropFrame frame;
        std::vector<platform::Point> outline;
        std::optional<DropEngine::Change> request;
        bool resting = false;
    };

    Placement placement = Orb {};
    std::optional<ui::Binding<SiriGlassState>> binding;
    SiriGlassState fixed = SiriGlassState::idle;
    SiriGlassAudio audio = SiriGlassAudio::microphone;
    double stretch = 0;

    ui::State<std::shared_ptr<DropEngine>> engine;
    ui::State<bool> resting {true};

    ui::View body(ui::Context& cx) const override;

    // The orb's scale in a view of `size`: 170 × 126 drop units and 8 % room,
    // never below 0.05.
    static double orbScale(platform::Size size);
    // The state shown: the binding's, else `fixed`.
    SiriGlassState state() const { return binding ? binding->get() : fixed; }

private:
    struct Frame;
    ui::View drop(const Frame& f) const;
    Output step(const Frame& f) const;
    void commit(const Frame& f, const Output& output) const;
};

} // namespace irvo
