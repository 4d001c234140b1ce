#pragma once

#include "base/Observation.h"
#include "base/Task.h"
#include "platform/Geometry.h"
#include "platform/ScreenCapture.h"
#include "ui/Canvas.h"

#include <memory>

namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Window;
}

namespace irvo {

// The screen behind the island, for the drop's glass: one capture loop of an
// area of a panel, taken from the panel's display without the panel itself
// and without the cursor, at most one shot every 66 ms. Without Screen
// Recording, a screen, shareable content or a matching display it shows
// nothing; single failed shots are skipped. The app keeps one, which the
// drop views find in their environment. Main thread.
class ScreenLens {
public:
    static constexpr base::Duration interval = std::chrono::milliseconds(66);

    explicit ScreenLens(platform::Platform& platform);
    ~ScreenLens();
    ScreenLens(const ScreenLens&) = delete;
    ScreenLens& operator=(const ScreenLens&) = delete;

    // (Re)starts capturing `viewRect` (points, y downwards from the panel's top).
    void start(const ui::Window& panel, platform::Rect viewRect);
    // Ends the loop and forgets the image and its drawn copy; a shot under
    // way is dropped.
    void stop();

    // The latest shot; none while stopped.
    base::Property<std::shared_ptr<const platform::CapturedImage>> image;
    // The lens area in the panel's view coordinates.
    base::Property<platform::Rect> rect;
    // Pixels per point of the panel's screen.
    base::Property<double> scale {2.0};

    // The latest shot as the view kit draws it, at `scale`; empty without one.
    ui::Bitmap bitmap() const;
    bool isRunning() const { return m_task && !m_task.isFinished(); }

private:
    struct Target {
        uint32_t display;
        uint32_t window;
        platform::Rect area; // display points, top-left
        double scale;
    };
    void forgetImage();
    static base::Task<void> captureLoop(platform::Platform& platform, std::weak_ptr<ScreenLens*> self, Target target);

    platform::Platform& m_platform;
    base::TaskHandle m_task;
    std::shared_ptr<ScreenLens*> m_self;
    mutable std::shared_ptr<const platform::CapturedImage> m_bitmapSource;
    mutable ui::Bitmap m_bitmap;
};

} // namespace irvo
