#include "clipboard/ClipboardSearch.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace irvo {

namespace clipboard_search_detail {

    std::string foldedWith(std::string_view text, const icu::Locale& locale)
    {
        std::string out;
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
            .toLower(locale)
            .toUTF8String(out);
        return out;
    }

    // The query without the spaces and tabs around it; empty when that is all it is.
    std::string_view trimmedQuery(std::string_view query)
    {
        const auto first = query.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return {};
        return query.substr(first, query.find_last_not_of(" \t") - first + 1);
    }

    // The pairs of neighbouring bytes of `text`, hashed to 512 bits.
    std::array<uint64_t, 8> pairsOf(std::string_view text)
    {
        std::array<uint64_t, 8> bits {};
        for (size_t i = 1; i < text.size(); ++i) {
            const uint32_t pair
                = uint32_t(static_cast<unsigned char>(text[i - 1])) << 8 | static_cast<unsigned char>(text[i]);
            const uint32_t bit = (pair * 0x9E3779B1u) >> 23;
            bits[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
        return bits;
    }

    bool holdsAll(const std::array<uint64_t, 8>& bits, const std::array<uint64_t, 8>& wanted)
    {
        uint64_t missing = 0;
        for (size_t i = 0; i < bits.size(); ++i)
            missing |= wanted[i] & ~bits[i];
        return missing == 0;
    }

    // How a folded query is looked for in a folded text: from the occurrences
    // of one of its bytes, or, when every byte it has is common, by a plain
    // substring search.
    struct Needle {
        std::string_view text;
        size_t rare = 0; // where the byte looked for first stands in `text`
        bool byRareByte = false;
    };

    bool holds(std::string_view haystack, const Needle& needle)
    {
        const size_t length = needle.text.size();
        if (length > haystack.size())
            return false;
        if (length == 0)
            return true;
        if (!needle.byRareByte)
            return ::memmem(haystack.data(), haystack.size(), needle.text.data(), length) != nullptr;
        const char byte = needle.text[needle.rare];
        const char* at = haystack.data() + needle.rare;
        // The last place the byte can stand with the whole query still inside.
        const char* last = haystack.data() + (haystack.size() - length) + needle.rare;
        while (at <= last) {
            const void* hit = std::memchr(at, byte, size_t(last - at) + 1);
            if (!hit)
                return false;
            at = static_cast<const char*>(hit);
            if (std::memcmp(at - needle.rare, needle.text.data(), length) == 0)
                return true;
            ++at;
        }
        return false;
    }

} // namespace clipboard_search_detail

namespace csd = clipboard_search_detail;

std::string ClipboardSearch::searchText(const ClipItem& item)
{
    if (const auto* text = item.text())
        return *text;
    if (item.image())
        return "görsel resim image";
    std::string names;
    for (const auto& file : *item.files())
        names += (names.empty() ? "" : " ") + file.filename().string();
    return names;
}

std::string ClipboardSearch::folded(std::string_view text, const std::string& language)
{
    return csd::foldedWith(text, icu::Locale(language.c_str()));
}

std::vector<const ClipItem*> ClipboardSearch::scan(
    const std::vector<ClipItem>& items, std::string_view query, const std::string& language, size_t limit)
{
    std::vector<const ClipItem*> out;
    query = csd::trimmedQuery(query);
    const icu::Locale locale(language.c_str());
    const std::string needle = csd::foldedWith(query, locale);
    for (const auto& item : items) {
        if (out.size() >= limit)
            break;
        const std::string text = csd::foldedWith(searchText(item), locale);
        if (query.empty() || ::memmem(text.data(), text.size(), needle.data(), needle.size()))
            out.push_back(&item);
    }
    return out;
}

std::vector<const ClipItem*> ClipboardSearch::results(
    const ClipItems& items, uint64_t revision, std::string_view query, const std::string& language, size_t limit)
{
    std::vector<const ClipItem*> out;
    query = csd::trimmedQuery(query);
    if (query.empty()) {
        for (size_t i = 0; i < items.size() && i < limit; ++i)
            out.push_back(&items[i]);
        return out;
    }
    align(items, revision, language);
    const std::string needle = folded(query, language);

    // The byte of the query the history holds least often; a byte in more
    // than one of sixteen places is found so often that comparing at each
    // costs more than a substring search.
    csd::Needle how {needle};
    uint64_t fewest = UINT64_MAX;
    for (size_t i = 0; i < needle.size(); ++i) {
        const uint64_t n = m_byteCounts[static_cast<unsigned char>(needle[i])];
        if (n < fewest) {
            fewest = n;
            how.rare = i;
        }
    }
    how.byRareByte = fewest * 16 <= m_bytes;
    const Pairs pairs = csd::pairsOf(needle);
    const auto matches = [&](size_t index) {
        const Entry& entry = m_entries[index];
        return csd::holdsAll(entry.pairs, pairs) && csd::holds(entry.folded, how);
    };

    Found* found = narrowest(needle);
    if (!found || found->needle != needle) {
        // Every match of a longer query is a match of one it holds: only the
        // shorter one's matches are looked at again, then what it left unseen.
        Found made {needle, {}, 0};
        if (found) {
            made.scannedEnd = found->scannedEnd;
            for (const uint32_t at : found->matches) {
                if (made.matches.size() >= limit) {
                    made.scannedEnd = at;
                    break;
                }
                if (matches(at))
                    made.matches.push_back(at);
            }
        }
        found = &keep(std::move(made));
    }
    size_t at = found->scannedEnd;
    for (; at < m_entries.size() && found->matches.size() < limit; ++at)
        if (matches(at))
            found->matches.push_back(uint32_t(at));
    found->scannedEnd = at;

    for (size_t i = 0; i < found->matches.size() && i < limit; ++i)
        out.push_back(&items[found->matches[i]]);
    return out;
}

void ClipboardSearch::align(const ClipItems& items, uint64_t revision, const std::string& language)
{
    if (m_aligned && revision == m_revision && language == m_language && m_entries.size() == items.size())
        return;
    m_found.clear();
    if (language != m_language) {
        m_entries.clear();
        m_byteCounts = {};
        m_bytes = 0;
        m_language = language;
    }
    const icu::Locale locale(language.c_str());
    auto fresh = [&](const ClipItem& item) {
        Entry entry {item.id, csd::foldedWith(searchText(item), locale)};
        entry.pairs = csd::pairsOf(entry.folded);
        count(entry.folded, 1);
        return entry;
    };

    // The records keep their order between two revisions; a change adds
    // records at the top, moves one there, or drops some. Walking both lists
    // side by side finds each kept record without a look-up; only a record
    // found out of its place asks an index by id.
    std::vector<Entry>& old = m_entries;
    std::vector<Entry> next;
    next.reserve(items.size());
    std::vector<bool> taken(old.size(), false);
    std::unordered_map<std::string_view, size_t> byID;
    bool indexed = false;
    size_t j = 0;
    // After a record taken further on, the walk goes on from there.
    auto take = [&](size_t k) {
        taken[k] = true;
        next.push_back(std::move(old[k]));
        if (k >= j)
            j = k + 1;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const ClipItem& item = items[i];
        while (j < old.size() && taken[j])
            ++j;
        if (item.id.empty()) {
            next.push_back(fresh(item));
        } else if (j < old.size() && old[j].id == item.id) {
            take(j);
        } else if (j + 1 < old.size() && !taken[j + 1] && old[j + 1].id == item.id) {
            // The record at `j` is gone (or comes later, then by the index).
            take(j + 1);
        } else if (j < old.size() && i + 1 < items.size() && items[i + 1].id == old[j].id) {
            next.push_back(fresh(item)); // a record added here
        } else {
            if (!indexed) {
                for (size_t k = 0; k < old.size(); ++k)
                    if (!old[k].id.empty())
                        byID.emplace(old[k].id, k);
                indexed = true;
            }
            auto known = byID.find(item.id);
            if (known != byID.end() && !taken[known->second])
                take(known->second);
            else
                next.push_back(fresh(item));
        }
    }
    for (size_t k = 0; k < old.size(); ++k)
        if (!taken[k])
            count(old[k].folded, -1);
    m_entries = std::move(next);
    m_revision = revision;
    m_aligned = true;
}

void ClipboardSearch::count(const std::string& folded, int64_t sign)
{
    for (const char c : folded)
        m_byteCounts[static_cast<unsigned char>(c)] += uint64_t(sign);
    m_bytes += uint64_t(sign) * folded.size();
}

ClipboardSearch::Found* ClipboardSearch::narrowest(std::string_view needle)
{
    Found* best = nullptr;
    size_t fewest = SIZE_MAX;
    for (auto it = m_found.begin(); it != m_found.end(); ++it) {
        if (it->needle == needle) {
            // The most recent again, so that it is the last to go.
            std::rotate(it, it + 1, m_found.end());
            return &m_found.back();
        }
        if (needle.find(it->needle) == std::string_view::npos)
            continue;
        const size_t left = it->matches.size() + (m_entries.size() - it->scannedEnd);
        if (left < fewest) {
            fewest = left;
            best = &*it;
        }
    }
    return best;
}

ClipboardSearch::Found& ClipboardSearch::keep(Found found)
{
    if (m_found.size() >= keptQueries)
        m_found.erase(m_found.begin());
    m_found.push_back(std::move(found));
    return m_found.back();
}

} // namespace irvo
