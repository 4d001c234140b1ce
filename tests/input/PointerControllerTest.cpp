/*
 * Exercises PointerController, which keeps scroll and pointer preferences, the system's
 * natural-scrolling and swipe settings, and a scroll event tap on its own thread in step. Setters
 * such as setVerticalNatural, setHorizontalNatural, setAction and updatePointer store the
 * preferences and push derived flags into the tap state. They also start or stop the tap,
 * depending on whether anything needs it and whether the process is trusted. Taking over a swipe
 * saves the system's value and gives it back when released, when trust is lost or at shutdown. The
 * tests read the controller's observable values with peek and the tap state's atomics with load.
 */
#include "input/PointerController.h"
#include "app/AppContext.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "controls/VolumeHUD.h"
#include "input/MultitouchMonitor.h"
#include "input/NavigationPerformer.h"
#include "input/ScrollTapState.h"
#include "input/ScrollTapThread.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    using platform::Event;
    using platform::EventType;
    using sim::SimScrolling;
    namespace Field = platform::EventField;

    class PointerControllerTest : public MacFixture {
    protected:
        PointerControllerTest() { mac->privacy().setTrusted(true); }

        PointerController& make()
        {
            // Assignment destroys any previous controller once the new one exists, so tests that
            // loop over cases start each case with a fresh controller.
            controller = std::make_unique<PointerController>(mac->platform());
            return *controller;
        }
        base::Defaults& global() { return mac->domain(platform::Preferences::globalDomain); }
        std::optional<base::Value> system(const char* key) { return global().object(key); }
        std::string stored(const char* key)
        {
            // The raw stored data comes back as text, or "absent" when the key is missing, so both
            // can be compared as strings.
            auto data = mac->defaults().data(key);
            return data ? base::toString(*data) : "absent";
        }
        std::map<std::string, base::Value> saved()
        {
            // An absent dictionary reads as empty, so tests check for emptiness rather than
            // presence.
            return mac->defaults().dictionary(PointerController::savedSwipeNavigationKey).value_or(base::Dictionary {});
        }
        // The vertical point deltas of the scroll events that came out of the taps.
        std::vector<int64_t> deliveredScrolls()
        {
            std::vector<int64_t> out;
            for (const auto& e : mac->events().delivered())
                if (e.type == EventType::scrollWheel)
                    out.push_back(e.integerField(Field::scrollWheelEventPointDeltaAxis1));
            return out;
        }

        AppContext::Installation context {mac->platform()};
        std::unique_ptr<PointerController> controller;
    };

    TEST_F(PointerControllerTest, AClassicMouseUnderNaturalScrollingRunsTheTapForTheMouseOnly)
    {
        auto& c = make();
        EXPECT_TRUE(c.systemNatural.peek()) << "missing reads as natural";
        EXPECT_FALSE(c.isActive.peek()) << "nothing needs the tap yet";

        c.setVerticalNatural(false, PointingDevice::mouse);
        // Only the field that was set is stored; the mouse's horizontal setting and the trackpad
        // are left out.
        EXPECT_EQ(stored(PointerController::scrollPreferencesKey), R"({"mouse":{"verticalNatural":false}})");
        EXPECT_TRUE(c.tapState().invertMouseVertical.load());
        EXPECT_FALSE(c.tapState().invertTrackpadVertical.load());
        EXPECT_TRUE(c.isActive.peek());
        ASSERT_TRUE(c.tapThread());
        // The tap thread starts its loop on its own; spinning until loop() is non-null ensures the
        // tap is running before events are injected.
        while (!c.tapThread()->loop())
            std::this_thread::yield();
        EXPECT_TRUE(c.hasStatusTimer());

        mac->scrolling().wheel(1);
        mac->scrolling().trackpadSwipe(0, 20, 1);
        // The mouse wheel's delta comes out negated as -10, while the trackpad's 20 and 10 keep
        // their sign, because only the mouse is inverted.
        EXPECT_EQ(deliveredScrolls(), (std::vector<int64_t> {-10, 0, 20, 0, 10, 0}));
        // Advancing the clock lets the status timer run; the last scroll came from the trackpad,
        // and no tap failure was reported.
        advance(1);
        EXPECT_EQ(c.lastDetected.peek(), PointingDevice::trackpad);
        EXPECT_FALSE(c.tapFailed.peek());

        // A remapped back button: swallowed on the tap thread, acted on here.
        c.setAction(ButtonAction::showDesktop, MouseButton::back);
        mac->events().clearRecords();
        // Both halves of a button-3 click are injected. With back mapped to showDesktop neither is
        // delivered, and the action runs only after the main loop drains.
        for (EventType type : {EventType::otherMouseDown, EventType::otherMouseUp}) {
            Event e = Event::mouse(type, {500, 400}, platform::MouseButton::center);
            e.setIntegerField(Field::mouseEventButtonNumber, 3);
            mac->events().inject(e);
        }
        EXPECT_TRUE(mac->events().delivered().empty());
        mac->runUntilIdle();
        using Open = sim::SimWorkspace::ConfiguredOpen;
        // showDesktop opens Mission Control with the argument "1".
        EXPECT_EQ(
            mac->workspace().configuredOpens(),
            (std::vector<Open> {{"/System/Applications/Mission Control.app", {"1"}, false}}));

        // The system setting turns classic: the mouse agrees now, and the
        // trackpad follows the system.
        mac->scrolling().setSystemNatural(false);
        mac->runUntilIdle();
        // Once the system is classic too, the mouse's stored false matches it, so neither device
        // is left inverted.
        EXPECT_FALSE(c.systemNatural.peek());
        EXPECT_FALSE(c.verticalNatural(PointingDevice::trackpad));
        EXPECT_FALSE(c.tapState().invertMouseVertical.load());
        EXPECT_FALSE(c.tapState().invertTrackpadVertical.load());
    }

    TEST_F(PointerControllerTest, TakingOverTheSwipeSavesTheSystemValueAndGivesItBack)
    {
        // Each case sets the system's mouse swipe value, takes the swipe over by turning
        // horizontal natural off, and then releases it.
        const char* key = PointerController::swipeKey(PointingDevice::mouse);
        struct Case {
            const char* name;
            std::optional<bool> before;
            bool saved, navigates;
        };
        // An absent value is saved as true, so releasing writes true back rather than removing the
        // key; the tap navigates and stays active only when the saved value was true.
        const Case cases[] = {
            {"off", false, false, false},
            {"absent", std::nullopt, true, true},
            {"on", true, true, true},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            if (k.before)
                global().set(key, base::Value(*k.before));
            else
                global().remove(key);
            auto& c = make();
            c.setHorizontalNatural(false, PointingDevice::mouse);
            EXPECT_EQ(saved(), (base::Dictionary {{key, base::Value(k.saved)}}));
            // While taken over, the system value is forced off, whatever it was before.
            EXPECT_EQ(system(key), base::Value(false));
            EXPECT_EQ(c.tapState().navigateMouse.load(), k.navigates);
            EXPECT_FALSE(c.tapState().navigateTrackpad.load());
            EXPECT_EQ(c.isActive.peek(), k.navigates);

            c.setHorizontalNatural(true, PointingDevice::mouse);
            EXPECT_TRUE(saved().empty());
            // Releasing restores the saved value and empties the saved dictionary, and nothing
            // else keeps the tap running.
            EXPECT_EQ(system(key), base::Value(k.saved));
            EXPECT_FALSE(c.tapState().navigateMouse.load());
            EXPECT_FALSE(c.isActive.peek());
        }
    }

    TEST_F(PointerControllerTest, ATakenOverTrackpadSwipeNavigatesAndShowsTheHud)
    {
        auto& c = make();
        // The system swipe key is absent here, which counts as on, so taking over the trackpad's
        // horizontal swipe makes it navigate.
        c.setHorizontalNatural(false, PointingDevice::trackpad);
        ASSERT_TRUE(c.tapState().navigateTrackpad.load());
        while (!c.tapThread()->loop())
            std::this_thread::yield();
        // A horizontal trackpad swipe of 120 becomes a navigation. The loop is drained, the
        // performer settled and the loop drained again, so its queued work and the HUD all land.
        mac->scrolling().trackpadSwipe(120, 0, 2);
        mac->runUntilIdle();
        NavigationPerformer::shared()->settle();
        mac->runUntilIdle();
        ASSERT_TRUE(VolumeHUD::shared().panel());
        auto* host = VolumeHUD::shared().panel()->host();
        host->update();
        // İleri is the forward title, so this swipe navigated forward.
        EXPECT_EQ(host->find(ui::Query::id(std::string("title"))).text(), "İleri");
    }

    TEST_F(PointerControllerTest, LosingTrustStopsEverythingAndShutdownRestoresAll)
    {
        global().set(PointerController::swipeKey(PointingDevice::trackpad), base::Value(true));
        auto& c = make();
        c.setHorizontalNatural(false, PointingDevice::trackpad);
        c.setVerticalNatural(false, PointingDevice::trackpad);
        ASSERT_TRUE(c.isActive.peek());
        // tapFailed is set by hand so the test can show that stopping clears it.
        c.tapFailed.set(true);

        mac->privacy().setTrusted(false);
        // refreshSystem sees the lost trust and stops everything: the tap thread, the status timer
        // and the event taps are gone, and the taken-over swipe is given back.
        c.refreshSystem();
        EXPECT_FALSE(c.isActive.peek());
        EXPECT_FALSE(c.tapThread());
        EXPECT_FALSE(c.hasStatusTimer());
        EXPECT_FALSE(c.tapFailed.peek());
        EXPECT_EQ(system(PointerController::swipeKey(PointingDevice::trackpad)), base::Value(true));
        EXPECT_TRUE(saved().empty());
        EXPECT_EQ(ScrollTapThread::liveThreads(), 0);
        EXPECT_EQ(mac->events().tapCount(), 0u);

        // Trusted again, with acceleration off too; then the app quits right
        // after a start.
        mac->privacy().setTrusted(true);
        // disableAcceleration makes the next start write the pointer acceleration as well.
        c.updatePointer([](PointerPreferences& p) { p.disableAcceleration = true; });
        c.refreshSystem();
        EXPECT_TRUE(c.isActive.peek());
        EXPECT_TRUE(c.acceleration().touched());
        EXPECT_EQ(system(PointerController::swipeKey(PointingDevice::trackpad)), base::Value(false));
        // shutdown right after a start gives back the acceleration and the swipe value, and
        // removes the saved-swipe key altogether.
        c.shutdown();
        EXPECT_FALSE(c.acceleration().touched());
        EXPECT_EQ(system(PointerController::swipeKey(PointingDevice::trackpad)), base::Value(true));
        EXPECT_FALSE(mac->defaults().has(PointerController::savedSwipeNavigationKey));
        EXPECT_EQ(ScrollTapThread::liveThreads(), 0);
        EXPECT_EQ(mac->events().tapCount(), 0u);
    }

    TEST_F(PointerControllerTest, OnlyRealChangesAreSavedAndApplied)
    {
        auto& c = make();
        // Setting back to system and writing default preferences are no changes, so nothing is
        // stored.
        c.setAction(ButtonAction::system, MouseButton::back);
        c.setPointer(PointerPreferences {});
        EXPECT_EQ(stored(PointerController::pointerPreferencesKey), "absent");

        c.setAction(ButtonAction::forward, MouseButton::back);
        // The back button is stored under its number "3", and its action reaches the tap state.
        EXPECT_EQ(c.pointer.peek().buttons, (std::map<std::string, ButtonAction> {{"3", ButtonAction::forward}}));
        EXPECT_EQ(c.tapState().backAction.load(), ButtonAction::forward);
        c.setAction(ButtonAction::system, MouseButton::back);
        // Returning to system removes the entry instead of storing it, and with nothing left
        // needing it, the tap stops.
        EXPECT_TRUE(c.pointer.peek().buttons.empty());
        EXPECT_FALSE(c.isActive.peek());

        c.updatePointer([](PointerPreferences& p) {
            p.smoothScrolling = true;
            p.scrollSpeed = 2;
            p.scrollSmoothness = 1;
        });
        // Smooth scrolling at speed 2 and smoothness 1 sets the tap's step to 96 and its time
        // constant to 0.25; smooth scrolling is enough on its own to keep the tap active.
        EXPECT_DOUBLE_EQ(c.tapState().scrollStep.load(), 96);
        EXPECT_DOUBLE_EQ(c.tapState().scrollTau.load(), 0.25);
        EXPECT_TRUE(c.isActive.peek());

        // Back to the system with no entry still writes the map.
        c.resetToSystem(PointingDevice::mouse);
        EXPECT_EQ(stored(PointerController::scrollPreferencesKey), "{}");

        // Three-finger tap alone needs no scroll tap.
        c.updatePointer([](PointerPreferences& p) {
            p = {};
            p.trackpadMiddleClick = true;
        });
        // Trackpad middle click is switched on in the shared MultitouchMonitor while the scroll
        // tap stays off.
        EXPECT_FALSE(c.isActive.peek());
        EXPECT_TRUE(MultitouchMonitor::shared()->middleClickEnabled.load());
    }

    TEST_F(PointerControllerTest, AskingForTrustPollsUntilItIsGranted)
    {
        mac->privacy().setTrusted(false);
        auto& c = make();
        // This preference needs the tap, but the process is untrusted, so the tap waits for trust.
        c.setVerticalNatural(false, PointingDevice::mouse);
        EXPECT_FALSE(c.isActive.peek());
        c.requestAccessibility();
        // After three seconds of polling without trust, the timer is still running.
        advance(3);
        EXPECT_TRUE(c.hasTrustTimer());
        mac->privacy().setTrusted(true);
        // Once trust is granted, a poll within 1.5 seconds stops the timer and starts the tap that
        // the earlier preference asked for.
        advance(1.5);
        EXPECT_FALSE(c.hasTrustTimer());
        EXPECT_TRUE(c.isTrusted.peek());
        EXPECT_TRUE(c.isActive.peek());
    }

} // namespace
} // namespace irvo::test
