/*
 * Checks the pinned app list that NotchIsland keeps under pinnedKey in the simulated defaults. It
 * covers adding with a cap of eight and duplicate skipping, the split into left and right halves,
 * loading a hand-written list, and moving entries by offset. Helpers build /Applications/AppN.app
 * paths and convert them to the stored array form, so each test can compare both the island's list
 * and what was written.
 */
#include "IslandFixture.h"

#include "base/Defaults.h"

using namespace irvo;
using Path = std::filesystem::path;

namespace {

struct PinnedAppsTest : test::IslandFixture {
    static Path app(int n) { return "/Applications/App" + std::to_string(n) + ".app"; }
    // Inclusive range; a start greater than the end yields an empty list, as apps(1, 0) does.
    static std::vector<Path> apps(int from, int to)
    {
        std::vector<Path> list;
        for (int n = from; n <= to; ++n)
            list.push_back(app(n));
        return list;
    }
    // An absent key reads as an empty array.
    base::Array stored() { return mac->defaults().array(NotchIsland::pinnedKey).value_or(base::Array {}); }
    static base::Array paths(const std::vector<Path>& list)
    {
        base::Array out;
        for (const auto& p : list)
            out.emplace_back(p.string());
        return out;
    }
};

TEST_F(PinnedAppsTest, AddingKeepsTheFirstEightInOrderWithoutDuplicates)
{
    int writes = 0;
    auto watch = mac->defaults().observe(NotchIsland::pinnedKey, [&] { ++writes; });
    island().add(apps(1, 10));
    EXPECT_EQ(island().pinned(), apps(1, 8));
    EXPECT_EQ(stored(), paths(apps(1, 8)));
    // Ten paths in one add still write only once.
    EXPECT_EQ(writes, 1);

    island().remove(app(8));
    island().add({app(3), app(9), app(10)});
    EXPECT_EQ(island().pinned(), (std::vector<Path> {app(1), app(2), app(3), app(4), app(5), app(6), app(7), app(9)}))
        << "already pinned: skipped; the eighth fills the last place, the rest are dropped";

    // Changes that change nothing still write the list.
    writes = 0;
    island().add({app(1)});
    island().remove(app(42));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(island().pinned().size(), 8u);
}

TEST_F(PinnedAppsTest, TheLeftSideHoldsTheLargerHalf)
{
    for (int n : {0, 1, 2, 5, 8}) {
        SCOPED_TRACE(n);
        // Dropping the island makes the next island() load the list just stored.
        dropIsland();
        mac->defaults().set(NotchIsland::pinnedKey, paths(apps(1, n)));
        // The left side gets the rounded-up half: 5 apps give 3 on the left and 2 on the right,
        // and 1 app gives 1 on the left and none on the right.
        const size_t left = size_t(n + 1) / 2;
        EXPECT_EQ(island().leftApps(), apps(1, int(left)));
        EXPECT_EQ(island().rightApps(), apps(int(left) + 1, n));
    }
}

TEST_F(PinnedAppsTest, AStoredListIsTakenAsItIs)
{
    // Written by hand: nine entries, a duplicate and an entry that is no path.
    base::Array list = paths(apps(1, 9));
    list.emplace_back(app(1).string());
    list.emplace_back(int64_t(7));
    mac->defaults().set(NotchIsland::pinnedKey, list);
    int writes = 0;
    auto watch = mac->defaults().observe(NotchIsland::pinnedKey, [&] { ++writes; });

    auto expected = apps(1, 9);
    expected.push_back(app(1));
    // The entry that is not a string is left out. The other ten, duplicate included, are kept even
    // past the cap of eight.
    EXPECT_EQ(island().pinned(), expected);
    EXPECT_EQ(writes, 0) << "loading writes nothing back";
    EXPECT_EQ(stored(), list);

    island().add({app(20)});
    EXPECT_EQ(island().pinned(), expected) << "full until entries are removed";
}

TEST_F(PinnedAppsTest, MoveTakesTheDestinationInTheListBeforeTheMove)
{
    struct Row {
        std::vector<size_t> from;
        size_t to;
        std::string after; // the apps' numbers
    };
    // Offsets refer to the list before the move, and moved entries keep their list order whatever
    // order they are given. For example, {3, 0} to 2 on 1234 lifts 1 and 4 and puts them before 3,
    // giving 2143.
    const std::vector<Row> rows {
        {{0}, 2, "2134"},    {{0}, 4, "2341"},    {{3}, 0, "4123"},    {{1}, 1, "1234"}, {{1}, 2, "1234"},
        {{0, 2}, 4, "2413"}, {{3, 0}, 2, "2143"}, {{1, 9}, 0, "2134"}, // an offset past the end is ignored
        {{2}, 99, "1243"}, // so is a destination past the end: the end
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.after);
        dropIsland();
        mac->defaults().set(NotchIsland::pinnedKey, paths(apps(1, 4)));
        island().move(row.from, row.to);
        std::string order;
        for (const auto& p : island().pinned())
            order += p.string()[std::string("/Applications/App").size()];
        EXPECT_EQ(order, row.after);
        EXPECT_EQ(stored(), paths(island().pinned()));
    }
}

} // namespace
