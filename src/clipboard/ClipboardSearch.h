#pragma once

#include "clipboard/ClipboardHistory.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace irvo {

// The clipboard panel's search: the records whose search text holds the
// query, ignoring case the way the user's language does, in list order. The
// search text is a text record's text, an image's fixed words, a file list's
// file names.
//
// Typing must not wait on the length of the history, so this keeps what a
// key would otherwise redo: each record's folded text, folded once per
// language, and the matches of the last few queries, so that a query that
// grows looks again only at what a shorter one found and a query seen before
// (Backspace) starts from what it found then. A text is first looked through
// for the query's byte that the history holds least often, and compared only
// where that byte stands; a text that lacks a pair of bytes the query has is
// not read at all. Main thread only.
class ClipboardSearch {
public:
    static constexpr size_t keptQueries = 16;

    // The matches among `items`, at most `limit`, the first ones. `revision`
    // is the caller's count of changes to `items`: what was kept for another
    // count is carried over by record id (a record without an id is folded
    // anew), and the kept matches are dropped.
    std::vector<const ClipItem*> results(
        const ClipItems& items, uint64_t revision, std::string_view query, const std::string& language,
        size_t limit = SIZE_MAX);

    // Each match among `items`, folding every record on each call: what the
    // kept search must agree with.
    static std::vector<const ClipItem*> scan(
        const std::vector<ClipItem>& items, std::string_view query, const std::string& language,
        size_t limit = SIZE_MAX);

    // What a record is searched by, and a text lower-cased as `language` does.
    static std::string searchText(const ClipItem& item);
    static std::string folded(std::string_view text, const std::string& language);

private:
    // Which pairs of neighbouring bytes a text holds, each pair one bit of
    // 512 (pairs share bits): a text holds a query only if it holds each of
    // the query's pairs, so a text lacking one is passed over unread.
    using Pairs = std::array<uint64_t, 8>;
    struct Entry {
        std::string id;
        std::string folded;
        Pairs pairs {};
    };
    // A query's matches among the records before `scannedEnd`, by position;
    // those from there on are not looked at yet.
    struct Found {
        std::string needle;
        std::vector<uint32_t> matches;
        size_t scannedEnd = 0;
    };

    void align(const ClipItems& items, uint64_t revision, const std::string& language);
    void count(const std::string& folded, int64_t sign);
    // The kept query that leaves the fewest records to look at: the same
    // query, or one that `needle` holds.
    Found* narrowest(std::string_view needle);
    Found& keep(Found found);

    bool m_aligned = false;
    uint64_t m_revision = 0;
    std::string m_language;
    std::vector<Entry> m_entries; // in the order of the items of `m_revision`
    std::array<uint64_t, 256> m_byteCounts {}; // over every folded text
    uint64_t m_bytes = 0;
    std::vector<Found> m_found; // oldest first
};

} // namespace irvo
