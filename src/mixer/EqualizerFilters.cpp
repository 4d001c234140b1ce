/*
 * Designs the equaliser's filter sections. `designBand` turns one band's gain into normalised
 * biquad coefficients in doubles: a low shelf for band 0, a high shelf for the last band, and a
 * peaking section in between. `filters` runs it over each band and narrows the coefficients to
 * 32-bit floats.
 */
#include "mixer/Equalizer.h"

#include <cmath>

namespace irvo {

namespace {

    // Shelves use sin(w0) / 1.42 (a shelf slope of about 1); the peaking
    // sections sin(w0) / 2.82, that is Q = 1.41.
    constexpr double shelfDivisor = 1.42;
    constexpr double peakingDivisor = 2.82;

    std::array<double, 5> normalised(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        // Dividing by a0 makes the leading denominator coefficient 1, which is why only five
        // numbers are returned.
        return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    }

} // namespace

std::array<double, 5> Equalizer::designBand(int band, double gain, double sampleRate)
{
    // b0 = 1 with every other term 0 passes the signal unchanged, so a bypassed band still yields
    // a section.
    constexpr std::array<double, 5> identity {1, 0, 0, 0, 0};
    if (band < 0 || band >= bandCount)
        return identity;
    // Example: the 16000 Hz band at a 32000 Hz rate sits exactly at Nyquist and bypasses, as does
    // any gain within ±0.01 dB.
    const double f = frequencies[size_t(band)];
    const double g = gain;
    // Written so that a NaN gain or rate also bypasses.
    if (!(sampleRate > 0) || !(std::abs(g) > 0.01) || !(f < sampleRate * 0.5))
        return identity;
    // A is 10^(gain/40): a 6 dB gain gives about 1.41.
    const double A = std::pow(10.0, g / 40.0);
    // The angular frequency 2πf / sampleRate: 1000 Hz at 48000 Hz gives about 0.131.
    const double w0 = f * 6.283185307179586 / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    if (band == 0) {
        const double m = 2 * std::sqrt(A) * (s / shelfDivisor);
        return normalised(
            A * ((A + 1) - (A - 1) * c + m), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - m),
            (A + 1) + (A - 1) * c + m, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - m);
    }
    if (band == bandCount - 1) {
        const double m = 2 * std::sqrt(A) * (s / shelfDivisor);
        return normalised(
            A * ((A + 1) + (A - 1) * c + m), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - m),
            (A + 1) - (A - 1) * c + m, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - m);
    }
    // For that band, alpha = sin(0.131) / 2.82 ≈ 0.046. A negative gain makes A less than 1, so
    // the numerator's alpha terms shrink and the band is cut.
    const double alpha = s / peakingDivisor;
    return normalised(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
}

std::vector<Biquad> Equalizer::filters(std::span<const double> gains, double sampleRate)
{
    // Gains past the tenth are ignored, and fewer than ten gains give fewer sections; an empty
    // span gives an empty vector.
    const size_t count = std::min<size_t>(gains.size(), bandCount);
    std::vector<Biquad> sections;
    sections.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto q = designBand(int(i), gains[i], sampleRate);
        sections.push_back(Biquad {float(q[0]), float(q[1]), float(q[2]), float(q[3]), float(q[4])});
    }
    return sections;
}

} // namespace irvo
