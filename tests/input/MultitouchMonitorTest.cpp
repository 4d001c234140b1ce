/*
 * Tests MultitouchMonitor against the simulated multitouch framework. scan finds devices and
 * registers frame callbacks, frames of finger positions are then delivered, and a tap of three
 * fingers ends in the middle-click callback that counts clicks. The tests cover the tap's rules on
 * time, finger count and movement, which device families count as trackpads, registering each
 * device once, and doing nothing when the framework or its functions are missing.
 */
#include "input/MultitouchMonitor.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace irvo::test {

using sim::SimMultitouch;
using DeviceRef = platform::Multitouch::DeviceRef;

class MultitouchMonitorTest : public MacFixture {
protected:
    MultitouchMonitorTest()
    {
        trackpad = mac->multitouch().builtInTrackpad();
        // Every middle click the monitor reports increments clicks, and the click is switched on
        // so that taps are judged.
        monitor.setOnMiddleClick([this] { ++clicks; });
        monitor.middleClickEnabled = true;
    }

    // Fingers resting around the middle of the surface, shifted by `dx`.
    static SimMultitouch::Frame fingers(int n, float dx = 0)
    {
        SimMultitouch::Frame frame;
        for (int i = 0; i < n; ++i)
            frame.push_back({0.4f + 0.1f * float(i) + dx, 0.5f});
        return frame;
    }

    // Frames with the seconds that pass after each.
    void play(DeviceRef device, const std::vector<std::pair<SimMultitouch::Frame, double>>& steps)
    {
        for (const auto& [frame, after] : steps) {
            mac->multitouch().deliver(device, {frame});
            // Each step delivers one frame, then moves the simulated clock on by its seconds.
            advance(after);
        }
    }

    DeviceRef trackpad = nullptr;
    MultitouchMonitor monitor {mac->platform()};
    std::atomic<int> clicks {0};
};

TEST_F(MultitouchMonitorTest, ThreeFingerTaps)
{
    monitor.scan();
    auto off = fingers(3);
    off[2].x = 1.2f; // off the surface: no centroid for this frame
    struct Case {
        const char* name;
        std::vector<std::pair<SimMultitouch::Frame, double>> steps;
        int clicks;
    };
    // As these cases pin it, a tap lifted within 0.25 s counts and one held 0.35 s does not. Any
    // moment with four fingers spoils the tap. A centroid shift of 0.01 or 0.02 passes and 0.05
    // fails. A frame with a finger off the surface is left out of the movement check.
    const Case cases[] = {
        {"three together, lifted at 0.25 s", {{fingers(3), 0.1}, {fingers(3, 0.01f), 0.15}, {{}, 0}}, 1},
        {"lifted after 0.35 s", {{fingers(3), 0.35}, {{}, 0}}, 0},
        {"two, then a third", {{fingers(2), 0.05}, {fingers(3), 0.05}, {{}, 0}}, 1},
        {"four at some moment", {{fingers(3), 0.05}, {fingers(4), 0.05}, {fingers(3), 0.05}, {{}, 0}}, 0},
        {"lifted one by one", {{fingers(3), 0.05}, {fingers(2), 0.05}, {{}, 0}}, 1},
        {"moved beyond 0.04", {{fingers(3), 0.05}, {fingers(3, 0.05f), 0.05}, {{}, 0}}, 0},
        {"a touch off the surface is not judged",
         {{fingers(3), 0.05}, {off, 0.05}, {fingers(3, 0.02f), 0.05}, {{}, 0}},
         1},
        {"one finger", {{fingers(1), 0.05}, {{}, 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        play(trackpad, c.steps);
        EXPECT_EQ(clicks, c.clicks);
        // A second of quiet between cases keeps one case's fingers and times from running into the
        // next.
        advance(1);
    }

    // The click comes with the frame that has no fingers.
    clicks = 0;
    play(trackpad, {{fingers(3), 0.05}, {fingers(2), 0.05}});
    EXPECT_EQ(clicks, 0);
    play(trackpad, {{{}, 0}});
    EXPECT_EQ(clicks, 1);

    // Off: frames still count fingers, but nothing is clicked.
    monitor.middleClickEnabled = false;
    clicks = 0;
    play(trackpad, {{fingers(3), 0.05}});
    EXPECT_EQ(monitor.trackpadFingers, 3);
    // The fingers and time of the last frame are kept even with the click off. The time is the
    // current uptime minus 0.05, because the clock moved on 0.05 s after that frame.
    EXPECT_EQ(monitor.trackpadTime, base::toSeconds(mac->clock().uptime()) - 0.05);
    play(trackpad, {{{}, 0}});
    EXPECT_EQ(clicks, 0);
}

TEST_F(MultitouchMonitorTest, MultitouchMiceAreNeverTrackpads)
{
    auto& mt = mac->multitouch();
    // Devices of these three families are rejected as trackpads, while the external device of
    // family 128 is accepted.
    const DeviceRef mice[] = {
        mt.connect({.id = 11, .builtIn = false, .family = 112}),
        mt.connect({.id = 12, .builtIn = false, .family = 113}),
        mt.connect({.id = 13, .builtIn = false, .family = 114}),
    };
    const DeviceRef external = mt.connect({.id = 14, .builtIn = false, .family = 128});
    monitor.scan();
    EXPECT_TRUE(monitor.isTrackpad(trackpad));
    EXPECT_TRUE(monitor.isTrackpad(external));
    for (DeviceRef mouse : mice) {
        EXPECT_FALSE(monitor.isTrackpad(mouse));
        play(mouse, {{fingers(3), 0.05}, {{}, 0}});
        play(mouse, {{fingers(2), 0}});
        // A mouse's frames never touch the trackpad finger count, so it stays 0 even after a
        // two-finger frame.
        EXPECT_EQ(monitor.trackpadFingers, 0);
    }
    EXPECT_EQ(clicks, 0);
    play(external, {{fingers(3), 0.05}, {{}, 0}});
    EXPECT_EQ(clicks, 1);
}

TEST_F(MultitouchMonitorTest, ScanRegistersEachDeviceOnce)
{
    auto& mt = mac->multitouch();
    monitor.scan();
    monitor.scan();
    EXPECT_EQ(mt.registrations(trackpad), 1);
    EXPECT_TRUE(mt.isStarted(trackpad));
    // Two scans register the trackpad once and keep one device list alive.
    EXPECT_EQ(mt.liveLists(), 1); // the list that yielded the trackpad is kept

    // A device that comes back with the same identifier is not registered again.
    const DeviceRef first = mt.connect({.id = 20, .builtIn = false, .family = 128});
    monitor.scan();
    mt.disconnect(first);
    // The device returns under the same id 20 and is not registered again, though the second scan
    // keeps another list, making two.
    const DeviceRef again = mt.connect({.id = 20, .builtIn = false, .family = 128});
    monitor.scan();
    EXPECT_EQ(mt.registrations(first), 1);
    EXPECT_EQ(mt.registrations(again), 0);
    EXPECT_EQ(mt.liveLists(), 2);
}

TEST_F(MultitouchMonitorTest, WithoutTheFrameworkNothingArrives)
{
    auto& mt = mac->multitouch();
    struct Case {
        const char* name;
        bool loadable;
        const char* missing; // cumulative
    };
    for (const auto& c : {
             Case {"no framework", false, ""},
             Case {"no start", true, "MTDeviceStart"},
             Case {"no registration either", true, "MTRegisterContactFrameCallback"},
         }) {
        SCOPED_TRACE(c.name);
        mt.setLoadable(c.loadable);
        mt.removeFunction(c.missing);
        // The fixture's monitor never scanned in this test, so any registration could only come
        // from this fresh monitor.
        MultitouchMonitor lonely(mac->platform());
        lonely.scan();
        EXPECT_EQ(mt.registrations(trackpad), 0);
        EXPECT_FALSE(mt.isStarted(trackpad));
        EXPECT_EQ(mt.liveLists(), 0);
    }
}

} // namespace irvo::test
