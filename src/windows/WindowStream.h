#pragma once

#include "platform/Geometry.h"
#include "windows/WindowInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class WindowCatalog;

// The capture loop of one window: looks the window up among the shareable
// windows, then takes one single-window screenshot per frame interval, counted
// from the start of each capture, and hands each picture to `onFrame` on the
// main thread. The loop is paced by the main run loop's timers, so it runs on
// virtual time in tests; the screenshots run wherever the capture service runs
// them. `lock` orders the launch after the lookup against `stop`: a stop that
// comes first makes the new loop end at once. A stopped stream stays stopped.
class WindowStream : public std::enable_shared_from_this<WindowStream> {
public:
    WindowStream(platform::Platform& platform, WindowCatalog& catalog, std::function<void(const WindowImage&)> onFrame);

    // `maxPixels` is the wanted longer side in pixels. Returns at once; the
    // loop starts when the lookup has answered, if the window is shareable.
    void start(uint32_t windowID, double maxPixels, int framesPerSecond);
    void stop();
    bool isLooping() const;
    bool isStopped() const;

    // The capture size for a window of `points`: at most `maxPixels` on the
    // longer side, at most twice the window's size, at least 2 × 2 pixels.
    static platform::Size outputSize(platform::Size points, double maxPixels);
    // Whole milliseconds between frame starts (15 per second: 66 ms).
    static int frameIntervalMilliseconds(int framesPerSecond);

private:
    struct Task {
        std::atomic<bool> cancelled {false};
    };
    void launch(uint32_t windowID, platform::Size size, int intervalMs);
    void step(std::shared_ptr<Task> task, uint32_t windowID, platform::Size size, int intervalMs);

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    std::function<void(const WindowImage&)> m_onFrame;
    mutable std::mutex m_lock; // guards m_task and m_stopped
    std::shared_ptr<Task> m_task;
    bool m_stopped = false;
};

} // namespace irvo
