/*
 * Checks the SiriGlass value types and helpers without a simulated Mac: level clamping and derived
 * bands, state names, audio-source equality, feed queuing at the host clock, take clock pacing,
 * cue order and the island frame. Most tests drive only a ManualClock. The last test builds
 * ui::Host trees and reads the take and probe environment values back through a component.
 */
#include "siri/SiriGlassAudio.h"
#include "siri/SiriGlassTake.h"

#include "base/RunLoop.h"
#include "platform/AudioEngine.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <limits>

using namespace irvo;

namespace {

TEST(SiriGlassLevelsTest, MissingBandsFollowTheLoudnessAndEverythingIsClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        SiriGlassLevels levels;
        float loudness, low, mid, high;
    };
    // A single loudness of 0.5 derives bands 0.5/0.4/0.275; 2 clamps everything to 1; a missing
    // mid is still derived (0.4); NaN becomes 0, and so do a negative and an infinite band.
    const Case cases[] {
        {SiriGlassLevels(), 0, 0, 0, 0},    {SiriGlassLevels(0.5f), 0.5f, 0.5f, 0.4f, 0.275f},
        {SiriGlassLevels(2), 1, 1, 1, 1},   {SiriGlassLevels(0.5f, 0.1f, std::nullopt, 0.9f), 0.5f, 0.1f, 0.4f, 0.9f},
        {SiriGlassLevels(nan), 0, 0, 0, 0}, {SiriGlassLevels(0.5f, nan, -1.0f, inf), 0.5f, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(c.levels.loudness, c.loudness);
        EXPECT_EQ(c.levels.low, c.low);
        EXPECT_EQ(c.levels.mid, c.mid);
        EXPECT_EQ(c.levels.high, c.high);
    }
}

TEST(SiriGlassStateTest, RawValues)
{
    // Every state survives a round trip through its raw name.
    for (auto state : allSiriGlassStates)
        EXPECT_EQ(siriGlassState(rawValue(state)), state);
    EXPECT_EQ(std::string(rawValue(SiriGlassState::thinking)), "thinking");
    // An unknown name maps to no state.
    EXPECT_EQ(siriGlassState("speaking"), std::nullopt);
}

TEST(SiriGlassAudioTest, EqualityAndWhoDecidesTheEnd)
{
    base::ManualClock clock;
    auto one = std::make_shared<SiriGlassAudio::Feed>(clock);
    auto two = std::make_shared<SiriGlassAudio::Feed>(clock);
    // Feeds compare by object: the same feed equals itself, and two feeds on the same clock
    // differ.
    EXPECT_EQ(SiriGlassAudio::feed(one), SiriGlassAudio::feed(one));
    EXPECT_NE(SiriGlassAudio::feed(one), SiriGlassAudio::feed(two));
    EXPECT_EQ(SiriGlassAudio::file("/v/a.wav", true), SiriGlassAudio::file("/v/a.wav", true));
    // The file's boolean flag takes part in equality.
    EXPECT_NE(SiriGlassAudio::file("/v/a.wav", true), SiriGlassAudio::file("/v/a.wav", false));
    EXPECT_NE(SiriGlassAudio::file("/v/a.wav"), SiriGlassAudio::microphone);

    EXPECT_TRUE(SiriGlassAudio::microphone.listensLikeSiri());
    EXPECT_TRUE(SiriGlassAudio::file("/v/a.wav").listensLikeSiri());
    // The microphone and a file listen like Siri; a pushed feed does not.
    EXPECT_FALSE(SiriGlassAudio::feed(one).listensLikeSiri());
    EXPECT_EQ(SiriGlassAudio::microphone.feedObject(), nullptr);
}

TEST(SiriGlassAudioTest, FeedQueuesAtTheHostClock)
{
    base::ManualClock clock;
    // The clock stands at 40 s, so sends are stamped at 40.
    clock.advance(base::seconds(40));
    SiriGlassAudio::Feed feed(clock);
    feed.send(SiriGlassLevels(0.6f));
    // Nothing is due just before the send time, and the sent levels appear exactly at it.
    EXPECT_EQ(feed.stream().levels(39.9), SiriGlassLevels());
    EXPECT_EQ(feed.stream().levels(40), SiriGlassLevels(0.6f));

    std::vector<float> samples(4800, 0.2f);
    const float* channels[] {samples.data()};
    // 4800 one-channel samples at 48 kHz make a 0.1 s buffer, which queues four entries.
    platform::AudioPCMBuffer buffer {channels, 1, 4800, {48000, 1}};
    feed.send(buffer);
    EXPECT_EQ(feed.stream().pendingCount(), 4u);
    EXPECT_GT(feed.stream().levels(40.11).loudness, 0.9f);
}

TEST(SiriGlassTakeTest, ClockHoldsThenRunsAtItsPace)
{
    const base::Date start = base::ManualClock::defaultStart();
    // Turns seconds into a date offset from the ManualClock's default start.
    auto at = [start](double s) { return start + std::chrono::duration_cast<base::Date::duration>(base::seconds(s)); };

    // A pace of 0 clamps to 0.01 and a negative hold to 0.
    SiriGlassTake clamped(0, -1);
    EXPECT_EQ(clamped.pace(), 0.01);
    EXPECT_EQ(clamped.hold(), 0);

    // The first reading at 10 s starts the take; the clock holds at 0 for the 2 s hold, then 12.5
    // s gives 0.5.
    SiriGlassTake held(1, 2);
    EXPECT_EQ(held.clock(at(10)), 0) << "the first reading starts the take";
    EXPECT_EQ(held.clock(at(11.9)), 0);
    EXPECT_NEAR(held.clock(at(12.5)), 0.5, 1e-9);

    // Pace 2 halves wall time and steps readings down to 1/60 s: 0.0334 s wall is 0.0167, which
    // becomes one step; 2.01 s is 1.005, which becomes 60 steps.
    SiriGlassTake slow(2, 0);
    EXPECT_EQ(slow.clock(at(0)), 0);
    EXPECT_EQ(slow.clock(at(0.0166)), 0) << "0.0083 take seconds";
    EXPECT_DOUBLE_EQ(slow.clock(at(0.0334)), 1.0 / 60) << "0.0167 take seconds";
    EXPECT_DOUBLE_EQ(slow.clock(at(2.01)), 60.0 / 60);

    // Pace 0.5 doubles wall time with no stepping, so 0.01 s reads 0.02.
    SiriGlassTake fast(0.5, 0);
    EXPECT_EQ(fast.clock(at(0)), 0);
    EXPECT_NEAR(fast.clock(at(0.01)), 0.02, 1e-9) << "not stepped when faster";

    // A fixed clock of 3.25 ignores time entirely; with no voice, loudness is 0.
    SiriGlassTake frozen(1, 0, 3.25);
    EXPECT_EQ(frozen.clock(at(0)), 3.25);
    EXPECT_EQ(frozen.clock(at(100)), 3.25);
    EXPECT_EQ(frozen.loudness(1), 0) << "no voice";
}

TEST(SiriGlassTakeTest, LoudnessFollowsItsVoice)
{
    std::vector<float> voice(48000, 0.3f);
    // One second of a constant 0.3 voice; the take's loudness is exactly the voice track's drive
    // at the same time.
    SiriGlassTake take(1, 0, std::nullopt, std::make_shared<const VoiceTrack>(voice, 48000));
    EXPECT_EQ(take.loudness(0.5), take.voice()->drive(0.5).levels.loudness);
    EXPECT_GT(take.loudness(0.5), 0.9f);
}

TEST(SiriGlassCuesTest, FirstMatchingCueWins)
{
    using S = SiriGlassState;
    struct Case {
        const char* name;
        SiriGlassCues cues;
        std::vector<std::pair<double, S>> states;
    };
    // In "idle at 0" the idle cue has passed at every time checked, and it beats both listening at
    // 1.5 and thinking at 3.
    const Case cases[] {
        {"none", {}, {{0, S::idle}, {100, S::idle}}},
        {"listen at 1", {1, std::nullopt, std::nullopt}, {{0.99, S::idle}, {1, S::listening}, {50, S::listening}}},
        {"idle at 0", {1, 2, 0}, {{0, S::idle}, {1.5, S::idle}, {3, S::idle}}},
        {"a whole take", {1, 4, 6}, {{0.5, S::idle}, {1, S::listening}, {4, S::thinking}, {6, S::idle}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [t, state] : c.states)
            EXPECT_EQ(c.cues.state(t), state) << t;
    }
}

TEST(SiriGlassIslandTest, FrameOnAPhoneAndElsewhere)
{
    struct Case {
        const char* name;
        platform::Size window;
        double safeAreaTop;
        bool isPhone;
        double y;
    };
    // On a portrait phone the safe-area top places y (59 gives 11.33), clamped to 9 and 20; below
    // 51, in landscape or off a phone, y is -43.33. Width, height and centering never change.
    const Case cases[] {
        {"portrait phone", {393, 852}, 59, true, 11.33},       {"tall safe area: clamped", {393, 852}, 80, true, 20},
        {"short safe area: clamped", {393, 852}, 51, true, 9}, {"safe area below 51", {393, 852}, 50, true, -43.33},
        {"landscape", {852, 393}, 59, true, -43.33},           {"not a phone", {393, 852}, 59, false, -43.33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = SiriGlassIsland::frame(c.window, c.safeAreaTop, c.isPhone);
        EXPECT_NEAR(frame.y, c.y, 1e-9);
        EXPECT_NEAR(frame.x, (c.window.width - 126.67) * 0.5, 1e-9);
        EXPECT_EQ(frame.width, 126.67);
        EXPECT_EQ(frame.height, 37.33);
    }
}

// Copies the environment values seen during `body` into caller-owned variables through pointers,
// so those variables must outlive every host that evaluates it.
struct TakeReader : ui::Component {
    TakeReader(std::optional<TakeContext>& take, std::shared_ptr<SiriGlassProbe>& probe)
        : take(&take)
        , probe(&probe)
    {
    }
    std::optional<TakeContext>* take;
    std::shared_ptr<SiriGlassProbe>* probe;
    ui::View body(ui::Context& cx) const override
    {
        *take = cx.env(keys::siriGlassTake);
        *probe = cx.env(keys::siriGlassProbe);
        return ui::EmptyView();
    }
};

TEST(SiriGlassTakeTest, EnvironmentModifiers)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    std::optional<TakeContext> seenTake;
    std::shared_ptr<SiriGlassProbe> seenProbe;

    // Building the host evaluates `body` at once, so the values can be checked right after
    // construction.
    ui::Host plain(ui::View(TakeReader(seenTake, seenProbe)), {.loop = &loop});
    EXPECT_EQ(seenTake, std::nullopt);
    EXPECT_EQ(seenProbe, nullptr);

    auto take = std::make_shared<SiriGlassTake>(1, 0);
    auto probe = std::make_shared<SiriGlassProbe>();
    SiriGlassCues cues {1, 2, 3};
    // The take modifier sits inside the probe modifier; the reader sees both values.
    ui::Host withTake(
        siriGlassProbe(siriGlassTake(ui::View(TakeReader(seenTake, seenProbe)), take, cues), probe), {.loop = &loop});
    ASSERT_TRUE(seenTake);
    EXPECT_EQ(seenTake->take, take);
    EXPECT_EQ(seenTake->cues, cues);
    EXPECT_EQ(seenProbe, probe);

    // A null take yields no context even though cues are given.
    ui::Host withoutTake(siriGlassTake(ui::View(TakeReader(seenTake, seenProbe)), nullptr, cues), {.loop = &loop});
    EXPECT_EQ(seenTake, std::nullopt) << "no take, no context";
}

} // namespace
