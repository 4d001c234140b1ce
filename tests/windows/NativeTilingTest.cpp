/*
 * Checks that suppressing native window tiling, the title-bar double-click action and Command-Tab,
 * then giving them back, leaves the user's own settings as they were. Each test drives the
 * fixture's simulated Mac. It reads the window-manager and global preference domains, the markers
 * kept in the app's own defaults, and the distributed notifications. Suppressing saves the prior
 * values under a marker and writes the suppressing ones, and giving back writes the saved values
 * and removes the marker. Because markers live in defaults, a relaunch on the same home can give
 * back what a crashed run took, while an unreadable marker blocks the give-back.
 */
#include "windows/NativeTiling.h"
#include "base/Defaults.h"
#include "platform/Preferences.h"
#include "support/MacFixture.h"

namespace irvo::test {
namespace {

    using base::Value;

    class TakeoverTest : public MacFixture {
    protected:
        platform::Platform& p() { return mac->platform(); }
        base::Defaults& wm() { return mac->domain(NativeTiling::domain); }
        base::Defaults& global() { return mac->domain(platform::Preferences::globalDomain); }
        // Counts every distributed notification posted so far; comparing counts before and after a
        // call shows whether that call posted.
        size_t posts() { return mac->distributedNotifications().posted().size(); }
        // A relaunch after a crash: the same home, a new simulated Mac.
        void relaunch()
        {
            // Flushing before the reset lets the new Mac, built on the same home path, read the
            // markers the first one wrote; without it the crash test would find no marker.
            mac->flush();
            mac.reset();
            mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
        }
    };

    TEST_F(TakeoverTest, TilingRoundTripsKeepTheUsersValues)
    {
        // The two tiling keys as they stood before suppression, nullopt meaning absent, and what
        // each must read after the round trip.
        struct Case {
            const char* name;
            std::optional<Value> edge, top; // before
            Value edgeAfter, topAfter;
        };
        // An absent key comes back as true, and a value that is not a Bool comes back as true too
        // rather than as the stored string.
        const Case cases[] {
            {"absent before", std::nullopt, std::nullopt, true, true},
            {"user had edge tiling off", false, true, false, true},
            {"not a Bool counts as on", Value("x"), false, true, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Removing both keys first keeps a case from starting with the values the previous
            // case gave back.
            wm().remove("EnableTilingByEdgeDrag");
            wm().remove("EnableTopTilingByEdgeDrag");
            if (c.edge)
                wm().set("EnableTilingByEdgeDrag", *c.edge);
            if (c.top)
                wm().set("EnableTopTilingByEdgeDrag", *c.top);
            // The second suppress must keep the values saved by the first; had it saved the
            // already-false values, the first case would get false back instead of true.
            NativeTiling::setSuppressed(p(), true);
            NativeTiling::setSuppressed(p(), true); // the second keeps the first saved values
            EXPECT_EQ(wm().object("EnableTilingByEdgeDrag"), Value(false));
            EXPECT_EQ(wm().object("EnableTopTilingByEdgeDrag"), Value(false));
            EXPECT_EQ(mac->distributedNotifications().posted().back(), NativeTiling::changedNotification);
            NativeTiling::setSuppressed(p(), false);
            EXPECT_EQ(wm().object("EnableTilingByEdgeDrag"), c.edgeAfter);
            EXPECT_EQ(wm().object("EnableTopTilingByEdgeDrag"), c.topAfter);
            EXPECT_FALSE(mac->defaults().has(NativeTiling::savedKey));
        }
        const size_t before = posts();
        NativeTiling::setSuppressed(p(), false); // nothing saved: nothing written or posted
        EXPECT_EQ(posts(), before);
    }

    TEST_F(TakeoverTest, SuppressionSurvivesACrashAndIsGivenBackAfterIt)
    {
        // Only the edge key is set; the top key stays absent and so comes back as true.
        wm().set("EnableTilingByEdgeDrag", false);
        global().set(NativeDoubleClick::key, "Maximize");
        NativeTiling::setSuppressed(p(), true);
        NativeDoubleClick::setSuppressed(p(), true);
        // No give-back before the relaunch, as in a crash; the new run must still see the
        // suppressing values and both markers.
        relaunch();
        EXPECT_TRUE(mac->defaults().has(NativeTiling::savedKey));
        EXPECT_EQ(global().string(NativeDoubleClick::key), "None");
        NativeTiling::setSuppressed(p(), false);
        NativeDoubleClick::setSuppressed(p(), false);
        EXPECT_EQ(wm().object("EnableTilingByEdgeDrag"), Value(false));
        EXPECT_EQ(wm().object("EnableTopTilingByEdgeDrag"), Value(true));
        EXPECT_EQ(global().string(NativeDoubleClick::key), "Maximize");
    }

    TEST_F(TakeoverTest, RestoredMarkerStillForcesTheSuppressedValue)
    {
        // A marker that came back with restored settings while the system
        // holds the user's values.
        mac->defaults().set(NativeTiling::savedKey, base::Dictionary {{"EnableTilingByEdgeDrag", false}});
        mac->defaults().set(NativeDoubleClick::savedKey, "Minimize");
        wm().set("EnableTilingByEdgeDrag", true);
        global().set(NativeDoubleClick::key, "Maximize");
        // With markers already present, suppressing still writes false to both keys and "None" to
        // the action, but keeps each existing marker as it is, so the saved "Minimize" is
        // untouched.
        NativeTiling::setSuppressed(p(), true);
        NativeDoubleClick::setSuppressed(p(), true);
        EXPECT_EQ(wm().object("EnableTilingByEdgeDrag"), Value(false));
        EXPECT_EQ(wm().object("EnableTopTilingByEdgeDrag"), Value(false));
        EXPECT_EQ(global().string(NativeDoubleClick::key), "None");
        EXPECT_EQ(mac->defaults().string(NativeDoubleClick::savedKey), "Minimize"); // kept
    }

    TEST_F(TakeoverTest, UnreadableTilingMarkerBlocksBothWays)
    {
        mac->defaults().set(NativeTiling::savedKey, base::Dictionary {{"EnableTilingByEdgeDrag", "yes"}});
        wm().set("EnableTilingByEdgeDrag", true);
        // The marker dictionary holds a value that is not a Bool, so the give-back leaves both the
        // marker and the key as they were.
        NativeTiling::setSuppressed(p(), false);
        EXPECT_TRUE(mac->defaults().has(NativeTiling::savedKey));
        EXPECT_EQ(wm().object("EnableTilingByEdgeDrag"), Value(true));
        // Not a dictionary at all: counts as absent, a suppress replaces it.
        mac->defaults().set(NativeTiling::savedKey, 3);
        NativeTiling::setSuppressed(p(), true);
        EXPECT_TRUE(mac->defaults().dictionary(NativeTiling::savedKey));
    }

    TEST_F(TakeoverTest, DoubleClickActionAbsentBeforeIsRemovedAgain)
    {
        NativeDoubleClick::setSuppressed(p(), true);
        // An absent action is saved as an empty string, and the give-back removes the key instead
        // of writing that value.
        EXPECT_EQ(mac->defaults().string(NativeDoubleClick::savedKey), "");
        EXPECT_EQ(global().string(NativeDoubleClick::key), "None");
        NativeDoubleClick::setSuppressed(p(), false);
        EXPECT_FALSE(global().has(NativeDoubleClick::key));
        EXPECT_FALSE(mac->defaults().has(NativeDoubleClick::savedKey));
        EXPECT_GE(mac->preferences().synchronizations(platform::Preferences::globalDomain), 2);
    }

    TEST_F(TakeoverTest, CommandTabTakenAndGivenBack)
    {
        using platform::Event;
        // Taking over turns off the two symbolic hot keys and sets the marker, so the injected
        // command-tab event no longer shows the system switcher.
        SystemHotKeys::setCommandTabTakenOver(p(), true);
        EXPECT_FALSE(mac->symbolicHotKeys().isEnabled(1));
        EXPECT_FALSE(mac->symbolicHotKeys().isEnabled(2));
        EXPECT_TRUE(mac->defaults().boolValue(SystemHotKeys::takenKey));
        Event tab = Event::keyboard(48, true);
        tab.flags = platform::EventFlags::command;
        mac->events().inject(tab);
        EXPECT_EQ(mac->symbolicHotKeys().systemSwitcherShown(), 0);

        SystemHotKeys::setCommandTabTakenOver(p(), false);
        EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1) && mac->symbolicHotKeys().isEnabled(2));
        // With true as the fallback, an absent marker would not read false, so giving back leaves
        // the marker stored as false.
        EXPECT_FALSE(mac->defaults().boolValue(SystemHotKeys::takenKey, true));
        mac->events().inject(tab);
        EXPECT_EQ(mac->symbolicHotKeys().systemSwitcherShown(), 1);

        // Without the private call nothing changes, the marker included.
        mac->symbolicHotKeys().setSymbolAvailable(false);
        // With the private call gone, the takeover changes nothing: the hot keys stay on and the
        // marker keeps the false from the give-back.
        SystemHotKeys::setCommandTabTakenOver(p(), true);
        EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1));
        EXPECT_FALSE(mac->defaults().boolValue(SystemHotKeys::takenKey, true));
    }

} // namespace
} // namespace irvo::test
