/*
 * Tests DemoHook, which listens for a distributed notification whose object names a demo command
 * and then drives the island: sample banners, a made-up call, Siri, a timer or alarm, a made-up
 * transfer, or a capture of the screen band around the notch. A command acts only if the setting
 * key was true when the island was attached, so each test sets defaults before attached().
 * attached() builds the objects that attach needs and keeps them as members, so they outlive the
 * island until the destructor drops it. post sends one command and runs queued work so its effects
 * can be checked at once, and untouched checks that nothing was started. The last test calls
 * DemoHook::run directly for the slider command and checks what it wrote to the support log.
 */
#include "island/DemoHook.h"
#include "IslandFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "base/Defaults.h"
#include "island/IslandCapture.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "ui/Canvas.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

using Banner = island::Banner;

class DemoHookTest : public test::IslandFixture {
protected:
    ~DemoHookTest() override
    {
        // The island goes first because it refers to the member objects it was attached to. The
        // log is then flushed so no line is written after the test.
        dropIsland();
        SupportLog::waitForPendingLines();
    }

    NotchIsland& attached()
    {
        // Each call replaces the objects from any earlier call. runUntilIdle lets work queued
        // during attach finish before a command is posted.
        devices = std::make_unique<DeviceStore>(platform());
        meter = std::make_unique<InputMeter>(platform());
        keepAwake = std::make_unique<KeepAwake>(platform());
        battery = std::make_unique<HeadphoneBattery>(platform());
        island().attach(*devices, *meter, *keepAwake, *battery);
        mac->runUntilIdle();
        return island();
    }
    void post(std::optional<std::string> command)
    {
        // A nullopt command posts the notification with no object.
        mac->distributedNotifications().post(DemoHook::notification, std::move(command));
        mac->runUntilIdle();
    }
    // Nothing the commands could have started.
    bool untouched()
    {
        auto& isl = island();
        // Covers every kind of command: banners, call, countdown, Siri, transfer, and any screen
        // capture attempt.
        return !isl.banner() && !isl.call.peek() && !isl.ownCountdown.peek() && !isl.siriActive.peek()
            && !isl.transfer.peek() && mac->screenCapture().displayCaptures().empty();
    }
    template <class K> const K* shown()
    {
        const auto& b = island().banner();
        return b ? std::get_if<K>(&b->kind) : nullptr;
    }
    std::string log()
    {
        // Log lines are written in the background, so this waits for them before reading the last
        // 20.
        SupportLog::waitForPendingLines();
        return SupportLog::tail(20);
    }

    AppContext::Installation installation {platform()};
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<InputMeter> meter;
    std::unique_ptr<KeepAwake> keepAwake;
    std::unique_ptr<HeadphoneBattery> battery;
};

// Every command the tests use, posted to show that none of them acts while the hook is off.
const char* const allCommands[] = {"airpods", "charging", "copied",  "keepawake", "timer",   "alarm",
                                   "call",    "siri",     "capture", "airdrop",   "download"};

TEST_F(DemoHookTest, WithoutTheSettingAtAttachNoCommandActs)
{
    attached();
    for (const char* command : allCommands)
        post(command);
    EXPECT_TRUE(untouched());

    // Switched on later: still nothing until the next launch.
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    for (const char* command : allCommands)
        post(command);
    EXPECT_TRUE(untouched());
}

TEST_F(DemoHookTest, SetToFalseIsOffToo)
{
    // An explicit false is treated the same as an absent key.
    mac->defaults().set(DemoHook::settingKey, base::Value(false));
    attached();
    post("charging");
    EXPECT_TRUE(untouched());
}

TEST_F(DemoHookTest, BannerCommandsAndWhatIsIgnored)
{
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    auto& isl = attached();
    // Commands must match exactly and in lower case: a capitalized name, an empty string, no
    // object and all caps each do nothing.
    for (auto ignored :
         {std::optional<std::string>("Charging"), std::optional<std::string>(""), std::optional<std::string>(),
          std::optional<std::string>("AIRPODS")}) {
        post(ignored);
        EXPECT_TRUE(untouched()) << ignored.value_or("(no object)");
    }

    post("airpods");
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(shown<Banner::Airpods>()->levels.size(), 3u);

    post("charging");
    ASSERT_TRUE(shown<Banner::Charging>());
    // The charging banner shows the simulated battery's charge, and a fixed 64 when there is no
    // battery entry.
    EXPECT_EQ(shown<Banner::Charging>()->percent, 80) << "the simulated laptop's own charge";
    mac->powerSources().setBatteryEntry(std::nullopt);
    post("charging");
    EXPECT_EQ(shown<Banner::Charging>()->percent, 64) << "a Mac without a battery";
    // Each demo banner is timed and gone after its wait: 3.5 s for charging, 1.8 s for copied, 2.2
    // s for keep-awake.
    advance(3.5);
    EXPECT_FALSE(isl.banner());

    post("copied");
    ASSERT_TRUE(shown<Banner::Copied>());
    EXPECT_EQ(shown<Banner::Copied>()->text, "Merhaba, bu bir deneme metni.");
    advance(1.8);
    EXPECT_FALSE(isl.banner());

    post("keepawake");
    ASSERT_TRUE(shown<Banner::KeepAwake>());
    EXPECT_EQ(*shown<Banner::KeepAwake>(), (Banner::KeepAwake {true, "1 saat"}));
    advance(2.2);
    EXPECT_FALSE(isl.banner());
}

TEST_F(DemoHookTest, CallTimerAlarmAndSiriRunOnTheirOwn)
{
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    auto& isl = attached();
    const auto start = mac->clock().now();

    post("call");
    ASSERT_TRUE(isl.call.peek());
    EXPECT_EQ(*isl.call.peek(), (NotchIsland::Call {"demo.zoom", "Zoom", start}));
    // The demo call ends itself after 30 s. It is present at 29.9 s and cleared at 30.0 s, even
    // though a different call was set in between.
    advance(29.9);
    EXPECT_TRUE(isl.call.peek()) << "no poll ends a demo call";
    // A real call set meanwhile goes too: the end clears whatever is set.
    isl.call = NotchIsland::Call {"us.zoom.xos", "Zoom", mac->clock().now()};
    advance(0.1);
    EXPECT_FALSE(isl.call.peek());

    post("siri");
    EXPECT_TRUE(isl.siriActive.peek());
    advance(5);
    EXPECT_FALSE(isl.siriActive.peek());

    // The demo timer runs 15 s and then rings like a real one, with the alarm sound going.
    post("timer");
    ASSERT_TRUE(isl.ownCountdown.peek());
    EXPECT_EQ(isl.ownCountdown.peek()->total, 15);
    EXPECT_FALSE(isl.ownCountdown.peek()->isAlarm);
    advance(15);
    ASSERT_TRUE(shown<Banner::Alarm>());
    EXPECT_TRUE(shown<Banner::Alarm>()->ringing);
    EXPECT_TRUE(isl.isAlarmSounding());
    // Dismissing the ringing banner first means the alarm command starts with no other alarm
    // sounding.
    isl.dismissBanner();

    post("alarm");
    ASSERT_TRUE(isl.ownCountdown.peek());
    EXPECT_TRUE(isl.ownCountdown.peek()->isAlarm);
    // The demo alarm is set 8 s from the moment it is posted.
    EXPECT_EQ(isl.ownCountdown.peek()->end, mac->clock().now() + base::seconds(8));
}

TEST_F(DemoHookTest, MadeUpTransfersRunToTheReceivedBannerWithTransfersOff)
{
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    auto& isl = attached();
    // Transfers run even with transfersEnabled false. Each lasts about four seconds: near half
    // done at 2 s, gone by 4.1 s, and followed by a received banner with the same name and source.
    ASSERT_FALSE(isl.transfersEnabled.peek());
    for (const auto& [command, name, airdrop] :
         {std::tuple {"airdrop", "IMG_2048.HEIC", true}, std::tuple {"download", "Irvo.dmg", false}}) {
        post(command);
        ASSERT_TRUE(isl.transfer.peek()) << command;
        EXPECT_EQ(isl.transfer.peek()->name, name);
        EXPECT_EQ(isl.transfer.peek()->airdrop, airdrop);
        advance(2);
        ASSERT_TRUE(isl.transfer.peek()) << command;
        // value_or(-1) turns a missing fraction into a failed check instead of a crash.
        EXPECT_NEAR(isl.transfer.peek()->fraction.value_or(-1), 0.5, 0.051);
        advance(2.1);
        EXPECT_FALSE(isl.transfer.peek()) << command;
        ASSERT_TRUE(shown<Banner::Received>()) << command;
        EXPECT_EQ(shown<Banner::Received>()->name, name);
        EXPECT_EQ(shown<Banner::Received>()->airdrop, airdrop);
        isl.dismissBanner();
    }
}

TEST_F(DemoHookTest, CaptureWritesTheBandAroundTheNotchWithOtherAppsHidden)
{
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    mac->privacy().setScreenCapture(true);
    attached();
    const auto safari = *mac->workspace().pid("com.apple.Safari");
    const auto finder = *mac->workspace().pid("com.apple.finder");
    // Finder is hidden beforehand so the test can check that it is shown again after the capture
    // too.
    mac->workspace().hide(finder);
    auto hidden = [&](int32_t pid) { return mac->workspace().runningApplication(pid)->isHidden; };

    // Other apps are hidden at once, and the capture waits 1.5 s, so nothing is captured at 1.4 s.
    post("capture");
    EXPECT_TRUE(hidden(safari));
    advance(1.4);
    EXPECT_TRUE(mac->screenCapture().displayCaptures().empty()) << "the others get 1.5 s to go";
    advance(0.1);
    mac->runUntilIdle();

    const auto captures = mac->screenCapture().displayCaptures();
    ASSERT_EQ(captures.size(), 1u);
    const auto screen = *NotchIsland::notchedScreen(platform().screens);
    // The band is 1100 by 420 points, centred at the top of the notched screen. A 1512-point-wide
    // screen, for example, gives x = (1512 − 1100) / 2 = 206. The pixel size scales by the backing
    // factor, the cursor is left out, and the panel's window is excluded.
    EXPECT_EQ(captures[0].configuration.sourceRect, platform::Rect((screen.frame.width - 1100) / 2, 0, 1100, 420));
    EXPECT_EQ(captures[0].configuration.width, int(1100 * screen.backingScaleFactor));
    EXPECT_EQ(captures[0].configuration.height, int(420 * screen.backingScaleFactor));
    EXPECT_FALSE(captures[0].configuration.showsCursor);
    ASSERT_TRUE(island().panel());
    EXPECT_NE(
        std::ranges::find(captures[0].filter.excludingWindows, island().panel()->windowNumber()),
        captures[0].filter.excludingWindows.end())
        << "the app's own windows are left out";

    // The image is saved in the support log folder, and its pixel size must match the capture's
    // configuration.
    const auto file = SupportLog::folder() / IslandCapture::fileName;
    const auto png = ui::Bitmap::loadPNG(file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png.pixelWidth(), int(1100 * screen.backingScaleFactor));
    EXPECT_EQ(png.pixelHeight(), int(420 * screen.backingScaleFactor));
    // The log writes the home folder as "~".
    EXPECT_NE(log().find("[ada] Yakalandı: ~/Library/Logs/Irvo/island-desktop.png"), std::string::npos) << log();
    EXPECT_FALSE(hidden(safari));
    EXPECT_FALSE(hidden(finder)) << "apps hidden before are shown too";
}

TEST_F(DemoHookTest, AFailedCaptureIsLoggedAndTheAppsComeBack)
{
    mac->defaults().set(DemoHook::settingKey, base::Value(true));
    mac->privacy().setScreenCapture(true);
    mac->screenCapture().setDisplayCaptureFails(true);
    attached();
    const auto safari = *mac->workspace().pid("com.apple.Safari");
    // A failed display capture logs a failure line, shows the apps again and leaves no image file
    // behind.
    post("capture");
    advance(1.5);
    mac->runUntilIdle();
    EXPECT_NE(log().find("[ada] Yakalama olmadı"), std::string::npos);
    EXPECT_FALSE(mac->workspace().runningApplication(safari)->isHidden);
    EXPECT_FALSE(std::filesystem::exists(SupportLog::folder() / IslandCapture::fileName));

    // No shareable content: silent, and the apps come back as well.
    mac->screenCapture().setContentFails(true);
    // When the shareable content lookup fails, no new display capture is tried, so the count stays
    // at the one from the first attempt. The apps still come back.
    post("capture");
    advance(1.5);
    mac->runUntilIdle();
    EXPECT_FALSE(mac->workspace().runningApplication(safari)->isHidden);
    EXPECT_EQ(mac->screenCapture().displayCaptures().size(), 1u);
}

} // namespace

namespace {

TEST_F(DemoHookTest, SliderLogsTheRunningPlayersOnly)
{
    // With accessibility trusted, only the first player is running; the second is added but not
    // launched. The third check finds no second "AX (" line, so only the running player was
    // logged.
    mac->privacy().setTrusted(true);
    addPlayer("com.apple.Music");
    addPlayer("com.google.Chrome"); // not running
    DemoHook::run("slider", island());
    const auto text = log();
    const auto music = std::to_string(*mac->workspace().pid("com.apple.Music"));
    EXPECT_NE(text.find("AX (" + music + ") manual=0 enhanced=0 roller: "), std::string::npos);
    EXPECT_NE(text.find("Kaydırıcılar (" + music + "): "), std::string::npos);
    EXPECT_EQ(text.find("AX (", text.find("AX (") + 1), std::string::npos);
}

} // namespace
