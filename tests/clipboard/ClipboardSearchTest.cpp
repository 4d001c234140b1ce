#include "clipboard/ClipboardSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace irvo::test {
namespace {

    ClipItem text(std::string id, std::string t) { return {std::move(id), std::move(t), {}, std::nullopt}; }

    // Positions of `found` in `items`.
    std::vector<size_t> positions(const ClipItems& items, const std::vector<const ClipItem*>& found)
    {
        std::unordered_map<const ClipItem*, size_t> at;
        for (size_t i = 0; i < items.size(); ++i)
            at[&items[i]] = i;
        std::vector<size_t> out;
        for (const ClipItem* item : found)
            out.push_back(at.at(item));
        return out;
    }

    std::vector<size_t>
    scanned(const ClipItems& items, std::string_view query, const std::string& language, size_t limit)
    {
        const std::vector<ClipItem> list(items.begin(), items.end());
        std::vector<size_t> out;
        for (const ClipItem* item : ClipboardSearch::scan(list, query, language, limit))
            out.push_back(size_t(item - list.data()));
        return out;
    }

    // A query that grows from one whose matches stopped at the limit still
    // finds the records that one never looked at; a change of the history
    // leaves no match of before standing at a moved place.
    TEST(ClipboardSearch, NarrowsFromAShorterQueryOnlyWhereItLooked)
    {
        ClipItems items;
        for (int i = 0; i < 6; ++i)
            items.push_back(text("r" + std::to_string(i), i % 2 ? "Kayıt " + std::to_string(i) : "kalem"));
        ClipboardSearch search;
        EXPECT_EQ(positions(items, search.results(items, 1, "ka", "tr", 2)), (std::vector<size_t> {0, 1}));
        EXPECT_EQ(positions(items, search.results(items, 1, "kay", "tr")), (std::vector<size_t> {1, 3, 5}));
        EXPECT_EQ(positions(items, search.results(items, 1, "kayıt 5", "tr")), (std::vector<size_t> {5}));
        EXPECT_EQ(positions(items, search.results(items, 1, "KA", "tr")), (std::vector<size_t> {0, 1, 2, 3, 4, 5}))
            << "Backspace to a query seen with a lower limit";

        items.push_front(text("new", "kayıt 9"));
        EXPECT_EQ(positions(items, search.results(items, 2, "kayıt 5", "tr")), (std::vector<size_t> {6}));
        items.erase(items.begin() + 2);
        EXPECT_EQ(positions(items, search.results(items, 3, "kay", "tr")), (std::vector<size_t> {0, 3, 5}));
    }

    // Whatever the history did and whatever was typed, the kept search finds
    // what folding every record anew finds: texts made of pieces the Turkish
    // and English foldings treat apart, a digit rare enough to be looked for
    // first, records added, moved to the top, removed and trimmed, queries
    // typed piece by piece and taken back, at two limits and two languages.
    TEST(ClipboardSearch, FindsWhatAFullScanFinds)
    {
        std::mt19937 random(7);
        const std::vector<std::string> pieces {"a", "b", " ", "I", "ı", "i", "İ", "ab", "Ia", "ğ"};
        auto pick = [&](size_t n) { return size_t(random() % n); };
        auto words = [&](size_t most) {
            std::string out;
            for (size_t n = pick(most + 1); n > 0; --n)
                out += pick(40) == 0 ? std::string("9") : pieces[pick(pieces.size())];
            return out;
        };
        ClipItems items;
        int made = 0;
        auto record = [&] {
            const int n = made++;
            if (n % 17 == 3)
                return ClipItem {"r" + std::to_string(n), std::make_shared<platform::PasteboardImage>(), {}, {}};
            if (n % 13 == 5)
                return ClipItem {
                    "r" + std::to_string(n), ClipItem::Files {"/a/Ib/" + words(3), "/x/" + words(3)}, {}, {}};
            // A few records without an id, as a hand-made list has.
            return text(n % 11 == 0 ? "" : "r" + std::to_string(n), words(12));
        };
        for (int i = 0; i < 40; ++i)
            items.push_back(record());

        ClipboardSearch search;
        uint64_t revision = 1;
        std::string language = "tr";
        for (int round = 0; round < 150; ++round) {
            switch (pick(6)) {
            case 0:
                items.push_front(record());
                ++revision;
                break;
            case 1: {
                // A copy of what is there: the old record goes, a new one tops the list.
                const size_t at = pick(items.size());
                ClipItem moved = items[at];
                moved.id = "r" + std::to_string(made++);
                items.erase(items.begin() + ptrdiff_t(at));
                items.push_front(moved);
                ++revision;
                break;
            }
            case 2:
                if (items.size() > 10) {
                    items.erase(items.begin() + ptrdiff_t(pick(items.size())));
                    items.resize(items.size() - pick(3));
                    ++revision;
                }
                break;
            case 3:
                language = language == "tr" ? "en" : "tr";
                break;
            default:
                break;
            }
            // Typed piece by piece, then taken back.
            std::vector<std::string> typed {""};
            for (size_t n = 1 + pick(4); n > 0; --n)
                typed.push_back(typed.back() + (pick(3) == 0 ? std::string("9") : pieces[pick(pieces.size())]));
            std::vector<std::string> queries = typed;
            queries.insert(queries.end(), typed.rbegin() + 1, typed.rend());
            for (const auto& query : queries)
                for (const size_t limit : {size_t(3), SIZE_MAX}) {
                    SCOPED_TRACE(
                        "round " + std::to_string(round) + " \"" + query + "\" " + language + " limit "
                        + std::to_string(limit));
                    ASSERT_EQ(
                        positions(items, search.results(items, revision, query, language, limit)),
                        scanned(items, query, language, limit));
                }
        }
    }

} // namespace
} // namespace irvo::test
