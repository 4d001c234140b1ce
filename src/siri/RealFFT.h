#pragma once

#include <cstddef>
#include <vector>

namespace irvo {

// A forward FFT of n real samples (n a power of two, at least 4) in split
// complex form: the n samples go in as n/2 complex values (even samples real,
// odd samples imaginary) and bins 0…n/2 − 1 come out, with the Nyquist bin's
// real part in the imaginary part of bin 0. The result is the plain DFT,
// X[k] = Σ x[j]·e^(−2πijk/n), unscaled. Radix 2; tables are built once and
// `forward` allocates nothing.
class RealFFT {
public:
    explicit RealFFT(size_t n);

    size_t size() const { return m_n; }
    // All four arrays hold n/2 floats; the outputs may not alias the inputs.
    void forward(const float* real, const float* imag, float* outReal, float* outImag) const;

private:
    size_t m_n;
    std::vector<unsigned> m_bitReverse; // n/2 entries
    std::vector<float> m_cos, m_sin; // n/4 twiddles of the n/2-point transform
    std::vector<float> m_splitCos, m_splitSin; // n/2 twiddles that unpack the real transform
};

} // namespace irvo
