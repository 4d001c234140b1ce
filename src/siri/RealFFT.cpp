#include "siri/RealFFT.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

namespace irvo {

RealFFT::RealFFT(size_t n)
    : m_n(n)
{
    assert(n >= 4 && std::has_single_bit(n));
    const size_t half = n / 2;
    const unsigned bits = unsigned(std::countr_zero(half));
    m_bitReverse.resize(half);
    for (size_t i = 0; i < half; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < bits; ++b)
            r |= unsigned((i >> b) & 1) << (bits - 1 - b);
        m_bitReverse[i] = r;
    }
    for (size_t k = 0; k < half / 2; ++k) {
        double angle = -2 * std::numbers::pi * double(k) / double(half);
        m_cos.push_back(float(std::cos(angle)));
        m_sin.push_back(float(std::sin(angle)));
    }
    for (size_t k = 0; k < half; ++k) {
        double angle = -2 * std::numbers::pi * double(k) / double(n);
        m_splitCos.push_back(float(std::cos(angle)));
        m_splitSin.push_back(float(std::sin(angle)));
    }
}

void RealFFT::forward(const float* real, const float* imag, float* outReal, float* outImag) const
{
    const size_t half = m_n / 2;
    // The n/2-point complex transform Z of z[j] = x[2j] + i·x[2j+1], in place
    // in the output arrays.
    for (size_t i = 0; i < half; ++i) {
        outReal[m_bitReverse[i]] = real[i];
        outImag[m_bitReverse[i]] = imag[i];
    }
    for (size_t length = 2; length <= half; length *= 2) {
        const size_t step = half / length;
        const size_t span = length / 2;
        for (size_t start = 0; start < half; start += length) {
            for (size_t j = 0; j < span; ++j) {
                const float wr = m_cos[j * step], wi = m_sin[j * step];
                float* ar = outReal + start + j;
                float* ai = outImag + start + j;
                float* br = ar + span;
                float* bi = ai + span;
                const float tr = *br * wr - *bi * wi;
                const float ti = *br * wi + *bi * wr;
                *br = *ar - tr;
                *bi = *ai - ti;
                *ar += tr;
                *ai += ti;
            }
        }
    }
    // Unpack: with E[k] = (Z[k] + conj Z[h−k]) / 2 (the even samples' DFT) and
    // O[k] = (Z[k] − conj Z[h−k]) / 2i (the odd samples'), X[k] = E[k] + W^k·O[k].
    // Bins k and h − k are computed together, so the pass works in place.
    const float z0r = outReal[0], z0i = outImag[0];
    outReal[0] = z0r + z0i; // DC
    outImag[0] = z0r - z0i; // Nyquist
    for (size_t k = 1; k <= half / 2; ++k) {
        const size_t m = half - k;
        const float zkr = outReal[k], zki = outImag[k];
        const float zmr = outReal[m], zmi = outImag[m];
        // For bin k.
        const float er = 0.5f * (zkr + zmr), ei = 0.5f * (zki - zmi);
        const float orr = 0.5f * (zki + zmi), oi = -0.5f * (zkr - zmr);
        const float wr = m_splitCos[k], wi = m_splitSin[k];
        const float xkr = er + wr * orr - wi * oi;
        const float xki = ei + wr * oi + wi * orr;
        // For bin m: E[m] = conj E[k], O[m] = conj O[k], W^m = −conj W^k.
        const float xmr = er - (wr * orr - wi * oi);
        const float xmi = -ei + (wr * oi + wi * orr);
        outReal[k] = xkr;
        outImag[k] = xki;
        outReal[m] = xmr;
        outImag[m] = xmi;
    }
}

} // namespace irvo
