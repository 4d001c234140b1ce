/*
 * Exercises NotchIsland's Siri mode on the simulated Mac. It covers the overlay watcher that
 * switches the mode, and the audio tap, microphone, screen lens and tick that run only while the
 * mode is active. It also covers reading an answer from overlay texts, mapping band levels to
 * glass levels, the preview and demo paths, and the showsSiri setting. The fixture grants
 * accessibility, screen capture and the microphone up front. The watcher exists only after
 * attached() gives the island its device store, input meter, keep-awake and headphone battery.
 */
#include "IslandFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/AudioObject.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "island/DemoHook.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "mixer/LevelTap.h"
#include "siri/MicListener.h"
#include "siri/ScreenLens.h"
#include "siri/SiriWatcher.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class SiriModeTest : public test::IslandFixture {
protected:
    using Parts = std::vector<std::string>;

    SiriModeTest()
        : installation(std::make_unique<AppContext::Installation>(platform()))
    {
        mac->privacy().setTrusted(true);
        mac->privacy().setScreenCapture(true);
        mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized);
        lens = screenLens.get();
    }
    // Teardown order matters: the microphone's background work finishes, the island is dropped,
    // and the log is drained before the installation goes.
    ~SiriModeTest() override
    {
        if (auto* mic = island().siriMic())
            mic->waitForBackgroundWork();
        dropIsland();
        SupportLog::waitForPendingLines();
        installation.reset();
    }
    NotchIsland& attached()
    {
        // The helpers are made and attached only on the first call, when the island has no device
        // store yet.
        if (!island().devices) {
            devices = std::make_unique<DeviceStore>(platform());
            meter = std::make_unique<InputMeter>(platform());
            keepAwake = std::make_unique<KeepAwake>(platform());
            battery = std::make_unique<HeadphoneBattery>(platform());
            island().attach(*devices, *meter, *keepAwake, *battery);
        }
        return island();
    }
    // The answer after the overlay shows `texts` and the island reads them.
    void read(Parts texts)
    {
        mac->siriOverlay().say(std::move(texts));
        // Each call is one read of the overlay; the answer rules in the answer test depend on how
        // many reads see the same texts.
        island().readSiriAnswer();
    }
    sim::SimSiriOverlay& overlay() { return mac->siriOverlay(); }

    std::unique_ptr<AppContext::Installation> installation;
    std::unique_ptr<ScreenLens> screenLens = std::make_unique<ScreenLens>(platform());
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<InputMeter> meter;
    std::unique_ptr<KeepAwake> keepAwake;
    std::unique_ptr<HeadphoneBattery> battery;
};

TEST_F(SiriModeTest, TheOverlayTurnsSiriModeOnAndOffWithItsSources)
{
    EXPECT_EQ(island().siri(), nullptr) << "no watcher before attach";
    attached();
    ASSERT_NE(island().siri(), nullptr);
    overlay().show({"Merhaba"});
    // The watcher notices the overlay within half a second.
    advance(0.5);
    ASSERT_TRUE(island().siriActive.peek());
    EXPECT_EQ(island().mode().kind, NotchIsland::Mode::Kind::siri);

    // The level tap hears everything but the app itself.
    auto* tap = island().siriTap();
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->excluding());
    // The tap's excluded process object is obtained by asking the HAL system object to translate
    // the app's own pid, and the test expects exactly that one object.
    int32_t own = mac->workspace().ownPID();
    platform::AudioObjectID object = 0;
    uint32_t size = sizeof object;
    ASSERT_EQ(
        platform().audio.getPropertyData(
            platform::hal::systemObject, propertyAddress(platform::hal::selector::translatePIDToProcessObject),
            std::as_bytes(std::span(&own, 1)), size, &object),
        platform::hal::status::noError);
    EXPECT_EQ(tap->processObjects(), std::vector<platform::AudioObjectID> {object});
    // The microphone starts through background work, so that work is awaited and the loop is run
    // before checking it.
    island().siriMic()->waitForBackgroundWork();
    mac->runUntilIdle();
    EXPECT_TRUE(island().siriMic()->isRunning());
    EXPECT_TRUE(island().isSiriTicking());
    EXPECT_TRUE(lens->isRunning());
    advance(0.1);
    EXPECT_GE(island().siriFeed->stream().pendingCount(), 3u) << "a push every 1/30 s";

    // Hiding the overlay stops everything started above, and the tap is removed rather than kept.
    overlay().hide();
    advance(0.5);
    EXPECT_FALSE(island().siriActive.peek());
    EXPECT_EQ(island().siriTap(), nullptr);
    EXPECT_FALSE(island().siriMic()->isRunning());
    EXPECT_FALSE(island().isSiriTicking());
    EXPECT_FALSE(lens->isRunning());
}

TEST_F(SiriModeTest, AnswerSkipsTheQuestionAndWaitsForAChangeToRepeat)
{
    attached();
    island().siriActive = true;
    read({"Hava nasıl"});
    EXPECT_EQ(island().siriAnswer.peek(), std::nullopt) << "one text is the question";
    // With several texts the first is taken as the question and dropped, and the rest are joined
    // with " · ".
    read({"Hava nasıl?", "Ankara", "Sunny", "18°"});
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · Sunny · 18°") << "the first answer shows at once";
    EXPECT_EQ(island().siriAnswerParts.peek(), (Parts {"Ankara", "Sunny", "18°"}));

    read({"Ankara", "18°"});
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · Sunny · 18°") << "a subset changes nothing";

    // A changed read is held until the next read shows the same texts, and a different read in
    // between starts the wait over. So only the extra read with the texts unchanged makes 19°
    // appear.
    read({"Ankara", "Sunny", "19°"});
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · Sunny · 18°");
    read({"Ankara", "Rainy", "19°"}); // a different read restarts the wait
    read({"Ankara", "Sunny", "19°"});
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · Sunny · 18°");
    // The overlay resting on the same texts confirms the change.
    island().readSiriAnswer();
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · Sunny · 19°");

    // A part of 40 characters still joins with " · ", while one of 41 switches the joiner to a
    // newline.
    const std::string long41(41, 'a');
    const std::string long40(40, 'b');
    read({"Ankara", long40});
    island().readSiriAnswer();
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara · " + long40);
    read({"Ankara", long41});
    island().readSiriAnswer();
    EXPECT_EQ(island().siriAnswer.peek(), "Ankara\n" + long41);

    // Turning siriActive off clears both the answer and its parts.
    island().siriActive = false;
    EXPECT_EQ(island().siriAnswer.peek(), std::nullopt);
    EXPECT_TRUE(island().siriAnswerParts.peek().empty());
}

TEST_F(SiriModeTest, BandLevelsMapFromMinus50To10Decibels)
{
    struct Case {
        float band;
        float value;
    };
    // Each band's level in decibels maps from −50 dB to −10 dB onto 0 to 1, clamped. For example,
    // 0.1 is −20 dB, and (−20 + 50) / 40 = 0.75; 0.01 is −40 dB, giving 0.25; 0.00316 and below
    // give 0.
    const Case cases[] = {{0.01f, 0.25f}, {0.1f, 0.75f}, {0.3163f, 1}, {1, 1}, {0.00316f, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        // The band lands in low and loudness, and the 0.9 in the fifth slot does not raise
        // loudness.
        const auto l = NotchIsland::levels(std::vector<float> {c.band, 0, 0, 0, 0.9f});
        EXPECT_NEAR(l.low, c.value, 1e-3);
        EXPECT_NEAR(l.loudness, c.value, 1e-3);
        EXPECT_EQ(l.mid, 0);
    }
    const auto l = NotchIsland::levels(std::vector<float> {0.001f, 0.01f, 0.1f, 0.01f});
    EXPECT_NEAR(l.low, 0.25f, 1e-3) << "the louder of the two low bands";
    EXPECT_NEAR(l.mid, 0.75f, 1e-3);
    EXPECT_NEAR(l.loudness, 0.75f, 1e-3);
    // Three bands or none at all give default levels.
    EXPECT_EQ(NotchIsland::levels(std::vector<float> {1, 1, 1}), SiriGlassLevels {});
    EXPECT_EQ(NotchIsland::levels(std::nullopt), SiriGlassLevels {});
}

TEST_F(SiriModeTest, PreviewFeedsMadeUpSpeechUntilRealSiriTakesOver)
{
    // previewLevels depends only on the time passed in; at 0 it gives these fixed values.
    const auto start = NotchIsland::previewLevels(0);
    EXPECT_FLOAT_EQ(start.low, 0.375f);
    EXPECT_NEAR(start.mid, 0.4490f, 1e-4);
    EXPECT_NEAR(start.high, 0.2672f, 1e-4);
    EXPECT_NEAR(start.loudness, 0.4490f, 1e-4);

    attached();
    island().siriPreview = true;
    EXPECT_EQ(island().mode().kind, NotchIsland::Mode::Kind::siri);
    EXPECT_TRUE(island().isPreviewTicking());
    // A preview push every 1/30 s makes exactly three in 0.1 s.
    advance(0.1);
    EXPECT_EQ(island().siriFeed->stream().pendingCount(), 3u);
    island().siriPreview = false;
    EXPECT_FALSE(island().isPreviewTicking());
    // Ending the preview stops the tick and leaves the lens off.
    EXPECT_FALSE(lens->isRunning());
}

TEST_F(SiriModeTest, SwitchingSiriOffLeavesSiriModeAtOnce)
{
    attached();
    overlay().show({"Hava nasıl", "Ankara", "Sunny", "18°"});
    advance(0.5);
    ASSERT_TRUE(island().siriActive.peek());
    // 0.04 s is enough for one tick at 1/30 s, and that tick reads the answer.
    advance(0.04);
    ASSERT_TRUE(island().siriAnswer.peek()) << "read on the first tick";

    // Switching showsSiri off destroys the watcher, clears the active state and answer at once,
    // and stores false under showsSiriKey.
    island().showsSiri = false;
    EXPECT_EQ(island().siri(), nullptr);
    EXPECT_FALSE(island().siriActive.peek());
    EXPECT_EQ(island().siriAnswer.peek(), std::nullopt);
    EXPECT_FALSE(mac->defaults().boolValue(NotchIsland::showsSiriKey, true));

    // Back on, a new watcher finds the overlay still showing and reactivates within 0.5 s.
    island().showsSiri = true;
    ASSERT_NE(island().siri(), nullptr);
    advance(0.5);
    EXPECT_TRUE(island().siriActive.peek());
}

TEST_F(SiriModeTest, TheDemoEndsAfterFiveSecondsUnlessTheOverlayShows)
{
    attached();
    // The demo turns Siri mode on for five seconds: it is still on at 4.9 s and off at 5.
    island().simulateSiri();
    EXPECT_TRUE(island().siriActive.peek());
    advance(4.9);
    EXPECT_TRUE(island().siriActive.peek());
    advance(0.1);
    EXPECT_FALSE(island().siriActive.peek());

    island().simulateSiri();
    // An overlay shown during the demo keeps the mode on past the five seconds.
    overlay().show({"Merhaba"});
    advance(5);
    EXPECT_TRUE(island().siriActive.peek());
}

TEST_F(SiriModeTest, DemoHookLogsTheOverlayWindows)
{
    attached();
    overlay().show({"Merhaba"});
    // The watchnc hook writes the overlay's windows to the support log, including their
    // accessibility role path.
    DemoHook::run("watchnc", island());
    advance(0.3);
    SupportLog::waitForPendingLines();
    const std::string log = SupportLog::tail(10);
    EXPECT_NE(log.find("[21 "), std::string::npos) << log;
    EXPECT_NE(log.find("AX: 0:AXWindow/AXSystemDialog"), std::string::npos) << log;
}

} // namespace
