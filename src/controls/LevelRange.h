#pragma once

namespace irvo {

// The closed range a level slider edits: a volume (0…1, or up to the boost
// maximum) or a brightness.
struct LevelRange {
    float lower = 0;
    float upper = 1;

    float span() const { return upper - lower; }
    // Where `value` lies in the range, 0 at `lower` and 1 at `upper`, not
    // clamped; 0 for an empty range.
    double fraction(float value) const { return span() > 0 ? double(value - lower) / double(span()) : 0.0; }

    friend bool operator==(const LevelRange&, const LevelRange&) = default;
};

} // namespace irvo
