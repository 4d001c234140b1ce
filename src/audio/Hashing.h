#pragma once

#include <cstddef>
#include <functional>

namespace irvo {

// Folds the hash of `value` into `seed`, for hashing records field by field.
template <class T> void hashCombine(size_t& seed, const T& value)
{
    seed ^= std::hash<T> {}(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

} // namespace irvo
