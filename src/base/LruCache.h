#pragma once

#include "base/CacheSweep.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace irvo::base {

// Values by key, at most `maxCount` of them and `maxBytes` by their measure,
// the least recently used going first when a new one would go over either
// bound. A value that alone weighs more than `maxBytes` is handed back but not
// kept. Keys are found through std::map (tuples serve as they are), or
// through std::unordered_map with `Hash` given. Each entry keeps the cache
// epoch of its last use, so a sweep can drop what went unused
// (`dropUnusedBefore`). Not thread-safe: a cache shared between threads
// holds its own lock.
template <class Key, class Value, class Hash = void> class LruCache {
public:
    using Measure = std::function<size_t(const Value&)>;

    LruCache(size_t maxCount, size_t maxBytes, Measure measure)
        : m_maxCount(maxCount)
        , m_maxBytes(maxBytes)
        , m_measure(std::move(measure))
    {
    }

    // The value under `key`, which becomes the most recently used; null when absent.
    Value* find(const Key& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        it->second->used = cacheEpoch();
        return &it->second->value;
    }

    // Stores `value` (replacing what `key` had) as the most recently used, and
    // lets the oldest go while over a bound. The stored value, or null when it
    // alone is over `maxBytes`.
    Value* insert(Key key, Value value)
    {
        erase(key);
        const size_t bytes = m_measure(value);
        if (bytes > m_maxBytes || m_maxCount == 0)
            return nullptr;
        m_entries.push_front({std::move(key), std::move(value), bytes, cacheEpoch()});
        m_index.emplace(m_entries.front().key, m_entries.begin());
        m_bytes += bytes;
        while (m_entries.size() > m_maxCount || m_bytes > m_maxBytes)
            eraseEntry(std::prev(m_entries.end()));
        return &m_entries.front().value;
    }

    // The value under `key` without making it the most recently used.
    const Value* peek(const Key& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &it->second->value;
    }

    void erase(const Key& key)
    {
        if (auto it = m_index.find(key); it != m_index.end())
            eraseEntry(it->second);
    }
    // Drops every entry for which `pred(key, value)` holds.
    template <class Pred> void eraseIf(Pred pred)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            auto next = std::next(it);
            if (pred(std::as_const(it->key), std::as_const(it->value)))
                eraseEntry(it);
            it = next;
        }
    }
    // Drops the entries last used before `epoch` (the least recently used
    // are last in line); returns the bytes they held.
    size_t dropUnusedBefore(uint64_t epoch)
    {
        const size_t before = m_bytes;
        while (!m_entries.empty() && m_entries.back().used < epoch)
            eraseEntry(std::prev(m_entries.end()));
        return before - m_bytes;
    }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
        m_bytes = 0;
    }

    size_t size() const { return m_entries.size(); }
    size_t bytes() const { return m_bytes; }
    size_t maxCount() const { return m_maxCount; }
    size_t maxBytes() const { return m_maxBytes; }
    // Keys from the most recently used to the least.
    template <class F> void forEach(F f) const
    {
        for (const auto& e : m_entries)
            f(e.key, e.value);
    }

private:
    struct Entry {
        Key key;
        Value value;
        size_t bytes;
        uint64_t used; // the cache epoch of its last use
    };
    using Iterator = typename std::list<Entry>::iterator;
    using Index = std::conditional_t<
        std::is_void_v<Hash>, std::map<Key, Iterator>,
        std::unordered_map<Key, Iterator, std::conditional_t<std::is_void_v<Hash>, std::hash<Key>, Hash>>>;

    void eraseEntry(Iterator it)
    {
        m_bytes -= it->bytes;
        m_index.erase(it->key);
        m_entries.erase(it);
    }

    size_t m_maxCount;
    size_t m_maxBytes;
    Measure m_measure;
    size_t m_bytes = 0;
    std::list<Entry> m_entries; // most recently used first
    Index m_index;
};

} // namespace irvo::base
