/*
 * Exercises the accessibility view of app menu bars and the script verbs for pointer devices. The
 * first test walks a launched app's menu bar through AXMenuBar and AXChildren and presses an item.
 * It then checks that withdrawn trust, a rebuilt menu and an ended process each leave old elements
 * unusable. The second test parses and runs script verbs that tap the trackpad, which a multitouch
 * contact-frame callback observes, and that add and remove a mouse, which shows in the HID event
 * system's service list. The frame callback is a plain function pointer, so what it sees is kept
 * in globals behind a mutex.
 */
#include "base/Task.h"
#include "sim/Mac.h"
#include "sim/Script.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace irvo::test {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace {

    // Every access to g_frames goes through this lock: clearing and checking in the test, and
    // appending in recordFrame.
    std::mutex g_framesLock;
    std::vector<int32_t> g_frames; // touch counts, as a registered callback saw them

    // Matches the contact-frame callback signature, keeps only the touch count of each frame and
    // returns 0 every time.
    int32_t recordFrame(platform::Multitouch::DeviceRef, const void*, int32_t count, double, int32_t)
    {
        std::lock_guard lock(g_framesLock);
        g_frames.push_back(count);
        return 0;
    }

} // namespace

using SimPointerDevicesTest = MacFixture;

TEST_F(SimPointerDevicesTest, MenuBarsAnswerThroughAccessibility)
{
    mac->privacy().setTrusted(true);
    const int32_t safari = mac->workspace().launch("com.apple.Safari");
    mac->runUntilIdle();
    auto& ax = mac->platform().accessibility;
    // A failed AXChildren read becomes an empty list, so the size assertions below report the
    // failure.
    auto children = [&](AXElement e) { return ax.copyElements(e, "AXChildren").value_or(std::vector<AXElement> {}); };

    const AXElement app = ax.application(safari);
    auto bar = ax.copyAttribute(app, "AXMenuBar");
    ASSERT_TRUE(bar);
    // The launched app shows exactly two menus. The second menu's first child is its submenu,
    // which holds three items, and the middle one is Back.
    const auto menus = children(std::get<AXElement>(*bar));
    ASSERT_EQ(menus.size(), 2u);
    // at(0) throws if the second menu has no child, which ends the test instead of reading past
    // the end.
    const auto history = children(children(menus[1]).at(0));
    ASSERT_EQ(history.size(), 3u);
    const AXElement back = history[1];
    EXPECT_EQ(ax.copyAttribute(back, "AXTitle"), AXValue(std::string("Back")));
    EXPECT_EQ(ax.copyAttribute(back, "AXMenuItemCmdChar"), AXValue(std::string("[")));
    EXPECT_EQ(ax.copyAttribute(back, "AXMenuItemCmdModifiers"), AXValue(0.0));
    EXPECT_EQ(ax.pid(back), safari);
    EXPECT_TRUE(ax.performAction(back, "AXPress"));
    // The press is recorded as the owning pid paired with the item's title.
    EXPECT_EQ(mac->menuBars().presses(), (std::vector<sim::SimMenuBars::Press> {{safari, "Back"}}));
    // The other trees answer as before.
    EXPECT_EQ(ax.copyAttribute(app, "AXRole"), AXValue(std::string("AXApplication")));

    // Without trust nothing answers; a rebuilt menu or an ended process
    // leaves its old items destroyed.
    mac->privacy().setTrusted(false);
    // With trust withdrawn, the same element gives apiDisabled instead of performing the action.
    EXPECT_EQ(ax.performAction(back, "AXPress").error(), AXError::apiDisabled);
    mac->privacy().setTrusted(true);
    // Replacing the menu bar with the standard menus invalidates the Back element kept from the
    // old tree.
    mac->menuBars().setMenuBar(safari, sim::SimMenuBars::standardMenus("com.apple.Safari"));
    EXPECT_EQ(ax.performAction(back, "AXPress").error(), AXError::invalidUIElement);
    mac->workspace().terminate(safari);
    // Ending the process invalidates the menu bar element itself, not only its items.
    EXPECT_EQ(ax.copyElements(std::get<AXElement>(*bar), "AXChildren").error(), AXError::invalidUIElement);

    // An app without menus answers no menu bar.
    const int32_t music = mac->workspace().launch("com.apple.Music");
    // The application element is still valid, so the result is noValue rather than
    // invalidUIElement: the app has no menu bar.
    EXPECT_EQ(ax.copyAttribute(ax.application(music), "AXMenuBar").error(), AXError::noValue);
}

TEST_F(SimPointerDevicesTest, ScriptVerbsTapTheTrackpadAndPlugMice)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    // Each of these lines must be rejected at parse time. SCOPED_TRACE names the failing line in
    // the output.
    for (const char* bad :
         {"sim trackpad tap 6\n", "sim trackpad tap\n", "sim mouse add\n", "sim trackpad swipe 3\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::Script::parse(bad, "t.irvo", verbs));
    }
    // Parses the text, launches the script on the fixture loop and runs the loop until idle. It
    // returns true only when the completion ran and carried no error; if the script never
    // finished, done stays empty and the result is false.
    auto run = [&](const char* text) {
        auto script = sim::Script::parse(text, "t.irvo", verbs);
        EXPECT_TRUE(script);
        std::optional<std::optional<base::Error>> done;
        base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { done = error; }));
        loop().runUntilIdle();
        return done && !*done;
    };

    // The sim lists exactly one trackpad, and it reports itself as built in.
    auto framework = mac->platform().multitouch.load(sim::SimMultitouch::imagePath);
    ASSERT_TRUE(framework);
    auto list = framework->createList();
    ASSERT_EQ(list->devices.size(), 1u);
    EXPECT_TRUE(framework->isBuiltIn(list->devices[0]));
    {
        std::lock_guard lock(g_framesLock);
        g_frames.clear();
    }
    // Frames reach recordFrame only once the callback is registered and the device has been
    // started.
    framework->registerContactFrameCallback(list->devices[0], &recordFrame);
    framework->start(list->devices[0], 0);
    EXPECT_TRUE(run("sim trackpad tap 3\n"));
    {
        std::lock_guard lock(g_framesLock);
        // A three-finger tap shows as two frames of three touches and then one frame with no
        // touches.
        EXPECT_EQ(g_frames, (std::vector<int32_t> {3, 3, 0}));
    }

    auto client = mac->platform().hidEventSystem.createClient();
    // Counting the services first makes the later checks independent of the devices the scenario
    // already has.
    const size_t before = client->copyServices().size();
    EXPECT_TRUE(run("sim mouse add Travel Mouse\n"));
    const auto services = client->copyServices();
    ASSERT_EQ(services.size(), before + 1);
    // The newly added mouse appears last in the list, and its Product property carries the name
    // given in the script.
    EXPECT_EQ(client->copyProperty(services.back(), "Product"), platform::HIDValue(std::string("Travel Mouse")));
    EXPECT_TRUE(run("sim mouse remove Travel Mouse\n"));
    EXPECT_EQ(client->copyServices().size(), before);
    // Removing a mouse that is no longer present makes the script fail.
    EXPECT_FALSE(run("sim mouse remove Travel Mouse\n"));
}

} // namespace irvo::test
