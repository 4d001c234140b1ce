/*
 * Checks the catalog's thumbnail cache. It must hold no more pictures and bytes than its two
 * bounds allow, evicting the oldest captures first. A cache sweep must pack the pictures unused
 * since its mark and unpack them on the next find. Each test lists windows, asks for thumbnails
 * and advances simulated time so the captures finish.
 */
#include "WindowsFixture.h"

#include "base/CacheSweep.h"
#include "platform/ScreenCapture.h"

#include <random>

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
        // The first case exceeds the count with small windows, the second the weight with forty
        // large ones.
        for (const Case& c : {
                 Case {"more windows than the count", int(WindowCatalog::maxCachedThumbnails) + 6, {0, 0, 40, 30}},
                 Case {"heavier than the weight", 40, {0, 0, 800, 800}},
             }) {
            SCOPED_TRACE(c.name);
            // Closing the app's windows first keeps the previous case's windows out of this one.
            for (const auto& w : catalog.windows(app))
                mac->appWindows().close(w.id);
            std::vector<uint32_t> made;
            for (int i = 0; i < c.windows; ++i)
                made.push_back(window(app, "w" + std::to_string(i), c.frame));
            const auto listed = catalog.windows(app);
            catalog.thumbnails(listed, 220, {});
            advance(0.1);
            auto& kept = catalog.cachedThumbnails();
            size_t bytes = 0;
            for (const auto& picture : kept.pictures(listed))
                bytes += picture.second.pixels->byteCount();
            EXPECT_LE(kept.size(), WindowCatalog::maxCachedThumbnails);
            EXPECT_LE(bytes, WindowCatalog::maxCachedThumbnailBytes);
            // Fewer kept than made proves something was evicted, not merely that the bounds
            // happened to hold.
            EXPECT_LT(kept.size(), made.size());
            // Whatever went, the last captured stayed.
            const auto captures = mac->screenCapture().captures();
            ASSERT_FALSE(captures.empty());
            // The newest capture survives eviction, so the oldest go first.
            EXPECT_TRUE(kept.contains(captures.back().windowID));
        }
    }

    // What a sweep finds unused since its mark is packed, and reads back
    // whole; a picture used since the mark, or one without runs to pack (a
    // photo), stays as it is.
    TEST_F(ThumbnailCacheTest, PicturesUnusedSinceASweepArePackedAndReadBackWhole)
    {
        const auto app = launch("Editor");
        const auto unused = window(app, "unused", {0, 0, 800, 500});
        const auto used = window(app, "used", {0, 0, 800, 500});
        catalog.thumbnails(catalog.windows(app), 220, {});
        advance(0.1);
        auto& cache = catalog.cachedThumbnails();
        auto noisy = std::make_shared<platform::CapturedImage>();
        noisy->pixelWidth = 200;
        noisy->pixelHeight = 100;
        // A fixed seed gives the same noise on every run; random pixels have no runs, so the sweep
        // leaves this picture unpacked.
        std::mt19937 random(3);
        for (int i = 0; i < 200 * 100; ++i)
            noisy->pixels.push_back(random());
        const uint32_t photo = used + 1000;
        // The photo goes in under its own id beside the window pictures, with a 100 × 50 point
        // size.
        cache.insert(photo, {noisy, {100, 50}});

        const WindowImage before = *cache.find(unused);
        const std::vector<uint32_t> pixels = before.pixels->pixels;
        const void* usedPixels = cache.find(used)->pixels.get();
        const size_t whole = cache.heldBytes();
        // Before any sweep nothing is packed, so held and shown bytes agree.
        ASSERT_EQ(whole, cache.pixelBytes());

        const auto mark = base::markCacheEpoch();
        (void)cache.find(used);
        base::dropCachesUnusedSince(mark);
        // Four bytes a pixel, and packing to a quarter must save at least three of them: 1000
        // pixels would have to drop 3000 of their 4000 bytes.
        EXPECT_LE(cache.heldBytes(), whole - pixels.size() * 4 * 3 / 4) << "a flat window's face packs to a quarter";
        EXPECT_EQ(cache.pixelBytes(), whole) << "the bounds count pictures as shown";

        const auto back = cache.find(unused);
        ASSERT_TRUE(back && back->pixels);
        // Reading back builds a new buffer holding the same pixels, width and size.
        EXPECT_NE(back->pixels.get(), before.pixels.get());
        EXPECT_EQ(back->pixels->pixels, pixels);
        EXPECT_EQ(back->pixels->pixelWidth, before.pixels->pixelWidth);
        EXPECT_EQ(back->size, before.size);
        EXPECT_EQ(cache.find(used)->pixels.get(), usedPixels);
        EXPECT_EQ(cache.find(photo)->pixels, noisy);
        // Once unpacked, the held bytes are back to the unswept total.
        EXPECT_EQ(cache.heldBytes(), whole);
    }

} // namespace
} // namespace irvo::test
