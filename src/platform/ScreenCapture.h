#pragma once

#include "base/Error.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace irvo::platform {

// One window the capture service may capture. The frame is in points, global,
// top-left origin.
struct ShareableWindow {
    uint32_t windowID = 0;
    int32_t ownerPID = 0;
    Rect frame;
    bool isOnScreen = false;

    bool operator==(const ShareableWindow&) const = default;
};

struct ShareableContent {
    std::vector<uint32_t> displays;
    std::vector<ShareableWindow> windows;
};

// How one screenshot is taken: its size in whole pixels, without the cursor
// and, for a single window, without its shadow.
struct CaptureConfiguration {
    int width = 2;
    int height = 2;
    bool showsCursor = false;
    bool ignoreShadowsSingleWindow = true;
};

// A captured picture: premultiplied ARGB pixels, row by row.
struct CapturedImage {
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::vector<uint32_t> pixels;

    size_t byteCount() const { return pixels.size() * sizeof(uint32_t); }
};

// The screen-capture framework: what may be captured, single-window
// screenshots (a content filter of one window, independent of the desktop)
// and screenshots of a display.
// Callable from any thread; completions run on a thread of the service's
// choosing, exactly once. Both fail without the Screen Recording permission.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual void shareableContent(
        bool excludingDesktopWindows, bool onScreenWindowsOnly,
        std::function<void(base::Result<ShareableContent>)> completion)
        = 0;
    virtual void captureWindow(
        uint32_t windowID, CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const CapturedImage>>)> completion)
        = 0;
    // A screenshot of part of a display without some windows: `sourceRect`
    // in points from the display's top left, scaled to the configuration's
    // pixel size.
    virtual void captureDisplay(
        uint32_t displayID, std::vector<uint32_t> excludingWindows, Rect sourceRect, CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const CapturedImage>>)> completion)
        = 0;
};

} // namespace irvo::platform
