/*
 * Checks DDCService against a simulated monitor. match pairs display numbers with service proxies
 * found by walking the display registry and returns one channel per paired display; each channel
 * sends its writes and reads from its own thread, paced by the simulated clock, hands read results
 * to a callback, and waitUntilIdle blocks until its queued work is done. Each monitor logs every
 * transfer with its time and bytes, which the cases compare to check packet contents, waits,
 * retries, level scaling, collapsing of queued writes, proxy pairing and behaviour when platform
 * functions are missing.
 */
#include "displays/DDCService.h"

#include "sim/Mac.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <future>

using namespace irvo;
using namespace std::chrono_literals;
using Transfer = sim::SimDDCMonitor::Transfer;
using Fault = sim::SimDDCMonitor::Fault;
using Bytes = std::vector<uint8_t>;

namespace {

struct DDCServiceTest : test::MacFixture {
    // Built from the simulated display services; the case that makes the registry walk fail builds
    // it again before matching.
    std::shared_ptr<DDCFunctions> functions = std::make_shared<DDCFunctions>(mac->displayServices());
    DDCService::Context context() { return {mac->displayServices(), functions, mac->clock(), mac->loop()}; }

    // Matches just the one display and returns null when it was not paired.
    std::shared_ptr<DDCService> channelFor(uint32_t display)
    {
        auto channels = DDCService::match({display}, context());
        return channels.contains(display) ? channels[display] : nullptr;
    }

    static std::optional<double> readNow(DDCService& channel)
    {
        // Turns the callback-based read into a blocking call: the future's get returns once the
        // callback has set the promise.
        std::promise<std::optional<double>> done;
        channel.readBrightness([&](std::optional<double> level) { done.set_value(level); });
        auto level = done.get_future().get();
        channel.waitUntilIdle(); // the channel's thread is done with the main loop too
        return level;
    }

    // What the log shows, with times relative to the first transfer's start.
    static std::vector<std::pair<int64_t, Bytes>> timed(const std::vector<Transfer>& log, base::Duration start)
    {
        // Times are truncated to whole milliseconds so the expectations can compare exact
        // integers.
        std::vector<std::pair<int64_t, Bytes>> out;
        for (const auto& t : log)
            out.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(t.time - start).count(), t.bytes);
        return out;
    }
};

TEST_F(DDCServiceTest, WritesAndReadsThePacketsWithTheirWaits)
{
    // The arguments are the display, the monitor's maximum and its current value, as the reads in
    // the other cases bear out.
    auto& monitor = mac->displayServices().attachMonitor(2, 100, 40);
    auto channel = channelFor(2);
    ASSERT_TRUE(channel);

    auto start = mac->clock().uptime();
    channel->writeBrightness(0);
    channel->waitUntilIdle();
    const Bytes zero {0x84, 0x03, 0x10, 0x00, 0x00, 0xA8};
    // Each write sends the same packet twice, the first 10 ms after the call and the second 10 ms
    // after that.
    EXPECT_EQ(timed(monitor.transfers(), start), (std::vector<std::pair<int64_t, Bytes>> {{10, zero}, {20, zero}}));
    EXPECT_EQ(monitor.current(), 0);

    monitor.clearTransfers();
    start = mac->clock().uptime();
    channel->writeBrightness(1);
    channel->waitUntilIdle();
    const Bytes full {0x84, 0x03, 0x10, 0x00, 0x64, 0xCC};
    EXPECT_EQ(timed(monitor.transfers(), start), (std::vector<std::pair<int64_t, Bytes>> {{10, full}, {20, full}}));

    monitor.clearTransfers();
    start = mac->clock().uptime();
    // A read is one request sent at 10 ms and a reply read 50 ms later; the current 100 of a
    // maximum of 100 comes back as 1.0.
    EXPECT_EQ(readNow(*channel), 1.0);
    const auto log = timed(monitor.transfers(), start);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (std::pair<int64_t, Bytes> {10, {0x82, 0x01, 0x10, 0xAC}}));
    EXPECT_EQ(log[1].first, 60) << "the reply is read 50 ms after the request";
    EXPECT_EQ(monitor.badChecksums(), 0);
}

TEST_F(DDCServiceTest, ReadsRetryThreeTimesThenReportNothing)
{
    struct Case {
        Fault fault;
        int failures;
        std::optional<double> level;
        size_t transfers;
    };
    // failures counts the failing attempts before the monitor answers; with −1 all three attempts
    // fail, as the empty results show. An attempt that reaches the reply logs two transfers, so
    // three attempts log 6; a failed request status ends an attempt after one transfer, 3 in all;
    // one bad reply read then a good attempt logs 4.
    const Case cases[] = {
        {Fault::errorResult, 2, 0.5, 6}, // the third attempt answers
        {Fault::errorResult, -1, std::nullopt, 6},
        {Fault::wrongOpcode, -1, std::nullopt, 6},
        {Fault::writeStatus, -1, std::nullopt, 3}, // a failed request is not followed by a read
        {Fault::readStatus, 1, 0.5, 4},
        {Fault::maximumZero, 1, std::nullopt, 2}, // a maximum of 0 is an answer, not retried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        // A fresh monitor and channel per case, so one case's fault and log do not carry into the
        // next.
        auto& monitor = mac->displayServices().attachMonitor(2, 100, 50);
        monitor.setFault(c.fault, c.failures);
        auto channel = channelFor(2);
        ASSERT_TRUE(channel);
        EXPECT_EQ(readNow(*channel), c.level);
        EXPECT_EQ(monitor.transfers().size(), c.transfers);
    }
}

TEST_F(DDCServiceTest, ALevelIsScaledByTheMaximumLastRead)
{
    auto& monitor = mac->displayServices().attachMonitor(2, 255, 255);
    auto channel = channelFor(2);
    channel->writeBrightness(0.5);
    channel->waitUntilIdle();
    // Before any read the channel scales by 100: 0.5 × 100 = 50.
    EXPECT_EQ(monitor.current(), 50) << "a maximum of 100 until a read succeeds";

    EXPECT_EQ(readNow(*channel), 50.0 / 255);
    channel->writeBrightness(0.5);
    channel->waitUntilIdle();
    // After reading 50 of 255 the channel scales by 255: 0.5 × 255 = 127.5, sent as 128.
    EXPECT_EQ(monitor.current(), 128) << "127.5 rounds away from zero";
}

TEST_F(DDCServiceTest, WritesQueuedBehindASlowWriteCollapseToTheLatest)
{
    auto& monitor = mac->displayServices().attachMonitor(2);
    auto channel = channelFor(2);
    // hold stalls the first write inside the monitor until release, and waitUntilHeld ensures that
    // write has started before the later ones queue.
    monitor.hold();
    channel->writeBrightness(0.10);
    monitor.waitUntilHeld();
    // Fifty-nine more writes at 60 a second, up to 0.10 + 59 × 0.01 = 0.69, pile up behind the
    // stalled one.
    for (int i = 1; i <= 59; ++i) {
        channel->writeBrightness(0.10 + i * 0.01);
        advance(1.0 / 60);
    }
    monitor.release();
    channel->waitUntilIdle();

    std::vector<uint8_t> written;
    for (const auto& t : monitor.transfers())
        written.push_back(t.bytes[4]);
    EXPECT_EQ(written, (std::vector<uint8_t> {10, 10, 69, 69}));
    EXPECT_EQ(monitor.current(), 69);
}

TEST_F(DDCServiceTest, PairsProxiesWithDisplaysByTheirAttributes)
{
    using Node = sim::SimDisplayServices::RegistryNode;
    using Identity = platform::DisplayServices::Identity;
    auto& services = mac->displayServices();
    mac->screens().add(sim::SimScreens::external(3, platform::Rect(3432, 0, 1920, 1080), "Second"));
    services.setIdentity(2, {0x10AC, 0xA0B1, 7});
    services.setIdentity(3, {0x10AC, 0xA0B2, 0});
    services.attachMonitor(2);
    services.attachMonitor(3);

    // framebuffer builds a node whose display attributes come from an identity, optionally
    // overriding its serial with a value of any type; proxy builds a service proxy node with a
    // location that reaches the given monitor.
    auto framebuffer = [](Identity id, std::optional<base::Value> serial = {}) {
        auto attributes = sim::SimDisplayServices::displayAttributes(id);
        auto& product = std::get<base::Dictionary>(attributes["ProductAttributes"].v);
        if (serial)
            product["SerialNumber"] = *serial;
        return Node {"AppleCLCD2", {{"DisplayAttributes", base::Value(attributes)}}, std::nullopt};
    };
    auto proxy = [](uint32_t monitor, const char* location = "External") {
        return Node {"DCPAVServiceProxy", {{"Location", base::Value(location)}}, monitor};
    };
    const Identity two {0x10AC, 0xA0B1, 7}, three {0x10AC, 0xA0B2, 0}, stranger {0x1E6D, 0x5B11, 1};

    struct Case {
        const char* name;
        std::vector<Node> registry;
        std::vector<uint32_t> displays;
        // display → the monitor its channel reaches
        std::map<uint32_t, uint32_t> expected;
    };
    // Registry order matters: a proxy pairs with the framebuffer before it, only the first proxy
    // after a framebuffer counts, a serial mismatch rules a pair out unless the display's serial
    // is 0 or the registry's is missing, 0 or not an integer, an embedded proxy is never used, and
    // one display with one proxy pairs regardless of attributes.
    const std::vector<Case> cases {
        {"in display order", {framebuffer(three), proxy(3), framebuffer(two), proxy(2)}, {2, 3}, {{2, 2}, {3, 3}}},
        {"a serial of 0 on the display matches any",
         {framebuffer(two), proxy(2), framebuffer({0x10AC, 0xA0B2, 99}), proxy(3)},
         {2, 3},
         {{2, 2}, {3, 3}}},
        {"a missing, zero or non-integer serial matches",
         {framebuffer(two, base::Value(0)), proxy(2), framebuffer(three, base::Value("x")), proxy(3)},
         {2, 3},
         {{2, 2}, {3, 3}}},
        {"another serial does not", {framebuffer({0x10AC, 0xA0B1, 8}), proxy(2)}, {2, 3}, {}},
        {"two proxies after one framebuffer: the first wins", {framebuffer(two), proxy(3), proxy(2)}, {2}, {{2, 3}}},
        {"one display, one proxy: paired whatever they say", {framebuffer(stranger), proxy(2)}, {2}, {{2, 2}}},
        {"two displays, unmatched: none", {framebuffer(stranger), proxy(2)}, {2, 3}, {}},
        {"a built-in proxy is never a candidate", {framebuffer(two), proxy(2, "Embedded")}, {2}, {}},
        {"a proxy before any framebuffer has no attributes", {proxy(2), framebuffer(two)}, {2, 3}, {}},
        {"no displays", {framebuffer(two), proxy(2)}, {}, {}},
    };
    // For each returned channel a write with both logs cleared shows which monitor that channel
    // actually reaches.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.setRegistry(c.registry);
        auto channels = DDCService::match(c.displays, context());
        std::map<uint32_t, uint32_t> reached;
        for (auto& [display, channel] : channels) {
            services.monitor(2)->clearTransfers();
            services.monitor(3)->clearTransfers();
            channel->writeBrightness(0.3);
            channel->waitUntilIdle();
            for (uint32_t m : {2u, 3u})
                if (!services.monitor(m)->transfers().empty())
                    reached[display] = m;
        }
        EXPECT_EQ(reached, c.expected);
    }
}

TEST_F(DDCServiceTest, AbsentFunctionsMeanNoChannelsDroppedWritesAndEmptyReads)
{
    auto& monitor = mac->displayServices().attachMonitor(2);
    {
        mac->displayServices().setIOKitPresent(false);
        // With IOKit absent no channel is made even though a monitor is attached.
        EXPECT_TRUE(DDCService::match({2}, context()).empty());
    }
    {
        mac->displayServices().setIOKitPresent(true);
        mac->displayServices().setRegistryWalkFails(true);
        // The functions are built again after the registry walk is made to fail, then matching is
        // tried again.
        functions = std::make_shared<DDCFunctions>(mac->displayServices());
        EXPECT_TRUE(DDCService::match({2}, context()).empty()) << "the registry cannot be walked";
        mac->displayServices().setRegistryWalkFails(false);
    }
    for (const char* missing : {"IOAVServiceWriteI2C", "IOAVServiceReadI2C"}) {
        SCOPED_TRACE(missing);
        // A separate simulated Mac with its own home directory for each missing function, so
        // removing a function leaves the fixture's Mac untouched.
        sim::Mac other({home.path() / missing, true, sim::Scenario::makeDefault()});
        auto& otherMonitor = other.displayServices().attachMonitor(2);
        other.displayServices().removeIOKitFunction(missing);
        auto fns = std::make_shared<DDCFunctions>(other.displayServices());
        auto channels = DDCService::match({2}, {other.displayServices(), fns, other.clock(), other.loop()});
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(readNow(*channels[2]), std::nullopt);
        channels[2]->writeBrightness(0.2);
        channels[2]->waitUntilIdle();
        const bool canWrite = std::string(missing) != "IOAVServiceWriteI2C";
        // Without the read function a write still lands, 20 of 100; without the write function the
        // monitor keeps its starting 100, and in neither case does a read send anything.
        EXPECT_EQ(otherMonitor.current(), canWrite ? 20 : 100);
        EXPECT_EQ(otherMonitor.transfers().size(), canWrite ? 2u : 0u) << "a read without both functions sends nothing";
        // Runs any work still queued on the other Mac's loop before it is destroyed at the end of
        // the iteration.
        other.runUntilIdle();
    }
    // The fixture's own monitor saw no transfer in any of these cases.
    EXPECT_TRUE(monitor.transfers().empty());
}

} // namespace
