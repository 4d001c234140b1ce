/*
 * Captures a band at the top centre of the notched or main screen as a PNG in the support log
 * folder. desktop() picks the screen, hides the other apps and, after hideDelay seconds, calls
 * capture(). capture() asks the screen-capture service for shareable content, gathers the windows
 * owned by this app's process, and captures the first display cropped to the band. Every answer
 * from the service is posted back to the main loop before it is used, and every path after the
 * hide ends by unhiding all apps.
 */
#include "island/IslandCapture.h"

#include "app/SupportLog.h"
#include "base/RunLoop.h"
#include "island/NotchIsland.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "ui/BitmapPixels.h"

#include <cmath>
#include <filesystem>

namespace irvo {

namespace islandcapture_detail {
    // Copied by value into each callback, so no callback refers back to the locals of desktop().
    struct Band {
        double screenWidth = 0;
        double scale = 1;
        int32_t ownPID = 0;
    };

    void save(const platform::CapturedImage& image, double scale)
    {
        const auto path = SupportLog::folder() / IslandCapture::fileName;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        // A picture that cannot be encoded or written is let go.
        auto bitmap = ui::bitmapFromPixels(image.pixelWidth, image.pixelHeight, image.pixels, scale);
        if (bitmap)
            (void)bitmap.writePNG(path);
        // The path is logged whether or not the PNG was written.
        SupportLog::log("ada", "Yakalandı: " + path.string());
    }

    void capture(platform::Platform& platform, Band band)
    {
        auto& loop = platform.mainLoop;
        platform.screenCapture.shareableContent(
            false, true, [&platform, &loop, band](base::Result<platform::ShareableContent> content) {
                // The service answers on a thread of its choosing.
                loop.post([&platform, band, content = std::move(content)] {
                    // With no content or no display nothing is captured, but the hidden apps are
                    // still brought back.
                    if (!content || content->displays.empty()) {
                        platform.application.unhideAllApplications();
                        return;
                    }
                    std::vector<uint32_t> own;
                    for (const auto& w : content->windows)
                        if (w.ownerPID == band.ownPID)
                            own.push_back(w.windowID);
                    // The band is centred horizontally in points: on a screen 1512 points wide its
                    // left edge is (1512 − bandWidth) / 2, at the very top.
                    const platform::Rect source(
                        (band.screenWidth - IslandCapture::bandWidth) / 2, 0, IslandCapture::bandWidth,
                        IslandCapture::bandHeight);
                    platform::CaptureConfiguration configuration;
                    // Pixel size is the point size times the backing scale, so a scale of 2
                    // doubles both.
                    configuration.width = int(IslandCapture::bandWidth * band.scale);
                    configuration.height = int(IslandCapture::bandHeight * band.scale);
                    configuration.showsCursor = false;
                    configuration.sourceRect = source;
                    platform.screenCapture.captureDisplay(
                        {content->displays.front(), std::move(own)}, configuration,
                        [&platform, band](base::Result<std::shared_ptr<const platform::CapturedImage>> image) {
                            platform.mainLoop.post([&platform, band, image = std::move(image)] {
                                if (!image || !*image)
                                    SupportLog::log("ada", "Yakalama olmadı");
                                else
                                    save(**image, band.scale);
                                platform.application.unhideAllApplications();
                            });
                        });
                });
            });
    }
}

void IslandCapture::desktop(platform::Platform& platform)
{
    // Prefers the screen with a notch and falls back to the main screen; with neither, nothing is
    // hidden or captured.
    auto screen = NotchIsland::notchedScreen(platform.screens);
    if (!screen)
        screen = platform.screens.mainScreen();
    if (!screen)
        return;
    const islandcapture_detail::Band band {
        screen->frame.width, screen->backingScaleFactor, platform.workspace.currentApplication().processIdentifier};
    platform.application.hideOtherApplications();
    // Time for the other apps to leave the screen.
    platform.mainLoop.postAfter(
        base::seconds(hideDelay), [&platform, band] { islandcapture_detail::capture(platform, band); });
}

} // namespace irvo
