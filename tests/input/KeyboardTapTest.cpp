/*
 * Tests KeyboardTap's handler chain with InputFixture's three handlers. Each event goes through
 * the handlers in order until one returns true, and a claimed event never reaches the app.
 * Unclaimed events are delivered unchanged. The tests also cover the system's Command-Tab hot key,
 * the app's own synthetic events, the notice that the tap was disabled, installing and removing
 * the tap by trust, and a cleared KeyboardTap::current.
 */
#include "InputFixture.h"

#include "app/SyntheticEvent.h"

namespace irvo::test {
namespace {

    using KeyboardTapTest = InputFixture;

    TEST_F(KeyboardTapTest, ClaimedKeyStopsTheChainAndNeverReachesTheApp)
    {
        wire();
        // Turning hot key 1 off lets Command-Tab reach the tap. While it is on, the system
        // switcher takes the key first, as the next test shows.
        mac->symbolicHotKeys().setEnabled(1, false);
        press(48, EventFlags::command);
        // The switcher claimed the key down; the key up went through all three.
        const std::vector<std::pair<int, EventType>> expected {
            {0, EventType::keyDown}, {0, EventType::keyUp}, {1, EventType::keyUp}, {2, EventType::keyUp}};
        // Handler 0 claims only the key down, so the key up runs through all three handlers.
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(deliveredDowns().empty());
    }

    TEST_F(KeyboardTapTest, SystemSwitcherTakesCommandTabWhileItsHotKeyIsOn)
    {
        wire();
        press(48, EventFlags::command);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(mac->symbolicHotKeys().systemSwitcherShown(), 1);
    }

    TEST_F(KeyboardTapTest, UnclaimedEventsPassUnchangedAfterEveryHandler)
    {
        wire();
        flags(EventFlags::shift);
        press(0); // "a", an ordinary key
        // Nine entries are three events (flags, down, up) each seen by three handlers.
        ASSERT_EQ(seen.size(), 9u);
        auto delivered = mac->events().delivered();
        ASSERT_EQ(delivered.size(), 3u);
        EXPECT_EQ(delivered[0].type, EventType::flagsChanged);
        EXPECT_EQ(delivered[0].flags, EventFlags::shift);
        EXPECT_EQ(delivered[1].charactersIgnoringModifiers, "a");
        // Nothing outside the Finder's keys asks the Accessibility API.
        EXPECT_EQ(mac->accessibility().reads(), 0);
    }

    TEST_F(KeyboardTapTest, OwnSyntheticEventsPassWithoutAnyHandler)
    {
        wire();
        // Events posted through SyntheticEvent skip every handler, even a ⌘Tab that handler 0
        // would claim.
        SyntheticEvent::postKey(mac->events(), 48, EventFlags::command);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(deliveredDowns().size(), 1u);
    }

    TEST_F(KeyboardTapTest, DisabledNoticeReenablesTheTap)
    {
        wire();
        mac->events().disableTapByTimeout(0);
        EXPECT_TRUE(seen.empty()); // the notice is not a key for the handlers
        press(0);
        // Six entries are a down and an up, each seen by three handlers.
        EXPECT_EQ(seen.size(), 6u); // enabled again: down and up through three handlers
    }

    TEST_F(KeyboardTapTest, RefreshInstallsOneTapAndRemovesItWithoutTrust)
    {
        tap->refresh();
        // A second refresh while the tap is installed does not add another tap.
        tap->refresh();
        EXPECT_EQ(mac->events().tapCount(), 1u);
        mac->privacy().setTrusted(false);
        tap->refresh();
        EXPECT_FALSE(tap->isInstalled());
        EXPECT_EQ(mac->events().tapCount(), 0u);
        // Without trust keys reach the app unfiltered.
        wire();
        mac->symbolicHotKeys().setEnabled(1, false);
        press(48, EventFlags::command);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(deliveredDowns().size(), 1u);
    }

    TEST_F(KeyboardTapTest, GoneInstancePassesEvents)
    {
        wire();
        // With no current instance the tap passes events straight to the app, and no handler runs.
        KeyboardTap::current.reset();
        mac->symbolicHotKeys().setEnabled(1, false);
        press(48, EventFlags::command);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(deliveredDowns().size(), 1u);
    }

} // namespace
} // namespace irvo::test
