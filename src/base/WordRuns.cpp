#include "base/WordRuns.h"

#include <algorithm>

namespace irvo::base {

namespace {
    // Each stretch starts with a header word: the top bit set for a run (one
    // word follows, repeated), clear for words as they are (that many
    // follow); the rest is the count.
    constexpr uint32_t runBit = 0x8000'0000u;
    constexpr size_t maxCount = runBit - 1;
    // A run of two costs as much kept as packed, and breaks a stretch of
    // plain words in two: only longer ones are packed.
    constexpr size_t shortestRun = 3;
}

std::vector<uint32_t> packRuns(std::span<const uint32_t> words)
{
    std::vector<uint32_t> out;
    out.reserve(words.size() / 8 + 16);
    const size_t n = words.size();
    size_t plainFrom = 0;
    auto flushPlain = [&](size_t to) {
        while (plainFrom < to) {
            const size_t count = std::min(to - plainFrom, maxCount);
            out.push_back(uint32_t(count));
            out.insert(out.end(), words.begin() + ptrdiff_t(plainFrom), words.begin() + ptrdiff_t(plainFrom + count));
            plainFrom += count;
        }
    };
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        while (j < n && words[j] == words[i] && j - i < maxCount)
            ++j;
        if (j - i >= shortestRun) {
            flushPlain(i);
            out.push_back(runBit | uint32_t(j - i));
            out.push_back(words[i]);
            plainFrom = j;
        }
        i = j;
    }
    flushPlain(n);
    out.shrink_to_fit();
    return out;
}

std::optional<std::vector<uint32_t>> unpackRuns(std::span<const uint32_t> packed, size_t count)
{
    std::vector<uint32_t> out(count);
    size_t at = 0, in = 0;
    while (in < packed.size()) {
        const uint32_t header = packed[in++];
        const size_t length = header & ~runBit;
        if (length == 0 || length > count - at)
            return std::nullopt;
        if (header & runBit) {
            if (in >= packed.size())
                return std::nullopt;
            std::fill_n(out.begin() + ptrdiff_t(at), length, packed[in++]);
        } else {
            if (length > packed.size() - in)
                return std::nullopt;
            std::copy_n(packed.begin() + ptrdiff_t(in), length, out.begin() + ptrdiff_t(at));
            in += length;
        }
        at += length;
    }
    if (at != count)
        return std::nullopt;
    return out;
}

} // namespace irvo::base
