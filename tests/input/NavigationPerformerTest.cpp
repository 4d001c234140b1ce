/*
 * Drives NavigationPerformer against a simulated Mac and checks which of its two routes each back
 * or forward takes. It either presses a front app's menu item whose command character matches, or
 * clicks mouse button 3 or 4 when none matches. Each test goes through navigate, which queues the
 * request on the main loop, drains it, and then reads the performer's cache size from settle. The
 * tests count menu bar reads to see when a cached item is reused and when the menus are searched
 * again, and read the posted events to see the fallback clicks.
 */
#include "input/NavigationPerformer.h"
#include "app/AppContext.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

namespace irvo::test {

using Menus = std::vector<sim::SimMenuBars::Menu>;
using Press = sim::SimMenuBars::Press;

// A trusted Mac with Safari in front; its History menu has Back (Command-[)
// and Forward (Command-]).
class NavigationPerformerTest : public MacFixture {
protected:
    NavigationPerformerTest()
    {
        mac->privacy().setTrusted(true);
        // Safari is launched and activated here, so every test starts with it frontmost unless it
        // brings another app forward; runUntilIdle lets the activation land before the first
        // navigation.
        safari = mac->workspace().launch("com.apple.Safari");
        mac->workspace().activate(safari);
        mac->runUntilIdle();
    }

    // One navigation, carried through the main loop and the queue.
    size_t navigate(NavigationDirection direction)
    {
        NavigationPerformer::perform(mac->platform().mainLoop, direction);
        mac->runUntilIdle();
        // settle reports how many apps the performer's cache holds, and navigate hands that count
        // back for TheCacheHoldsTwentyApps.
        return NavigationPerformer::shared()->settle();
    }

    // Mouse buttons clicked by the fallback, with the app's mark.
    std::vector<int64_t> clickedButtons() const
    {
        std::vector<int64_t> out;
        // Only otherMouseDown events are taken, so each click counts once whatever else is posted
        // with it.
        for (const auto& e : mac->events().posted())
            if (e.type == platform::EventType::otherMouseDown)
                out.push_back(e.integerField(platform::EventField::mouseEventButtonNumber));
        return out;
    }

    int32_t launchFront(const std::string& bundleID, Menus menus)
    {
        const int32_t pid = mac->workspace().launch(bundleID);
        // The menus are set before activation, so the new front app already has them when the next
        // navigation reads its menu bar; no runUntilIdle follows here, because navigate drains the
        // loop itself.
        mac->menuBars().setMenuBar(pid, std::move(menus));
        mac->workspace().activate(pid);
        return pid;
    }

    AppContext::Installation context {mac->platform()};
    int32_t safari = 0;
};

TEST_F(NavigationPerformerTest, PressesTheMenuItemAndReusesItUntilItIsGone)
{
    navigate(NavigationDirection::back);
    navigate(NavigationDirection::back);
    EXPECT_EQ(mac->menuBars().presses(), (std::vector<Press> {{safari, "Back"}, {safari, "Back"}}));
    EXPECT_EQ(mac->menuBars().menuBarReads(), 1); // the second press came from the cache

    navigate(NavigationDirection::forward);
    EXPECT_EQ(mac->menuBars().presses().back(), (Press {safari, "Forward"}));
    EXPECT_EQ(mac->menuBars().menuBarReads(), 1); // both found in one search

    // The app rebuilds its menus: the cached item answers -25202, the menus
    // are searched again and the new item is pressed.
    mac->menuBars().setMenuBar(safari, {{"Go", {{"Previous Page", "[", 0}}}});
    navigate(NavigationDirection::back);
    EXPECT_EQ(mac->menuBars().presses().back(), (Press {safari, "Previous Page"}));
    EXPECT_EQ(mac->menuBars().menuBarReads(), 2);
    // Every navigation here found a menu item, so the mouse-button fallback never ran.
    EXPECT_TRUE(clickedButtons().empty());
}

TEST_F(NavigationPerformerTest, WithoutAMenuItemTheMouseButtonIsClicked)
{
    // Command-Shift-[ is not Back; an item without a command character is skipped.
    launchFront(
        "com.apple.Terminal",
        {{"Window", {{"Show Previous Tab", "[", sim::SimMenuBars::shiftModifier}, {"Minimize", std::nullopt, 0}}}});
    navigate(NavigationDirection::back);
    navigate(NavigationDirection::forward);
    navigate(NavigationDirection::back);
    // Back clicks button 3 and forward clicks button 4, in the order they were asked for.
    EXPECT_EQ(clickedButtons(), (std::vector<int64_t> {3, 4, 3}));
    EXPECT_EQ(mac->menuBars().menuBarReads(), 3); // searched every time
    EXPECT_TRUE(mac->menuBars().presses().empty());
    for (const auto& e : mac->events().posted())
        EXPECT_EQ(e.integerField(platform::EventField::eventSourceUserData), 0x4952564F);
}

TEST_F(NavigationPerformerTest, TheLayoutsKeyInThatPlaceCounts)
{
    mac->inputSources().select(sim::SimInputSources::turkishQ);
    EXPECT_EQ(
        NavigationPerformer::acceptedCharacters(mac->inputSources(), NavigationDirection::back),
        (std::set<std::string> {"Ğ", "["}));
    // The menu item uses lowercase ğ while the accepted set holds Ğ, yet Geri is pressed, so the
    // match does not depend on case; forward reaches İleri through Ü the same way.
    const int32_t pid = launchFront("com.apple.Terminal", {{"Git", {{"Geri", "ğ", 0}, {"İleri", "Ü", 0}}}});
    navigate(NavigationDirection::back);
    navigate(NavigationDirection::forward);
    EXPECT_EQ(mac->menuBars().presses(), (std::vector<Press> {{pid, "Geri"}, {pid, "İleri"}}));
}

TEST_F(NavigationPerformerTest, TheCacheHoldsTwentyApps)
{
    EXPECT_EQ(navigate(NavigationDirection::back), 1u);
    for (int i = 0; i < 19; ++i)
        launchFront("test.app" + std::to_string(i), {});
    size_t cached = 0;
    for (int i = 0; i < 19; ++i) {
        mac->workspace().activate(*mac->workspace().pid("test.app" + std::to_string(i)));
        cached = navigate(NavigationDirection::back);
    }
    // One Safari entry from the first navigation plus nineteen test apps make twenty.
    EXPECT_EQ(cached, 20u);
    launchFront("test.app.21st", {});
    // A twenty-first app does not grow the cache to 21: the count falls back to 1.
    EXPECT_EQ(navigate(NavigationDirection::back), 1u);
}

TEST_F(NavigationPerformerTest, NothingWithoutAFrontApp)
{
    for (const auto& app : mac->workspace().runningApplications())
        mac->workspace().terminate(app.processIdentifier);
    mac->runUntilIdle();
    ASSERT_FALSE(mac->workspace().frontmostApplication());
    // With nothing frontmost, navigate neither presses a menu item nor clicks.
    navigate(NavigationDirection::back);
    EXPECT_TRUE(clickedButtons().empty());
}

} // namespace irvo::test
