#include "WindowsFixture.h"

#include "platform/ScreenCapture.h"

namespace irvo::test {
namespace {

    using ThumbnailCacheTest = WindowsFixture;

    // The last thumbnails kept for the switcher and the Dock previews stay
    // within a count and a weight, the oldest captures going first.
    TEST_F(ThumbnailCacheTest, TheThumbnailCacheKeepsTheLatestCapturesWithinItsBounds)
    {
        struct Case {
            const char* name;
            int windows;
            platform::Rect frame; // 800 × 800 comes to 440 × 440 pixels, about 0.75 MB
        };
        const auto app = launch("Editor");
        for (const Case& c : {
                 Case {"more windows than the count", int(WindowCatalog::maxCachedThumbnails) + 6, {0, 0, 40, 30}},
                 Case {"heavier than the weight", 40, {0, 0, 800, 800}},
             }) {
            SCOPED_TRACE(c.name);
            for (const auto& w : catalog.windows(app))
                mac->appWindows().close(w.id);
            std::vector<uint32_t> made;
            for (int i = 0; i < c.windows; ++i)
                made.push_back(window(app, "w" + std::to_string(i), c.frame));
            const auto listed = catalog.windows(app);
            catalog.thumbnails(listed, 220, {});
            advance(0.1);
            const auto& kept = catalog.cachedThumbnails();
            size_t bytes = 0;
            for (const auto& [number, picture] : kept)
                bytes += picture.pixels->byteCount();
            EXPECT_LE(kept.size(), WindowCatalog::maxCachedThumbnails);
            EXPECT_LE(bytes, WindowCatalog::maxCachedThumbnailBytes);
            EXPECT_LT(kept.size(), made.size());
            // Whatever went, the last captured stayed.
            const auto captures = mac->screenCapture().captures();
            ASSERT_FALSE(captures.empty());
            EXPECT_TRUE(kept.contains(captures.back().windowID));
        }
    }

} // namespace
} // namespace irvo::test
