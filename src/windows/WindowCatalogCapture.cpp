/*
 * Takes window pictures and looks up the system's list of shareable windows through the platform's
 * screen capture, and always hands results back on the main loop. `capture` fixes the requested
 * size and reports a failure as a null image. `thumbnails` fetches the shareable list once,
 * captures each wanted window scaled down, and stores each picture in `m_cachedThumbnails` before
 * reporting it. `fetchShareable` and `shareableWindow` share `m_shareableCache`: a recent fetch,
 * even one still running, is reused through its waiter list before a new one starts. Callbacks
 * that need the catalog hold `m_alive` weakly and stop once the catalog is gone.
 */
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "windows/WindowCatalog.h"

#include <algorithm>
#include <unordered_set>

namespace irvo {

void WindowCatalog::capture(
    uint32_t windowNumber, int pixelWidth, int pixelHeight,
    std::function<void(std::shared_ptr<const platform::CapturedImage>)> done)
{
    platform::CaptureConfiguration config;
    // Neither side goes below 2 pixels, so a request of 0×1 becomes 2×2.
    config.width = std::max(pixelWidth, 2);
    config.height = std::max(pixelHeight, 2);
    config.showsCursor = false;
    config.ignoreShadowsSingleWindow = true;
    auto& loop = m_platform.mainLoop;
    m_platform.screenCapture.captureWindow(
        windowNumber, config,
        [this, &loop, windowNumber, done = std::move(done), alive = std::weak_ptr<bool>(m_alive)](auto result) {
            // Back to the main thread, wherever the capture finished.
            loop.post([this, windowNumber, done, alive, result = std::move(result)] {
                if (!result) {
                    // Only the log needs the catalog; once it is gone, `done` is still called with
                    // nullptr.
                    if (alive.lock())
                        log(platform::LogType::error,
                            "Yakalanamadı " + std::to_string(windowNumber) + ": " + result.error().message);
                    // A failure reaches `done` as nullptr, so callers get one call for either
                    // outcome.
                    return done(nullptr);
                }
                done(*result);
            });
        });
}

std::shared_ptr<WindowCatalog::Cancellation> WindowCatalog::thumbnails(
    const std::vector<WindowInfo>& windows, double maxDimension,
    std::function<void(uint32_t, const WindowImage&)> update)
{
    // The handle is returned at once in every case. Setting `cancelled` stops later pictures from
    // being cached or reported, but captures already requested still run.
    auto cancellation = std::make_shared<Cancellation>();
    // With no screen-capture permission or no windows, nothing is requested and `update` is never
    // called.
    if (!m_platform.privacy.preflightScreenCaptureAccess() || windows.empty())
        return cancellation;
    // Minimized windows are left out. If every window is minimized, the shareable list is still
    // fetched but nothing is captured.
    std::unordered_set<uint32_t> wanted;
    for (const auto& w : windows)
        if (!w.isMinimized)
            wanted.insert(w.id);
    auto& loop = m_platform.mainLoop;
    m_platform.screenCapture.shareableContent(
        false, false,
        [this, &loop, wanted = std::move(wanted), maxDimension, update = std::move(update), cancellation,
         alive = std::weak_ptr<bool>(m_alive)](base::Result<platform::ShareableContent> content) mutable {
            loop.post([this, wanted = std::move(wanted), maxDimension, update = std::move(update), cancellation, alive,
                       content = std::move(content)] {
                if (!alive.lock())
                    return;
                if (!content) {
                    log(platform::LogType::error, "Pencere listesi alınamadı: " + content.error().message);
                    return;
                }
                // Windows are handled in the order of the shareable list; a wanted window missing
                // from it gets no update.
                for (const auto& window : content->windows) {
                    if (!wanted.contains(window.windowID))
                        continue;
                    // A side of 1 point or less counts as 1, so the divisions below never divide
                    // by zero.
                    const double w = window.frame.width <= 1 ? 1 : window.frame.width;
                    const double h = window.frame.height <= 1 ? 1 : window.frame.height;
                    // The longer side is fitted into `maxDimension` and pictures are never
                    // enlarged. For example, 1600×900 with a limit of 200 gives s = min(0.125,
                    // 0.222, 1) = 0.125, so 200×112.5 points and a capture of 400×225 pixels.
                    const double s = std::min({maxDimension / w, maxDimension / h, 1.0});
                    const platform::Size size {w * s, h * s};
                    // Pixels are requested at twice the point size, and `capture` still applies
                    // its 2-pixel minimum.
                    capture(
                        window.windowID, int(w * s * 2), int(h * s * 2),
                        [this, id = window.windowID, size, update, cancellation,
                         alive](std::shared_ptr<const platform::CapturedImage> image) {
                            // Cancellation is checked for each picture as it arrives, so a cancel
                            // partway through the batch stops only the pictures still to come.
                            if (!image || cancellation->cancelled || !alive.lock())
                                return;
                            WindowImage picture {std::move(image), size};
                            // The picture is cached before `update` runs, and it is cached even
                            // when no `update` was given.
                            m_cachedThumbnails.insert(id, picture);
                            if (update)
                                update(id, picture);
                        });
                }
            });
        });
    return cancellation;
}

std::shared_ptr<WindowCatalog::ShareableFetch> WindowCatalog::fetchShareable()
{
    auto fetch = std::make_shared<ShareableFetch>();
    // `shareableWindow` compares this start time with `shareableLifetime` to decide whether the
    // fetch is still fresh enough.
    fetch->started = m_platform.clock.uptime();
    // A new fetch replaces the cached one even if that one is still pending; the older fetch still
    // completes and runs its own waiters.
    m_shareableCache = fetch;
    auto& loop = m_platform.mainLoop;
    m_platform.screenCapture.shareableContent(
        false, false, [&loop, fetch](base::Result<platform::ShareableContent> content) {
            loop.post([fetch, content = std::move(content)] {
                // `finished` is set before the waiters run, so anything that waits afterwards runs
                // at once. On failure `content` is left as it was.
                fetch->finished = true;
                if (content)
                    fetch->content = std::move(*content);
                // The list is moved out first, so each waiter runs once and the list is left
                // empty.
                auto waiters = std::move(fetch->waiters);
                for (auto& waiter : waiters)
                    waiter();
            });
        });
    return fetch;
}

void WindowCatalog::shareableWindow(
    uint32_t windowNumber, std::function<void(std::optional<platform::ShareableWindow>)> done)
{
    // Without permission `done` is called at once with no window.
    if (!m_platform.privacy.preflightScreenCaptureAccess())
        return done(std::nullopt);
    auto find = [windowNumber](const ShareableFetch& fetch) -> std::optional<platform::ShareableWindow> {
        if (!fetch.content)
            return std::nullopt;
        for (const auto& w : fetch.content->windows)
            if (w.windowID == windowNumber)
                return w;
        return std::nullopt;
    };
    // Runs `then` immediately for a finished fetch; otherwise it is queued until the fetch
    // completes.
    auto whenFinished = [](const std::shared_ptr<ShareableFetch>& fetch, std::function<void()> then) {
        if (fetch->finished)
            then();
        else
            fetch->waiters.push_back(std::move(then));
    };
    // Always starts a new fetch, which also becomes the cached one, and reports whatever it finds,
    // even nothing.
    auto fresh = [this, find, whenFinished, done] {
        auto fetch = fetchShareable();
        whenFinished(fetch, [fetch, find, done] { done(find(*fetch)); });
    };
    auto cached = m_shareableCache;
    // A cached fetch is used only while it is younger than `shareableLifetime` seconds; an older
    // one or none means a new fetch.
    if (cached && m_platform.clock.uptime() - cached->started < base::seconds(shareableLifetime)) {
        // A miss in the cache leads to at most one new fetch; if the catalog is gone by then,
        // `done` gets no window.
        whenFinished(cached, [cached, find, fresh, done, alive = std::weak_ptr<bool>(m_alive)] {
            if (auto hit = find(*cached))
                return done(hit);
            // No content, or content that lacks the window: one new fetch.
            if (alive.lock())
                fresh();
            else
                done(std::nullopt);
        });
        return;
    }
    fresh();
}

} // namespace irvo
