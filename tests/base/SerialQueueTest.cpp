#include "base/SerialQueue.h"

#include <gtest/gtest.h>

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
