#pragma once

#include "base/Clock.h"
#include "platform/Accessibility.h"
#include "platform/PrivateWindowCalls.h"
#include "platform/ScreenCapture.h"
#include "platform/UnifiedLog.h"
#include "windows/ThumbnailCache.h"
#include "windows/WindowInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Application;
class Window;
}

namespace irvo {

// The one place through which the window features see and act on the windows
// of other apps and of this app: listing in switcher order, raising, closing,
// minimizing, the frontmost test, frames, thumbnails and the capturable window
// of a window number. It combines each app's Accessibility tree, the window
// server's list and screen capture. One per app, made by the delegate; main
// thread only (captures run off it and report back to it).
class WindowCatalog {
public:
    WindowCatalog(platform::Platform& platform, ui::Application& application);

    // Switcher order: on screen front to back, then other Spaces, then the
    // rest (not minimized first, then by app name). `readFailed`, when given,
    // tells whether reading an app's windows through Accessibility failed.
    std::vector<WindowInfo> windows(std::optional<int32_t> pid = std::nullopt, bool* readFailed = nullptr);
    void focus(const WindowInfo& window);
    void close(const WindowInfo& window);
    void minimize(const WindowInfo& window);
    bool isFrontmost(const WindowInfo& window);
    // In screen coordinates, origin bottom left.
    std::optional<platform::Rect> frame(uint32_t windowNumber);

    // Cancelling stops further updates of a thumbnail batch.
    struct Cancellation {
        std::atomic<bool> cancelled {false};
        void cancel() { cancelled = true; }
    };
    // Captures the listed windows that are not minimized, at most
    // `maxDimension` points on the longer side, all at once; `update` runs on
    // the main thread for each picture as it arrives, which is also cached.
    std::shared_ptr<Cancellation> thumbnails(
        const std::vector<WindowInfo>& windows, double maxDimension,
        std::function<void(uint32_t, const WindowImage&)> update);
    // The capturable window with that number; one fetch of the shareable
    // content serves every caller within 1.5 s. The answer comes on the main thread.
    void shareableWindow(uint32_t windowNumber, std::function<void(std::optional<platform::ShareableWindow>)> done);

    // The last thumbnail of each window of the latest full listing, as far
    // as the bounds allow: the most recently captured first, at most
    // `maxCachedThumbnails` of them and `maxCachedThumbnailBytes` of pixels,
    // more than a switcher full of cards (30), far fewer than a scroll
    // through hundreds of windows would capture.
    ThumbnailCache& cachedThumbnails() { return m_cachedThumbnails; }
    static constexpr size_t maxCachedThumbnails = 48;
    static constexpr size_t maxCachedThumbnailBytes = size_t(24) << 20;

    // The pieces the operations are built from.
    bool raise(const WindowInfo& window);
    std::optional<platform::AXElement> element(const WindowInfo& window);
    // The window-server number of a window element; none without the private lookup.
    std::optional<uint32_t> windowNumber(platform::AXElement element);
    ui::Window* ownWindow(const WindowInfo& window) const;
    std::vector<ui::Window*> ownWindows() const;
    std::set<uint64_t> spaces(const std::vector<uint32_t>& windowNumbers);
    void capture(
        uint32_t windowNumber, int pixelWidth, int pixelHeight,
        std::function<void(std::shared_ptr<const platform::CapturedImage>)> done);

    static constexpr double listingTimeout = 0.25;
    static constexpr double lookupTimeout = 0.5;
    static constexpr double shareableLifetime = 1.5;

private:
    struct ShareableFetch {
        base::Duration started {};
        bool finished = false;
        std::optional<platform::ShareableContent> content;
        std::vector<std::function<void()>> waiters;
    };
    void resolveSymbols();
    std::shared_ptr<ShareableFetch> fetchShareable();
    int32_t ownPID() const;
    void log(platform::LogType type, const std::string& message);

    platform::Platform& m_platform;
    ui::Application& m_application;
    ThumbnailCache m_cachedThumbnails {maxCachedThumbnails, maxCachedThumbnailBytes};
    std::shared_ptr<ShareableFetch> m_shareableCache;
    bool m_resolved = false;
    platform::PrivateWindowCalls::GetWindow m_getWindow;
    platform::PrivateWindowCalls::MainConnectionID m_mainConnection;
    platform::PrivateWindowCalls::CopySpacesForWindows m_copySpaces;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
