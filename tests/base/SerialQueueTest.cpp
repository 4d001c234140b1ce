#include "base/SerialQueue.h"
#include "base/ThreadName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

using namespace irvo::base;

TEST(SerialQueueTest, RunsInOrderOnItsOwnThreadAndSyncWaits)
{
    SerialQueue queue("app.irvo.log", QualityOfService::utility);
    std::vector<int> order;
    std::string label;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] { order.push_back(i); });
    queue.sync([&] { label = SerialQueue::currentLabel(); });
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(label, "app.irvo.log");
    EXPECT_EQ(SerialQueue::currentLabel(), "");
}

TEST(SerialQueueTest, DestructionFinishesQueuedWork)
{
    std::atomic<int> done {0};
    {
        SerialQueue queue("app.irvo.tap", QualityOfService::userInteractive);
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

// A queue's thread shows its label to the system's tools, cut to what Linux
// keeps (15 bytes), without the app's own prefix and never mid-character.
TEST(SerialQueueTest, ItsThreadCarriesItsLabelAsTheSystemKeepsIt)
{
    const struct {
        const char* label;
        const char* kept;
    } cases[] = {
        {"app.irvo.log", "log"},
        {"app.irvo.headphone-battery", "headphone-batte"},
        {"sim.audio.clock", "sim.audio.clock"},
        {"app.irvo.", "app.irvo."},
        {"kuyruk.çğüşıöç", "kuyruk.çğüş"}, // ends on a character boundary
        {"kuyruk.xçğüşı", "kuyruk.xçğü"}, // "ş" would be cut in two: it goes whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(threadNameFor(c.label), c.kept);
    }

    SerialQueue queue("app.irvo.headphone-battery", QualityOfService::utility);
    pid_t tid = 0;
    queue.sync([&] { tid = gettid(); });
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, "headphone-batte");
}
