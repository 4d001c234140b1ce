/*
 * Checks the catalog that lists windows for the switcher and acts on them. It covers the order and
 * contents of the listing and how missing private calls, trust or Screen Recording reduce it. It
 * also covers focusing, minimizing, closing, thumbnails, shareable content and frame queries.
 * buildWorld scripts a whole desktop on the simulated Mac, while other tests launch an app or two
 * and make windows through the fixture. Asynchronous work such as repeated raises and captures
 * runs only as a test advances simulated time or runs the Mac until idle, so each timing asserted
 * is a point on that clock.
 */
#include "WindowsFixture.h"

#include "appkit/Window.h"
#include "platform/ScreenCapture.h"

namespace irvo::test {
namespace {

    using Symbol = sim::SimPrivateWindowCalls::Symbol;

    class WindowCatalogTest : public WindowsFixture {
    protected:
        // A scripted desktop: two apps on screen with a dialog, windows on
        // another Space, and the rest (a hidden app, minimized windows, an
        // accessory app).
        void buildWorld()
        {
            alpha = launch("Alpha");
            beta = launch("Beta");
            const auto zed = launch("Zed"), notes = launch("Notes"), mail = launch("Mail");
            const auto agent = launch("Agent", platform::ActivationPolicy::accessory);
            notesMin = window(notes, "n");
            mailMin = window(mail, "m");
            zedHidden = window(zed, "z");
            // narrow, 119 points wide, is never listed, while far, 120 square, is.
            far = window(beta, "far", {0, 0, 120, 120});
            narrow = window(beta, "narrow", {0, 0, 119, 300});
            clear = window(alpha, "clear", {0, 0, 400, 400});
            palette = window(alpha, "palette", {0, 0, 200, 200});
            a1 = window(alpha, "a1");
            b1 = window(beta, "b1");
            dialog = window(beta, "dialog");
            // The accessory app's window never appears, not even when its pid is asked for.
            window(agent, "agent");
            auto& aw = mac->appWindows();
            aw.setMinimized(notesMin, true);
            aw.setMinimized(mailMin, true);
            aw.setHidden(zed, true);
            for (auto n : {far, narrow, clear, palette})
                aw.moveToSpace(n, 2);
            // A fully transparent window is left out of the listing.
            mac->windowServer().setAlpha(clear, 0);
            aw.setSubrole(palette, "AXFloatingWindow");
            // The floating palette is still listed, the dialog is not.
            aw.setSubrole(dialog, "AXDialog");
        }
        int32_t alpha = 0, beta = 0;
        uint32_t notesMin = 0, mailMin = 0, zedHidden = 0, far = 0, narrow = 0, clear = 0, palette = 0, a1 = 0, b1 = 0,
                 dialog = 0;
    };

    TEST_F(WindowCatalogTest, ListsInSwitcherOrder)
    {
        buildWorld();
        const auto list = catalog.windows();
        // Front to back; other Spaces in window-list order (the palette is in
        // front of `far`); then the rest, minimized last, by app name.
        EXPECT_EQ(ids(list), (std::vector<uint32_t> {b1, a1, palette, far, zedHidden, mailMin, notesMin}));
        // WindowInfo holds id, pid, app name, title and the minimized flag.
        EXPECT_EQ(list[0], (WindowInfo {b1, beta, "Beta", "b1", false}));
        EXPECT_EQ(list[3], (WindowInfo {far, beta, "Beta", "far", false}));
        EXPECT_TRUE(list[5].isMinimized);

        EXPECT_EQ(ids(catalog.windows(alpha)), (std::vector<uint32_t> {a1, palette}));
        const auto agent = *mac->workspace().pid("com.example.Agent");
        EXPECT_TRUE(catalog.windows(agent).empty());

        // Without Screen Recording, other Spaces' windows have no title.
        mac->privacy().setScreenCapture(false);
        // far is second in Beta's list, after b1; only its title is lost.
        EXPECT_EQ(catalog.windows(beta)[1], (WindowInfo {far, beta, "Beta", "", false}));
    }

    TEST_F(WindowCatalogTest, AbsentPrivateCallsAndMissingTrustReduceTheListing)
    {
        buildWorld();
        struct Case {
            const char* name;
            std::function<void()> change;
            std::vector<uint32_t> expected;
        };
        // Without window numbers for elements or without Accessibility, only the other-Space
        // windows remain; without the Spaces call or the connection, those are the ones that drop
        // out.
        const Case cases[] {
            {"no window numbers for elements",
             [&] { mac->privateWindowCalls().setAvailable(Symbol::getWindow, false); },
             {palette, far}},
            {"no Spaces",
             [&] { mac->privateWindowCalls().setAvailable(Symbol::copySpacesForWindows, false); },
             {b1, a1, zedHidden, mailMin, notesMin}},
            {"no connection",
             [&] { mac->privateWindowCalls().setAvailable(Symbol::mainConnectionID, false); },
             {b1, a1, zedHidden, mailMin, notesMin}},
            {"no Accessibility", [&] { mac->privacy().setTrusted(false); }, {palette, far}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Trust and all three symbols are restored before each change, so only one thing is
            // missing per case.
            mac->privacy().setTrusted(true);
            for (auto s : {Symbol::getWindow, Symbol::mainConnectionID, Symbol::copySpacesForWindows})
                mac->privateWindowCalls().setAvailable(s, true);
            c.change();
            // Symbols are looked up once per catalog.
            WindowCatalog fresh(mac->platform(), application);
            EXPECT_EQ(ids(fresh.windows()), c.expected);
        }
    }

    TEST_F(WindowCatalogTest, OwnWindowsOnlyWhileRegular)
    {
        const auto other = launch("Other");
        const auto theirs = window(other, "theirs");
        ui::Window settings(mac->platform(), {.title = "Ayarlar"});
        settings.makeKeyAndOrderFront();
        // As an accessory the app's own window is left out; as a regular app it is listed, and
        // first.
        application.setActivationPolicy(platform::ActivationPolicy::accessory);
        EXPECT_EQ(ids(catalog.windows()), (std::vector<uint32_t> {theirs}));
        application.setActivationPolicy(platform::ActivationPolicy::regular);
        const auto list = catalog.windows();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].id, settings.windowNumber());
        EXPECT_EQ(list[0].title, "Ayarlar");
        EXPECT_EQ(list[0].pid, mac->workspace().ownPID());
    }

    TEST_F(WindowCatalogTest, AHungAppCostsTheListingTimeoutAndReportsTheFailedRead)
    {
        const auto app = launch("Slow");
        window(app, "w");
        mac->accessibility().setHung(app, true);
        const auto before = mac->clock().uptime();
        bool failed = false;
        EXPECT_TRUE(catalog.windows(app, &failed).empty());
        EXPECT_TRUE(failed);
        // The empty listing and the failed flag come after the clock has run exactly 0.25 s.
        EXPECT_DOUBLE_EQ(base::toSeconds(mac->clock().uptime() - before), 0.25);
    }

    TEST_F(WindowCatalogTest, FocusRaisesAndRetries)
    {
        const auto app = launch("Editor");
        const auto back = window(app, "back");
        const auto front = window(app, "front");
        // The list runs front to back, so back is last.
        const auto info = catalog.windows(app).back();
        ASSERT_EQ(info.id, back);
        catalog.focus(info);
        EXPECT_EQ(onScreenFrontToBack().front(), back);
        EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, app);
        // The app brings its other window forward while activating; the second raise wins.
        mac->windowServer().orderFront(front);
        // At 0.04 s the app's own raise still holds; by 0.06 s the catalog's retry has put back in
        // front again.
        advance(0.04);
        EXPECT_EQ(onScreenFrontToBack().front(), front);
        advance(0.02);
        EXPECT_EQ(onScreenFrontToBack().front(), back);

        // A window Accessibility cannot find (on another Space): the app is
        // still activated, and the raise is tried again after 0.4 s.
        const auto other = launch("Other");
        const auto away = window(other, "away");
        mac->appWindows().moveToSpace(away, 2);
        // A hand-built WindowInfo is enough to focus, and the app becomes frontmost at once.
        catalog.focus({away, other, "Other", "away", false});
        EXPECT_EQ(mac->workspace().frontmostApplication()->processIdentifier, other);
        // Moving the window back and putting another in front lets the retry show: not yet at 0.39
        // s, done by 0.41 s.
        mac->appWindows().moveToSpace(away, 1);
        mac->windowServer().orderFront(back);
        advance(0.39);
        EXPECT_EQ(onScreenFrontToBack().front(), back);
        advance(0.02);
        EXPECT_EQ(onScreenFrontToBack().front(), away);
    }

    TEST_F(WindowCatalogTest, MinimizeAndFocusRestore)
    {
        const auto app = launch("Editor");
        const auto w = window(app, "w");
        catalog.minimize({w, app, "Editor", "w", false});
        EXPECT_TRUE(mac->appWindows().isMinimized(w));
        EXPECT_TRUE(catalog.windows(app).front().isMinimized);
        // Focusing a minimized window un-minimizes it and puts it in front.
        catalog.focus(catalog.windows(app).front());
        EXPECT_FALSE(mac->appWindows().isMinimized(w));
        EXPECT_EQ(onScreenFrontToBack().front(), w);
    }

    TEST_F(WindowCatalogTest, CloseAndThumbnailCache)
    {
        const auto app = launch("Editor");
        const auto plain = window(app, "plain");
        const auto noButton = window(app, "no button");
        mac->appWindows().setHasCloseButton(noButton, false);
        ui::Window own(mac->platform(), {.title = "Ayarlar"});
        own.makeKeyAndOrderFront();
        // Regular policy makes the own window part of the listing, so three thumbnails are
        // captured.
        application.setActivationPolicy(platform::ActivationPolicy::regular);
        auto list = catalog.windows();
        catalog.thumbnails(list, 220, {});
        advance(0.1);
        ASSERT_EQ(catalog.cachedThumbnails().size(), 3u);

        auto find
            = [&](uint32_t id) { return *std::find_if(list.begin(), list.end(), [&](auto& w) { return w.id == id; }); };
        catalog.close(find(plain));
        catalog.close(find(noButton));
        EXPECT_EQ(mac->windowServer().ownerPID(plain), 0); // closed
        EXPECT_EQ(mac->windowServer().ownerPID(noButton), app); // still open
        // Closing drops the thumbnail even for the window without a close button, which stays
        // open; only the own window's picture is left.
        EXPECT_EQ(catalog.cachedThumbnails().size(), 1u);
        catalog.close(find(own.windowNumber()));
        // Closing the own window hides it, and its thumbnail stays until a full listing no longer
        // includes it.
        EXPECT_FALSE(own.isVisible());
        EXPECT_TRUE(catalog.cachedThumbnails().contains(own.windowNumber()));
        // A full listing keeps only the windows it lists.
        catalog.windows();
        EXPECT_TRUE(catalog.cachedThumbnails().empty());
    }

    TEST_F(WindowCatalogTest, ThumbnailSizesSkipMinimizedAndStopWhenCancelled)
    {
        const auto app = launch("Editor");
        const auto big = window(app, "big", {0, 0, 1000, 500});
        const auto small = window(app, "small", {0, 0, 100, 50});
        const auto tiny = window(app, "tiny", {0, 0, 0.5, 0.5});
        const auto minimized = window(app, "min");
        mac->appWindows().setMinimized(minimized, true);
        std::map<uint32_t, platform::Size> updates;
        catalog.thumbnails(
            catalog.windows(app), 220, [&](uint32_t id, const WindowImage& image) { updates[id] = image.size; });
        advance(0.1);
        std::map<uint32_t, std::pair<int, int>> pixels;
        for (const auto& c : mac->screenCapture().captures())
            pixels[c.windowID] = {c.width, c.height};
        EXPECT_EQ(
            pixels, (std::map<uint32_t, std::pair<int, int>> {{big, {440, 220}}, {small, {200, 100}}, {tiny, {2, 2}}}));
        EXPECT_EQ(updates[big], (platform::Size {220, 110}));
        EXPECT_EQ(updates[small], (platform::Size {100, 50}));
        EXPECT_EQ(catalog.cachedThumbnails().find(big)->pixels->pixelWidth, 440);

        updates.clear();
        mac->screenCapture().setLatency(base::seconds(0.2));
        auto batch = catalog.thumbnails(
            catalog.windows(app), 220, [&](uint32_t id, const WindowImage& image) { updates[id] = image.size; });
        advance(0.25);
        // Cancelling the batch keeps every later capture from reaching the callback, however long
        // the clock then runs.
        batch->cancel();
        advance(1);
        EXPECT_TRUE(updates.empty());

        // A failed fetch is logged and captures nothing.
        mac->screenCapture().setContentFails(true);
        const auto before = mac->screenCapture().captures().size();
        catalog.thumbnails(catalog.windows(app), 220, {});
        advance(1);
        EXPECT_EQ(mac->screenCapture().captures().size(), before);
        // The failure is recorded under the app's log subsystem in the windows category.
        const auto records = mac->unifiedLog().records("app.irvo.mac");
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().category, "windows");
        EXPECT_EQ(records.back().message, "Pencere listesi alınamadı: Paylaşılabilir içerik alınamadı");
    }

    TEST_F(WindowCatalogTest, ShareableContentIsFetchedOncePerInterval)
    {
        const auto app = launch("Editor");
        const auto w = window(app, "w");
        std::optional<platform::ShareableWindow> found;
        auto ask = [&](uint32_t id) {
            found.reset();
            catalog.shareableWindow(id, [&](auto window) { found = window; });
            // Running until idle lets the asynchronous lookup answer before found is checked.
            mac->runUntilIdle();
        };
        ask(w);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->windowID, w);
        advance(1);
        ask(w);
        // One second later the cached content still serves, so there is no second fetch.
        EXPECT_EQ(mac->screenCapture().contentFetches(), 1);
        // A window the cached content lacks causes one new fetch.
        const auto later = window(app, "later");
        ask(later);
        EXPECT_EQ(found->windowID, later);
        EXPECT_EQ(mac->screenCapture().contentFetches(), 2);
        // Two more seconds put the next ask past the interval, so it fetches again.
        advance(2);
        ask(w);
        EXPECT_EQ(mac->screenCapture().contentFetches(), 3);
        mac->privacy().setScreenCapture(false);
        ask(w);
        // Without Screen Recording the answer is empty and nothing is fetched.
        EXPECT_FALSE(found);
        EXPECT_EQ(mac->screenCapture().contentFetches(), 3);
    }

    TEST_F(WindowCatalogTest, FrontmostAndFrame)
    {
        const auto app = launch("Editor");
        const auto back = window(app, "back", {100, 50, 300, 200});
        const auto front = window(app, "front");
        ui::Window own(mac->platform(), {.title = "Ayarlar"});
        own.makeKeyAndOrderFront(); // the app's own window does not count
        EXPECT_TRUE(catalog.isFrontmost({front, app, "Editor", "front", false}));
        EXPECT_FALSE(catalog.isFrontmost({back, app, "Editor", "back", false}));
        const double top = mac->screens().screens().front().frame.maxY();
        // The top-left frame is flipped to bottom-left: y becomes top − (50 + 200).
        EXPECT_EQ(catalog.frame(back), (platform::Rect {100, top - 250, 300, 200}));
        // An unknown window id has no frame.
        EXPECT_FALSE(catalog.frame(9999));
        EXPECT_EQ(catalog.windows(app)[0].icon(mac->workspace()), mac->workspace().genericApplicationIcon());
    }

} // namespace
} // namespace irvo::test
