/*
 * Tests SiriWatcher, which decides from window-server windows and accessibility data whether
 * Siri's overlay is showing, and reports each change through `onChange` into `changes`.
 * `setOnScreen` moves the overlay window without notifications, so only the watcher's polls can
 * notice. The tests cover the timing of showing and hiding, the window size and layer it requires,
 * and the need for Siri's field at first sight only. They also cover missing process or trust,
 * text extraction, notification bursts, following a restarted process, release and logging.
 */
#include "siri/SiriWatcher.h"

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class SiriWatcherTest : public test::MacFixture {
protected:
    // Accessibility trust is granted by default; without it the watcher sees nothing.
    SiriWatcherTest() { mac->privacy().setTrusted(true); }

    platform::Platform& platform() { return mac->platform(); }
    sim::SimSiriOverlay& overlay() { return mac->siriOverlay(); }
    std::unique_ptr<SiriWatcher> watch()
    {
        auto w = std::make_unique<SiriWatcher>(platform());
        // Each reported change is appended, so a test can check both order and count.
        w->onChange = [this](bool shown) { changes.push_back(shown); };
        return w;
    }
    // Takes the overlay's window off screen or puts it back, without notifying anyone.
    void setOnScreen(bool on)
    {
        if (on)
            mac->windowServer().orderFront(*overlay().window());
        else
            mac->windowServer().orderOut(*overlay().window());
    }
    platform::Size mainSize() { return mac->screens().mainScreen()->frame.size(); }

    std::vector<bool> changes;
};

TEST_F(SiriWatcherTest, ShowsAfterOneTickAndHidesAfterThreeMissesInARow)
{
    // The overlay is up before the watcher exists.
    overlay().show({"Merhaba"});
    auto w = watch();
    mac->runUntilIdle();
    EXPECT_FALSE(w->active()) << "no check runs at creation";
    // One tick within half a second is enough to show, and it turns fast polling on.
    advance(0.5);
    EXPECT_TRUE(w->active());
    EXPECT_EQ(changes, std::vector<bool> {true});
    EXPECT_TRUE(w->isFastPolling());

    // Two misses, then a hit: still shown, the count starts again.
    setOnScreen(false);
    // Fast polls come every 0.12 s, so 0.24 s off screen gives two misses.
    advance(0.24);
    EXPECT_EQ(w->misses(), 2);
    setOnScreen(true);
    // One hit resets the miss count to zero.
    advance(0.12);
    EXPECT_EQ(w->misses(), 0);
    EXPECT_TRUE(w->active());

    // Fast polls at 0.98 and 1.1 s, the regular poll at 1.0 s.
    setOnScreen(false);
    // From 0.86 s: the fast poll at 0.98 is the first miss, the regular poll at 1.0 the second,
    // and the fast poll at 1.1 the third, which hides and stops fast polling.
    advance(0.12);
    EXPECT_EQ(w->misses(), 1);
    advance(0.02);
    EXPECT_EQ(w->misses(), 2);
    EXPECT_TRUE(w->active());
    advance(0.1);
    EXPECT_FALSE(w->active());
    EXPECT_FALSE(w->isFastPolling());
    EXPECT_EQ(changes, (std::vector<bool> {true, false}));
    // No further change is reported while it stays hidden.
    advance(2);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(SiriWatcherTest, TheWindowMustCoverTheScreenOnLayer21)
{
    const auto size = mainSize();
    struct Case {
        const char* name;
        double width, height;
        int32_t layer;
        bool shown;
    };
    // The window may be at most 1 pt narrower than the screen and must be at least 90% of its
    // height, on layer 21.
    const Case cases[] = {
        {"1 pt narrower", size.width - 1, size.height * 0.9, 21, true},
        {"2 pt narrower", size.width - 2, size.height * 0.9, 21, false},
        {"89 % high", size.width, size.height * 0.89, 21, false},
        {"layer 20", size.width, size.height, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overlay().show({});
        const uint32_t number = *overlay().window();
        auto frame = mac->windowServer().params(number).frame;
        frame.width = c.width, frame.height = c.height;
        mac->windowServer().setFrame(number, frame);
        mac->windowServer().setLevel(number, c.layer);
        EXPECT_EQ(SiriWatcher::overlayShowing(platform()), c.shown);
        // The static checks `overlayShowing` and `isShowing` agree in every case.
        EXPECT_EQ(SiriWatcher::isShowing(platform()), c.shown);
        overlay().hide();
    }
}

TEST_F(SiriWatcherTest, NeedsSiriFieldToShowButNotToStayShown)
{
    // A window without Siri's field is not taken as the overlay.
    overlay().setHasField(false);
    overlay().show({"Bir bildirim"});
    auto w = watch();
    advance(1.0);
    EXPECT_FALSE(w->active()) << "a dialog without Siri's field";

    overlay().setHasField(true);
    overlay().say({"Bir bildirim"});
    advance(0.5);
    ASSERT_TRUE(w->active());
    // Once shown, losing the field does not hide it; the window alone keeps it shown.
    overlay().setHasField(false);
    overlay().say({"Cevap"});
    advance(2);
    EXPECT_TRUE(w->active()) << "the window alone keeps it shown";
}

TEST_F(SiriWatcherTest, NoProcessOrNoTrustMeansHiddenAndNoTexts)
{
    auto w = watch();
    advance(1);
    EXPECT_FALSE(w->active());
    EXPECT_TRUE(SiriWatcher::texts(platform()).empty());
    // With no overlay process, no PID is observed.
    EXPECT_EQ(w->observedPID(), 0);

    mac->privacy().setTrusted(false);
    overlay().show({"Ankara", "Güneşli"});
    advance(1);
    EXPECT_FALSE(w->active());
    EXPECT_TRUE(SiriWatcher::texts(platform()).empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(SiriWatcherTest, ReadsDistinctStaticTextsOfSystemDialogsOnly)
{
    // A no-break or ideographic space pads a text as much as an ASCII one.
    overlay().show({"  Ankara\n", "Ok", "Güneşli", "Ankara\u00A0", "\u300018°\u00A0"});
    EXPECT_EQ(SiriWatcher::texts(platform()), (std::vector<std::string> {"Ankara", "Güneşli", "18°"}));

    // The question being typed is never read, nor a window of another kind.
    auto& ax = mac->accessibility();
    const int32_t pid = overlay().pid();
    // Neither static text inside a text area nor static text in another window of the same process
    // may be read.
    auto field = ax.addElement(pid, {{"AXRole", std::string("AXTextArea")}, {"AXValue", std::string("yazılan")}});
    auto inField = ax.addElement(pid, {{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("içeride")}});
    ax.setChildren(field, {inField});
    auto other = ax.addWindow(pid);
    auto outside = ax.addElement(pid, {{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("dışarıda")}});
    ax.setChildren(other, {outside});
    auto dialog = ax.elementOfWindow(*overlay().window());
    // The dialog's first child is the group that holds its texts; the text area is added there
    // beside them.
    auto group = ax.copyElements(dialog, "AXChildren").value().front();
    auto children = ax.copyElements(group, "AXChildren").value();
    children.push_back(field);
    ax.setChildren(group, children);
    EXPECT_EQ(SiriWatcher::texts(platform()), (std::vector<std::string> {"Ankara", "Güneşli", "18°"}));
}

TEST_F(SiriWatcherTest, NotificationsBurstAndTheObserverFollowsTheProcess)
{
    // The process runs without showing, and the watcher attaches its observer to it at creation.
    overlay().start();
    auto w = watch();
    const int32_t first = overlay().pid();
    EXPECT_EQ(w->observedPID(), first);
    EXPECT_TRUE(w->isObserving());

    // The window's arrival is seen at once, well before the next poll.
    advance(0.1);
    overlay().show({"Merhaba"});
    // The arrival is seen by draining the loop alone, without advancing to a poll.
    mac->runUntilIdle();
    EXPECT_TRUE(w->active());

    overlay().hide();
    // The burst's re-checks within 0.41 s add up to the misses needed to hide.
    advance(0.41);
    EXPECT_FALSE(w->active()) << "the burst's re-checks count as misses";

    // A restart gives a new PID; within half a second the single observer has moved from the old
    // process to the new one.
    const int32_t second = overlay().restart();
    ASSERT_NE(second, first);
    advance(0.5);
    EXPECT_EQ(w->observedPID(), second);
    EXPECT_EQ(mac->accessibility().observerCount(first), 0);
    EXPECT_EQ(mac->accessibility().observerCount(second), 1);
    overlay().show({"Tekrar"});
    mac->runUntilIdle();
    EXPECT_TRUE(w->active());
}

TEST_F(SiriWatcherTest, DropsItsTimersObserverAndReChecksWhenReleased)
{
    overlay().show({"Merhaba"});
    auto w = watch();
    advance(0.5);
    ASSERT_TRUE(w->active());
    // Releasing the watcher while a burst runs removes its observer at once, and no later change
    // is reported.
    overlay().say({"Cevap"}); // a burst is under way
    w.reset();
    EXPECT_EQ(mac->accessibility().observerCount(overlay().pid()), 0);
    advance(1);
    EXPECT_EQ(changes, std::vector<bool> {true});
}

TEST_F(SiriWatcherTest, LogsTheWindowsWhenTheyChange)
{
    // The installation object stays alive while SupportLog lines are written and read back.
    const AppContext::Installation installation(platform());
    overlay().start();
    SiriWatcher::logWindows(platform(), 90);
    advance(1);
    SupportLog::waitForPendingLines();
    // Nothing tagged "[siri]" is logged before a window shows.
    EXPECT_EQ(SupportLog::tail(20).find("[siri]"), std::string::npos) << "nothing until a window shows";

    overlay().show({"Merhaba"});
    advance(0.3);
    overlay().hide();
    advance(0.3);
    SupportLog::waitForPendingLines();
    const std::string log = SupportLog::tail(20);
    const auto size = mainSize();
    // The expected line holds layer 21, origin 0,0, and a size 1 pt narrower than the screen by
    // 90% of its height, rounded.
    const std::string window = "[21 0,0 " + std::to_string(int(size.width - 1)) + "x"
        + std::to_string(int(std::lround(size.height * 0.9))) + " ad=";
    EXPECT_NE(log.find(window), std::string::npos) << log;
    EXPECT_NE(
        log.find("AX: 0:AXWindow/AXSystemDialog | 1:AXGroup/SiriUI | 2:AXTextField | 2:AXStaticText"),
        std::string::npos)
        << log;
    // After the hide, the log also holds the marker for no windows.
    EXPECT_NE(log.find("(pencere yok)"), std::string::npos) << log;
}

} // namespace
