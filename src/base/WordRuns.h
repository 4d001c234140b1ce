#pragma once

// Lossless packing of 32-bit words (pixels) by runs: a run of three or more
// equal words is kept once with its length, other words are kept as they are
// behind one count. Flat drawings, such as a window's face, shrink to a small
// part of their size; words without runs (a photo) grow by one word per
// stretch between runs, and never beyond a run's saving. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace irvo::base {

// `words` packed, in a vector of its own size.
std::vector<uint32_t> packRuns(std::span<const uint32_t> words);

// The `count` words that `packed` holds; nothing when it is not a packing of
// exactly `count` words.
std::optional<std::vector<uint32_t>> unpackRuns(std::span<const uint32_t> packed, size_t count);

} // namespace irvo::base
