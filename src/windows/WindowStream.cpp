/*
 * Streams repeated screenshots of one window to `onFrame` at a steady pace. `start` asks the
 * catalog for the shareable window and uses its frame to work out the pixel size and the frame
 * interval. `launch` makes a `Task` unless the stream is already stopped. Each `step` then
 * captures a screenshot, moves to the main loop, delivers the frame, and schedules the next step
 * after what remains of the interval. `m_lock` guards `m_task` and `m_stopped`, and a stop is
 * final. Since the code uses `weak_from_this`, the stream must be owned by a `shared_ptr`.
 */
#include "windows/WindowStream.h"

#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "windows/WindowCatalog.h"

#include <algorithm>

namespace irvo {

WindowStream::WindowStream(
    platform::Platform& platform, WindowCatalog& catalog, std::function<void(const WindowImage&)> onFrame)
    : m_platform(platform)
    , m_catalog(catalog)
    , m_onFrame(std::move(onFrame))
{
}

platform::Size WindowStream::outputSize(platform::Size points, double maxPixels)
{
    // The longer side is fitted into `maxPixels`, with at most 2 pixels per point, and the result
    // is truncated with each side at least 2. For example, 800×600 points with a limit of 1000
    // gives s = 1.25, so 1000×750 pixels; 100×50 points gives s = 2, so 200×100 pixels.
    const double s = std::min({maxPixels / std::max(points.width, 1.0), maxPixels / std::max(points.height, 1.0), 2.0});
    return {std::max(double(int(points.width * s)), 2.0), std::max(double(int(points.height * s)), 2.0)};
}

// A rate of zero or less counts as 1, which gives 1000 ms; 60 frames per second gives 16 ms.
int WindowStream::frameIntervalMilliseconds(int framesPerSecond) { return 1000 / std::max(framesPerSecond, 1); }

bool WindowStream::isLooping() const
{
    std::lock_guard lock(m_lock);
    return m_task && !m_task->cancelled;
}

bool WindowStream::isStopped() const
{
    std::lock_guard lock(m_lock);
    return m_stopped;
}

void WindowStream::start(uint32_t windowID, double maxPixels, int framesPerSecond)
{
    std::weak_ptr<WindowStream> weak = weak_from_this();
    m_catalog.shareableWindow(windowID, [weak, windowID, maxPixels, framesPerSecond](auto window) {
        auto self = weak.lock();
        // Not shareable: no loop, and the stream stays as it is until stopped.
        if (!self || !window)
            return;
        self->launch(windowID, outputSize(window->frame.size(), maxPixels), frameIntervalMilliseconds(framesPerSecond));
    });
}

void WindowStream::launch(uint32_t windowID, platform::Size size, int intervalMs)
{
    auto task = std::make_shared<Task>();
    {
        std::lock_guard lock(m_lock);
        // A stream stopped before `launch` gets a cancelled task that is never stored, so no
        // capture happens.
        if (m_stopped)
            task->cancelled = true;
        else
            m_task = task;
    }
    // The first step runs immediately, on the calling thread.
    if (!task->cancelled)
        step(task, windowID, size, intervalMs);
}

void WindowStream::stop()
{
    std::lock_guard lock(m_lock);
    m_stopped = true;
    if (m_task)
        m_task->cancelled = true;
    m_task.reset();
}

void WindowStream::step(std::shared_ptr<Task> task, uint32_t windowID, platform::Size size, int intervalMs)
{
    if (task->cancelled)
        return;
    auto& loop = m_platform.mainLoop;
    const auto started = loop.clock().uptime();
    platform::CaptureConfiguration config;
    config.width = int(size.width);
    config.height = int(size.height);
    // The loop holds the stream weakly: a stream let go without a stop is
    // dropped at its next frame.
    std::weak_ptr<WindowStream> weak = weak_from_this();
    m_platform.screenCapture.captureWindow(
        windowID, config, [weak, task, windowID, size, intervalMs, started, &loop](auto result) {
            loop.post([weak, task, windowID, size, intervalMs, started, &loop, result = std::move(result)] {
                auto self = weak.lock();
                if (!self || task->cancelled)
                    return;
                // A failed screenshot is skipped; the pace stays.
                if (result && *result)
                    self->m_onFrame(WindowImage {*result, {size.width / 2, size.height / 2}});
                // `onFrame` may have stopped the stream, which is why the cancel flag is read
                // again here.
                if (task->cancelled)
                    return;
                const auto interval = std::chrono::milliseconds(intervalMs);
                const auto elapsed = loop.clock().uptime() - started;
                // The capture time counts toward the interval. With 33 ms and a 20 ms capture the
                // wait is 13 ms; a 50 ms capture means no wait at all.
                const auto wait = elapsed >= interval ? base::Duration {} : interval - elapsed;
                // Each step looks its stream up again, and a cancelled task ends the chain at the
                // top of `step`.
                loop.postAfter(wait, [weak, task, windowID, size, intervalMs] {
                    if (auto stream = weak.lock())
                        stream->step(task, windowID, size, intervalMs);
                });
            });
        });
}

} // namespace irvo
