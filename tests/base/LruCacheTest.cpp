#include "base/LruCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irvo::base;

namespace {

// Values weigh their length.
using Cache = LruCache<std::string, std::string>;
Cache make(size_t maxCount, size_t maxBytes)
{
    return Cache(maxCount, maxBytes, [](const std::string& v) { return v.size(); });
}

std::vector<std::string> keys(const Cache& cache)
{
    std::vector<std::string> out;
    cache.forEach([&](const std::string& key, const std::string&) { out.push_back(key); });
    return out;
}

TEST(LruCacheTest, OverEitherBoundTheLeastRecentlyUsedGoFirst)
{
    // By count: "a" was used after "b", so "b" goes.
    auto byCount = make(2, 100);
    byCount.insert("a", "1");
    byCount.insert("b", "2");
    ASSERT_TRUE(byCount.find("a"));
    byCount.insert("c", "3");
    EXPECT_EQ(keys(byCount), (std::vector<std::string> {"c", "a"}));

    // By bytes: a heavy newcomer pushes out as many of the oldest as it must.
    auto byBytes = make(10, 10);
    byBytes.insert("a", "xxxx");
    byBytes.insert("b", "xxxx");
    byBytes.insert("c", "xx");
    EXPECT_EQ(byBytes.bytes(), 10u);
    byBytes.insert("d", "xxxxxx");
    EXPECT_EQ(keys(byBytes), (std::vector<std::string> {"d", "c"}));
    EXPECT_EQ(byBytes.bytes(), 8u);

    // Peeking leaves the order as it was.
    ASSERT_TRUE(byBytes.peek("c"));
    byBytes.insert("e", "xxx");
    EXPECT_EQ(keys(byBytes), (std::vector<std::string> {"e", "d"}));
}

TEST(LruCacheTest, AReplacedValueIsWeighedAnewAndOneOverTheBoundIsNotKept)
{
    auto cache = make(4, 10);
    cache.insert("a", "xxxxxx");
    cache.insert("a", "xx");
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), 2u);
    EXPECT_EQ(*cache.find("a"), "xx");

    EXPECT_EQ(cache.insert("huge", std::string(11, 'x')), nullptr);
    EXPECT_FALSE(cache.peek("huge"));
    EXPECT_EQ(keys(cache), (std::vector<std::string> {"a"})) << "nothing else made room for it";

    cache.insert("b", "xxx");
    cache.eraseIf([](const std::string& key, const std::string&) { return key == "a"; });
    EXPECT_EQ(keys(cache), (std::vector<std::string> {"b"}));
    EXPECT_EQ(cache.bytes(), 3u);
}

} // namespace

// Entries stamped before a mark go at the sweep; those used since stay, and
// every registered cache is swept until its registration ends.
TEST(LruCacheTest, ASweepDropsWhatWentUnusedSinceTheMark)
{
    Cache cache = make(10, 100);
    cache.insert("a", "1");
    cache.insert("b", "22");
    cache.insert("c", "333");
    auto registration = std::make_unique<CacheSweepRegistration>(
        [&](uint64_t usedBefore) { return cache.dropUnusedBefore(usedBefore); });
    const uint64_t mark = markCacheEpoch();
    ASSERT_NE(cache.find("a"), nullptr);
    EXPECT_EQ(dropCachesUnusedSince(mark), 5u);
    EXPECT_EQ(keys(cache), std::vector<std::string>({"a"}));

    registration.reset();
    const uint64_t later = markCacheEpoch();
    EXPECT_EQ(dropCachesUnusedSince(later), 0u) << "no longer registered";
    EXPECT_EQ(cache.dropUnusedBefore(later), 1u);
    EXPECT_EQ(cache.size(), 0u);
}
