#pragma once

#include "siri/DropField.h"
#include "siri/DropFrame.h"
#include "ui/Canvas.h"
#include "ui/LayerView.h"
#include "ui/View.h"

#include <optional>
#include <vector>

namespace irvo {

// The shadow under a free-floating drop: a flat ellipse of radial shade below
// it, as strong as `strength` (the backdrop) and the drop's presence.
struct OrbShadow : ui::Component {
    DropFrame frame;
    double strength = 0;
    ui::View body(ui::Context& cx) const override;
};

// The captured screen behind the drop, refracted by "siriLens" and cut to
// the drop's outline. `rect` is the image's place in view points, `scale` its
// pixels per point.
struct LensGlass : ui::Component {
    ui::Bitmap image;
    platform::Rect rect;
    double scale = 2;
    DropFrame frame;
    std::vector<platform::Point> points;
    platform::Size size;
    ui::View body(ui::Context& cx) const override;
    // The five arguments "siriLens" gets after the layer and position.
    ui::Shader lensShader() const;
};

// The system's glass, hosted as a native view that is cut to a path without
// animation lag: one clear glass layer filling the view, masked by the outline.
class MaskedGlassView : public ui::LayerView {
public:
    explicit MaskedGlassView(platform::Size size);
    // Re-fits the glass to the view's bounds.
    void layout();
    void setOutline(std::optional<ui::Path> outline);
    const std::optional<ui::Path>& outline() const { return m_outline; }

private:
    size_t m_glass;
    std::optional<ui::Path> m_outline;
};

// Hosts a MaskedGlassView and gives it `path` on every update.
ui::View WindowGlass(ui::Path path, platform::Size size);

// The plain glass of the drop where no lens image exists: the system glass
// cut to the outline on macOS 26 and later, else the outline filled with the
// ultra-thin material.
ui::View DropGlass(std::vector<platform::Point> points, platform::Size size, int64_t osMajorVersion);

} // namespace irvo
