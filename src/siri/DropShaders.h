#pragma once

#include "siri/DropFrame.h"
#include "ui/Shader.h"

#include <span>

namespace irvo {

// The drop's two shader functions, ours, run on the CPU when a drop is drawn:
// "siriGlassDrop", a colour effect that paints the drop's glow and highlights
// (clear wherever the drop and its glow do not reach), and "siriLens", a layer
// effect that refracts the captured screen through the drop.
namespace dropshaders {
    // The default library, with both functions registered (once).
    ui::ShaderLibrary& library();

    ui::Rgba glassDrop(platform::Point position, std::span<const ui::ShaderArgument> arguments);
    ui::Rgba
    lens(platform::Point position, const ui::LayerSampler& layer, std::span<const ui::ShaderArgument> arguments);
}

} // namespace irvo
