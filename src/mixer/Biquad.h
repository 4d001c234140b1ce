#pragma once

namespace irvo {

// One second-order filter section, normalised so that a0 = 1:
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The field order
// is binding: the tap DSP keeps these records in its coefficient banks.
// A default-made section is the identity.
struct Biquad {
    float b0 = 1;
    float b1 = 0;
    float b2 = 0;
    float a1 = 0;
    float a2 = 0;

    static constexpr Biquad identity() { return {}; }
    bool operator==(const Biquad&) const = default;
};

} // namespace irvo
