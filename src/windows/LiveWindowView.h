#pragma once

#include "ui/LayerView.h"
#include "ui/View.h"
#include "windows/WindowInfo.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class WindowCatalog;
class WindowStream;

// A continuously refreshed picture of another app's window. It shows the
// placeholder (as a rule the cached thumbnail) until the first frame, fitted
// into its bounds with the aspect kept. It captures only while in a window:
// leaving it, another window number or `stop()` ends the capture. Main thread.
class LiveWindowLayerView : public ui::LayerView {
public:
    LiveWindowLayerView(platform::Platform& platform, WindowCatalog& catalog, ui::Size size);
    ~LiveWindowLayerView() override;

    void configure(uint32_t windowID, std::optional<WindowImage> placeholder, double maxDimension, int framesPerSecond);
    void start();
    void stop();
    void viewDidMoveToWindow() override;
    // The backing scale of the window the view is in; 2 until one is known.
    void setBackingScaleFactor(std::optional<double> scale) { m_backingScale = scale; }

    uint32_t windowID() const { return m_windowID; }
    double maxDimension() const { return m_maxDimension; }
    int framesPerSecond() const { return m_framesPerSecond; }
    bool hasFrame() const { return m_hasFrame; }
    // What the layer shows: the latest frame or the placeholder.
    const std::optional<WindowImage>& contents() const { return m_contents; }
    const std::shared_ptr<WindowStream>& stream() const { return m_stream; }

private:
    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    uint32_t m_windowID = 0;
    double m_maxDimension = 220;
    int m_framesPerSecond = 15;
    std::shared_ptr<WindowStream> m_stream;
    bool m_hasFrame = false;
    std::optional<WindowImage> m_contents;
    std::optional<double> m_backingScale;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The declarative wrapper: hosts a `LiveWindowLayerView` of `size` and applies
// its values to it at every build; going away stops it.
struct LiveWindowView {
    uint32_t windowID = 0;
    std::optional<WindowImage> placeholder;
    double maxDimension = 220;
    int framesPerSecond = 15;

    ui::View view(platform::Platform& platform, WindowCatalog& catalog, ui::Size size) const;
};

} // namespace irvo
