/*
 * Drives CloseButtonQuitter with simulated clicks on window close buttons and checks when it asks
 * an app to quit. The fixture presses and releases the left button at given points and finds the
 * middle of a window's close button from the window's frame. It also owns a quitter built at
 * setup, so the quitter is already watching when a test body starts. Tests advance the simulated
 * clock, then read the workspace's count of terminate requests and whether the app still runs.
 */
#include "WindowsFixture.h"

#include "base/Defaults.h"
#include "windows/CloseButtonQuitter.h"

namespace irvo::test {
namespace {

    class CloseButtonQuitterTest : public WindowsFixture {
    protected:
        // The pointer is moved before each event so its location matches the event's point. The
        // simulation then runs until idle, so the quitter has handled both events before the
        // caller checks anything.
        void press(platform::Point down, platform::Point up)
        {
            using platform::Event;
            mac->events().setPointerLocation(down);
            mac->events().inject(Event::mouse(platform::EventType::leftMouseDown, down, platform::MouseButton::left));
            mac->events().setPointerLocation(up);
            mac->events().inject(Event::mouse(platform::EventType::leftMouseUp, up, platform::MouseButton::left));
            mac->runUntilIdle();
        }
        platform::Point closeButton(uint32_t window)
        {
            // Centre of the close button's frame, for example x + width / 2 and y + height / 2.
            auto r = sim::SimAppWindows::closeButtonFrame(mac->windowServer().params(window).frame);
            return {r.x + r.width / 2, r.y + r.height / 2};
        }
        void clickClose(uint32_t window) { press(closeButton(window), closeButton(window)); }
        bool running(int32_t pid) { return mac->workspace().runningApplication(pid).has_value(); }

        // Built from the fixture's platform and catalog when the fixture is constructed, before
        // any app is launched.
        CloseButtonQuitter quitter {mac->platform(), catalog};
    };

    TEST_F(CloseButtonQuitterTest, QuitsAboutHalfASecondAfterTheLastWindowIsClosed)
    {
        const auto app = launch("Preview");
        const auto first = window(app, "one", {100, 100, 500, 400});
        const auto second = window(app, "two", {700, 100, 500, 400});
        ASSERT_TRUE(quitter.isWatching());

        // Closing one of two windows leaves a window open, so no terminate request may follow even
        // after 3 s.
        clickClose(second);
        EXPECT_EQ(mac->windowServer().ownerPID(second), 0) << "the close button closed the window";
        advance(3);
        EXPECT_TRUE(running(app));
        EXPECT_EQ(mac->workspace().terminateRequests(app), 0);

        clickClose(first);
        // The quit falls between 0.49 and 0.51 s after the last close: the app still runs at 0.49
        // s and has had exactly one request by 0.51 s.
        advance(0.49);
        EXPECT_TRUE(running(app));
        advance(0.02);
        EXPECT_FALSE(running(app));
        EXPECT_EQ(mac->workspace().terminateRequests(app), 1);
    }

    TEST_F(CloseButtonQuitterTest, AppsThatAreNeverAskedToQuit)
    {
        struct Case {
            const char* name;
            std::function<int32_t()> make;
        };
        // Each case makes an app whose window is closed but which must keep running: Finder, an
        // accessory app, an app still showing a dialog, and an app with a window on Space 2.
        const Case cases[] {
            {"Finder", [&] { return *mac->workspace().pid("com.apple.finder"); }},
            {"accessory app", [&] { return launch("Agent", platform::ActivationPolicy::accessory); }},
            {"a dialog stays open",
             [&] {
                 const auto app = launch("Pages");
                 mac->appWindows().setSubrole(window(app, "Kaydet?", {600, 500, 300, 200}), "AXDialog");
                 return app;
             }},
            {"a window on another Space",
             [&] {
                 const auto app = launch("Notes");
                 mac->appWindows().moveToSpace(window(app, "far", {600, 500, 300, 200}), 2);
                 return app;
             }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto app = c.make();
            // This window is opened after the case's own setup, so the dialog or the far window is
            // still there when this one closes.
            const auto w = window(app, "doc", {100, 100, 400, 300});
            clickClose(w);
            advance(3);
            EXPECT_TRUE(running(app));
            EXPECT_EQ(mac->workspace().terminateRequests(app), 0);
        }
    }

    TEST_F(CloseButtonQuitterTest, HungOrFailedReadsNeverQuit)
    {
        const auto app = launch("Busy");
        const auto w = window(app, "doc");
        // Hung at the click: the hit test gives up after its short time-out.
        mac->accessibility().setHung(app, true);
        const auto before = mac->clock().uptime();
        clickClose(w);
        // The click returns within 0.25 s, plus a tiny rounding margin, although the hung app does
        // not answer.
        EXPECT_LE(base::toSeconds(mac->clock().uptime() - before), 0.25 + 1e-9);
        advance(3);
        EXPECT_EQ(mac->workspace().terminateRequests(app), 0);

        // Closed, then busy while the checks read its windows: an empty
        // listing from a failed read is not "no window".
        mac->accessibility().setHung(app, false);
        const auto w2 = window(app, "doc 2");
        clickClose(w2);
        // The app is made hung again only after the close, so the later reads of its windows fail
        // instead of coming back empty.
        mac->accessibility().setHung(app, true);
        advance(3);
        EXPECT_EQ(mac->workspace().terminateRequests(app), 0);
        EXPECT_TRUE(running(app));
    }

    TEST_F(CloseButtonQuitterTest, ARefusedRequestIsNotRepeatedAfterTheLastCheck)
    {
        const auto app = launch("TextEdit");
        mac->workspace().setTerminateReply(app, sim::SimWorkspace::TerminateReply::refuse);
        clickClose(window(app, "doc"));
        advance(3);
        // A refused request is repeated at later checks, three in all within 3 s, and then not
        // again in the next 10 s.
        EXPECT_EQ(mac->workspace().terminateRequests(app), 3);
        advance(10);
        EXPECT_EQ(mac->workspace().terminateRequests(app), 3);
        EXPECT_TRUE(running(app));
    }

    TEST_F(CloseButtonQuitterTest, OnlyAPressOnTheCloseButtonCounts)
    {
        const auto app = launch("Preview");
        const auto w = window(app, "doc", {100, 100, 500, 400});
        // A click elsewhere in the window, then a press released outside the button.
        press({300, 300}, {300, 300});
        // Down on the close button but released at (300, 300), outside it.
        press(closeButton(w), {300, 300});
        EXPECT_EQ(mac->windowServer().ownerPID(w), app);
        advance(3);
        EXPECT_TRUE(running(app));
        EXPECT_EQ(mac->workspace().terminateRequests(app), 0);
    }

    TEST_F(CloseButtonQuitterTest, WatchesOnlyWhileOnAndTrusted)
    {
        EXPECT_TRUE(quitter.isWatching());
        quitter.setEnabled(false);
        EXPECT_FALSE(quitter.isWatching());
        // The read defaults to true, so false here means setEnabled(false) wrote the key.
        EXPECT_EQ(mac->defaults().boolValue(CloseButtonQuitter::enabledKey, true), false);
        quitter.setEnabled(true);
        mac->privacy().setTrusted(false);
        // Trust is read again on refresh, after which the quitter no longer watches, and a close
        // no longer quits.
        quitter.refresh();
        EXPECT_FALSE(quitter.isWatching());
        const auto app = launch("Preview");
        const auto w = window(app, "doc");
        clickClose(w);
        advance(3);
        EXPECT_TRUE(running(app));
        mac->privacy().setTrusted(true);
        quitter.refresh();
        EXPECT_TRUE(quitter.isWatching());
        // A stored "off" is read back.
        quitter.setEnabled(false);
        CloseButtonQuitter again(mac->platform(), catalog);
        EXPECT_FALSE(again.isEnabled.peek());
        EXPECT_FALSE(again.isWatching());
    }

} // namespace
} // namespace irvo::test
