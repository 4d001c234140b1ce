#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Panel;
}

namespace irvo {

// A clear, shadowless panel that never takes the mouse or the focus, on every
// Space and out of the window cycle: what the window peek and the snap
// overlay and hints draw in. Empty and at the origin until its owner places it.
std::unique_ptr<ui::Panel> makeOverlayPanel(platform::Platform& platform, int32_t level, const std::string& identifier);

} // namespace irvo
