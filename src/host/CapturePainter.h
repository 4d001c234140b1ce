#pragma once

namespace irvo::sim {
class SimScreenCapture;
}
namespace irvo::ui {
class Compositor;
}

namespace irvo::host {

// While it lives, screenshots of the simulated Mac show windows as the
// compositor draws them on screen, instead of flat colours, and the desktop
// with its wallpaper. Main thread.
class CapturePainter {
public:
    CapturePainter(sim::SimScreenCapture& capture, ui::Compositor& compositor);
    ~CapturePainter();
    CapturePainter(const CapturePainter&) = delete;
    CapturePainter& operator=(const CapturePainter&) = delete;

private:
    sim::SimScreenCapture& m_capture;
};

} // namespace irvo::host
