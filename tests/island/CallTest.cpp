/*
 * Tests how NotchIsland::pollCall turns the current audio processes into a call: an app capturing
 * input counts, one only playing audio does not, and a call keeps its start across polls. The
 * fixture launches simulated apps and switches their running input and output, then polls the way
 * the island does. Microphone access is granted and an InputMeter is attached, so tests can see
 * whether the island starts and stops the meter itself. A call set directly is left alone by
 * polls.
 */
#include "IslandFixture.h"
#include "audio/AudioProcess.h"
#include "audio/InputMeter.h"
#include "platform/Privacy.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace irvo;
using namespace std::chrono_literals;

namespace {

class CallTest : public test::IslandFixture {
protected:
    CallTest()
    {
        // With the microphone authorized, the meter can actually run when the island starts it.
        mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized);
        island().inputMeter = &meter;
    }
    // The island holds a raw pointer to `meter`, so it is dropped in the destructor body, before
    // the member meter is destroyed.
    ~CallTest() override { dropIsland(); }

    // The island's poll as it runs it: with the current audio processes.
    void poll() { island().pollCall(AudioProcess::all(platform().audio, platform().workspace)); }
    int32_t launch(const std::string& bundleID, bool input, bool output = false)
    {
        const auto pid = mac->workspace().launch(bundleID);
        capture(pid, input, output);
        return pid;
    }
    void capture(int32_t pid, bool input, bool output = false)
    {
        mac->audio().setRunningInput(pid, input);
        mac->audio().setRunningOutput(pid, output);
        // Lets the audio change reach its listeners before the next poll reads the processes.
        mac->runUntilIdle();
    }
    // The FaceTime daemon: a process the workspace does not list.
    int32_t launchDaemon()
    {
        sim::SimWorkspace::ProcessSpec daemon;
        daemon.bundleIdentifier = "com.apple.avconferenced";
        daemon.name = "avconferenced";
        daemon.isApplication = false;
        const auto pid = mac->workspace().launch(std::move(daemon));
        capture(pid, true);
        return pid;
    }
    base::Date now() { return platform().clock.now(); }

    InputMeter meter {platform()};
};

TEST_F(CallTest, ACallAppCapturingInputIsACallThatKeepsItsStart)
{
    auto& island = this->island();
    const auto zoom = launch("us.zoom.xos", false, true);
    poll();
    // The app only plays audio, so there is no call yet and the meter is untouched.
    EXPECT_FALSE(island.call.peek()); // playing only is no call

    capture(zoom, true);
    const auto began = now();
    poll();
    // Input capture makes a call that starts at this poll, and the island starts the meter itself,
    // which startedMeter records. Two seconds and one poll later, the start has not moved.
    EXPECT_EQ(island.call.peek(), (NotchIsland::Call {"us.zoom.xos", "Zoom", began}));
    EXPECT_TRUE(meter.isRunning.peek());
    EXPECT_TRUE(island.startedMeter());
    advance(2);
    poll();
    EXPECT_EQ(island.call.peek()->start, began);

    // A second call app coming first in the grouped order takes over, with a new start.
    island.expanded = island::Live::call();
    capture(zoom, false);
    launch("com.hnc.Discord", true);
    poll();
    EXPECT_EQ(island.call.peek(), (NotchIsland::Call {"com.hnc.Discord", "Discord", now()}));
    EXPECT_TRUE(meter.isRunning.peek());

    capture(*mac->workspace().pid("com.hnc.Discord"), false);
    poll();
    EXPECT_FALSE(island.call.peek());
    EXPECT_FALSE(island.expanded.peek()); // the open call view collapses
    EXPECT_FALSE(meter.isRunning.peek());
    EXPECT_FALSE(island.startedMeter());
}

// A daemon capturing input makes no call until FaceTime.app runs. The call is then reported under
// FaceTime's bundle ID and name, not the daemon's, and it ends when FaceTime quits.
TEST_F(CallTest, TheFaceTimeDaemonCountsOnlyWhileFaceTimeRuns)
{
    auto& island = this->island();
    launchDaemon();
    poll();
    EXPECT_FALSE(island.call.peek());

    const auto faceTime = mac->workspace().launch("com.apple.FaceTime");
    mac->runUntilIdle();
    poll();
    EXPECT_EQ(island.call.peek(), (NotchIsland::Call {"com.apple.FaceTime", "FaceTime", now()}));

    mac->workspace().terminate(faceTime);
    mac->runUntilIdle();
    poll();
    EXPECT_FALSE(island.call.peek());
}

TEST_F(CallTest, ADemoCallIsLeftAloneByPolls)
{
    auto& island = this->island();
    // A call assigned directly, not found by a poll, stays even after a real call app starts
    // capturing.
    const NotchIsland::Call demo {"demo.call", "Demo", now()};
    island.call = demo;
    poll();
    launch("us.zoom.xos", true);
    poll();
    EXPECT_EQ(island.call.peek(), demo);
}

// A meter already running when the call began is not claimed by the island, so the end of the call
// leaves it running.
TEST_F(CallTest, AMeterStartedByOthersIsNeitherStartedNorStopped)
{
    auto& island = this->island();
    meter.start();
    mac->runUntilIdle();
    ASSERT_TRUE(meter.isRunning.peek());
    const auto zoom = launch("us.zoom.xos", true);
    poll();
    ASSERT_TRUE(island.call.peek());
    EXPECT_FALSE(island.startedMeter());
    capture(zoom, false);
    poll();
    EXPECT_FALSE(island.call.peek());
    EXPECT_TRUE(meter.isRunning.peek());

    // Without a meter, calls are still seen.
    island.inputMeter = nullptr;
    capture(zoom, true);
    poll();
    EXPECT_TRUE(island.call.peek());
}

} // namespace
