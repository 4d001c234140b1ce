/*
 * Checks the equaliser's filter design and the band meter's band-pass sections by evaluating each
 * biquad's magnitude on the unit circle and comparing it in dB with the intended gain. The array
 * form of responseDb takes the double-precision coefficients from Equalizer::designBand, and the
 * Biquad overload takes the sections that Equalizer::filters and BandMeter::bandPass hand out, so
 * one evaluator covers both the exact design and the narrowed result. oneBand raises a single band
 * of ten, so each check isolates one section.
 */
#include "mixer/BandMeter.h"
#include "mixer/Equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace irvo;

namespace {

// The magnitude in dB of a section (b0, b1, b2, a1, a2 over a0) at `frequency`.
double responseDb(const std::array<double, 5>& q, double frequency, double sampleRate)
{
    // Angular frequency in radians per sample; 1000 Hz at 48 kHz gives 2π·1000/48000 ≈ 0.1309, and
    // rate / 2 gives π.
    const double w = 2 * M_PI * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    // Numerator and denominator of H(z) at z = e^jw, with a0 taken as 1, so the coefficients must
    // already be divided by a0.
    const auto n = q[0] + q[1] * z1 + q[2] * z2;
    const auto d = 1.0 + q[3] * z1 + q[4] * z2;
    // A section that cancels completely at this frequency yields minus infinity, which fails every
    // EXPECT_NEAR here.
    return 20 * std::log10(std::abs(n) / std::abs(d));
}

// Evaluates a stored section with the same double arithmetic, so any gap from the array form comes
// only from the stored coefficient values.
double responseDb(const Biquad& q, double frequency, double sampleRate)
{
    return responseDb(std::array<double, 5> {q.b0, q.b1, q.b2, q.a1, q.a2}, frequency, sampleRate);
}

// Ten gains at 0 dB except `band`, matching the equaliser's ten bands; `band` must lie in 0–9.
std::vector<double> oneBand(int band, double gain)
{
    std::vector<double> gains(10, 0.0);
    gains[size_t(band)] = gain;
    return gains;
}

const double sampleRates[] = {44100, 48000, 96000};
const double bandGains[] = {-12, -6, -2.5, 0.5, 3, 6, 12};

TEST(FilterDesignTest, PeakingSectionsReachTheirGainAtTheCentreAndNothingFarAway)
{
    for (double rate : sampleRates) {
        for (double gain : bandGains) {
            // Bands 1–8 are the peaking sections; bands 0 and 9 are shelves and have their own
            // test.
            for (int band = 1; band <= 8; ++band) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << gain << " dB, band " << band);
                const double f = Equalizer::frequencies[size_t(band)];
                // Six octaves away on whichever side has room.
                const double far = f * 64 < rate / 2 ? f * 64 : f / 64;
                // For the 1000 Hz band every rate takes the low side, since 64 kHz lies above even
                // the 48 kHz Nyquist point, so `far` is 15.625 Hz.
                const auto exact = Equalizer::designBand(band, gain, rate);
                // The same band taken from the full section set after narrowing must meet the same
                // 0.05 dB bounds as the exact design.
                const Biquad q = Equalizer::filters(oneBand(band, gain), rate)[size_t(band)];
                EXPECT_NEAR(responseDb(exact, f, rate), gain, 0.05);
                EXPECT_NEAR(responseDb(exact, far, rate), 0, 0.05);
                EXPECT_NEAR(responseDb(q, f, rate), gain, 0.05);
                EXPECT_NEAR(responseDb(q, far, rate), 0, 0.05);
            }
        }
    }
}

TEST(FilterDesignTest, ShelvesReachHalfTheirGainAtTheCornerAndAllOfItOnTheirSide)
{
    for (double rate : sampleRates) {
        for (double gain : bandGains) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << gain << " dB");
            const auto low = Equalizer::designBand(0, gain, rate);
            // The low shelf gives half its dB gain at its 32 Hz corner, all of it at 2 Hz and none
            // at Nyquist; +12 dB must read 6 dB at 32 Hz.
            EXPECT_NEAR(responseDb(low, 32, rate), gain / 2, 0.05);
            EXPECT_NEAR(responseDb(low, 2, rate), gain, 0.05);
            EXPECT_NEAR(responseDb(low, rate / 2, rate), 0, 0.05);
            const auto high = Equalizer::designBand(9, gain, rate);
            // The high shelf mirrors this around 16 kHz; at 44.1 kHz Nyquist sits under half an
            // octave above the corner yet must already carry the full gain.
            EXPECT_NEAR(responseDb(high, 16000, rate), gain / 2, 0.05);
            EXPECT_NEAR(responseDb(high, rate / 2, rate), gain, 0.05);
            EXPECT_NEAR(responseDb(high, 100, rate), 0, 0.05);

            // Narrowed to 32 bits the sections keep that, except the 32 Hz
            // shelf: its response at and below its corner hangs on coefficient
            // sums of order w0^2, where float rounding costs up to 0.3 dB at 96 kHz.
            const Biquad lowQ = Equalizer::filters(oneBand(0, gain), rate)[0];
            EXPECT_NEAR(responseDb(lowQ, 32, rate), gain / 2, 0.1);
            EXPECT_NEAR(responseDb(lowQ, 2, rate), gain, 0.3);
            // Nyquist is far from the low corner, so the usual tolerance still holds there.
            EXPECT_NEAR(responseDb(lowQ, rate / 2, rate), 0, 0.05);
            const Biquad highQ = Equalizer::filters(oneBand(9, gain), rate)[9];
            EXPECT_NEAR(responseDb(highQ, 16000, rate), gain / 2, 0.05);
            EXPECT_NEAR(responseDb(highQ, 100, rate), 0, 0.05);
        }
    }
}

TEST(FilterDesignTest, BypassedBandsKeepTheirPlaceAsIdentitySections)
{
    // A default-constructed Biquad is the reference that bypassed bands must equal exactly.
    const Biquad identity;
    struct Case {
        const char* name;
        std::vector<double> gains;
        double rate;
        size_t count;
        std::vector<size_t> identities; // the bands that must be the identity
        std::vector<size_t> active;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> allSix(10, 6.0);
    for (const auto& c : {
             // The cases show that a band becomes the identity when |gain| ≤ 0.01 dB or the gain
             // is NaN, that the result holds min(number of gains, 10) sections, that at 32 kHz
             // band 9, whose 16 kHz corner equals Nyquist, becomes the identity while band 8 stays
             // active, and that a rate of 0 or NaN turns the sampled bands into the identity.
             Case {"flat", std::vector<double>(10, 0.0), 48000, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
             Case {"0.01 dB is bypassed", oneBand(3, 0.01), 48000, 10, {3}, {}},
             Case {"-0.01 dB is bypassed", oneBand(3, -0.01), 48000, 10, {3}, {}},
             Case {"0.011 dB is not", oneBand(3, 0.011), 48000, 10, {}, {3}},
             Case {"NaN gain", oneBand(3, nan), 48000, 10, {3}, {}},
             Case {"five gains", std::vector<double>(5, 6.0), 48000, 5, {}, {0, 1, 2, 3, 4}},
             Case {"twelve gains", std::vector<double>(12, 6.0), 48000, 10, {}, {0, 9}},
             Case {"no gains", {}, 48000, 0, {}, {}},
             Case {"48 kHz", allSix, 48000, 10, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
             Case {"32 kHz", allSix, 32000, 10, {9}, {8}},
             Case {"16 kHz", allSix, 16000, 10, {8, 9}, {7}},
             Case {"rate 0", allSix, 0, 10, {0, 5, 9}, {}},
             Case {"NaN rate", allSix, nan, 10, {0, 5, 9}, {}},
         }) {
        SCOPED_TRACE(c.name);
        auto sections = Equalizer::filters(c.gains, c.rate);
        // Asserting the size first keeps the index loops below from reading past the end.
        ASSERT_EQ(sections.size(), c.count);
        for (size_t i : c.identities)
            EXPECT_EQ(sections[i], identity) << "band " << i;
        for (size_t i : c.active)
            EXPECT_NE(sections[i], identity) << "band " << i;
    }
}

TEST(FilterDesignTest, CoefficientsAreNormalisedInDoubleThenNarrowed)
{
    // +6 dB on band 5 at 48 kHz, worked out by hand from the peaking formulas.
    const double A = std::pow(10.0, 6.0 / 40), w0 = 1000 * 2 * M_PI / 48000;
    // These follow the peaking form; dividing every term by a0 in double and casting once to float
    // must reproduce the stored values bit for bit.
    const double alpha = std::sin(w0) / 2.82, c = std::cos(w0), a0 = 1 + alpha / A;
    const Biquad q = Equalizer::filters(oneBand(5, 6), 48000)[5];
    EXPECT_EQ(q.b0, float((1 + alpha * A) / a0));
    EXPECT_EQ(q.b1, float(-2 * c / a0));
    EXPECT_EQ(q.b2, float((1 - alpha * A) / a0));
    // In the peaking form b1 and a1 share the value -2·cos w0 / a0.
    EXPECT_EQ(q.a1, float(-2 * c / a0));
    EXPECT_EQ(q.a2, float((1 - alpha / A) / a0));
    // Narrowing costs under 0.001 dB at the centre.
    EXPECT_NEAR(responseDb(q, 1000, 48000), 6, 0.001);
}

TEST(FilterDesignTest, BandMeterSectionsPassTheirCentreAtUnityGain)
{
    for (double rate : sampleRates) {
        for (double f : BandMeter::bandFrequencies) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, band " << f);
            // Each meter section must pass its centre at 0 dB.
            const Biquad q = BandMeter::bandPass(f, rate);
            EXPECT_NEAR(responseDb(q, f, rate), 0, 0.05);
            // Quality 1.1: well down two octaves away on either side.
            if (f * 4 < rate / 2) {
                EXPECT_LT(responseDb(q, f * 4, rate), -9);
            }
            // Two octaves below is always under Nyquist, so that side is checked for every band.
            EXPECT_LT(responseDb(q, f / 4, rate), -9);
        }
    }
    // At 16 kHz the 9000 Hz band moves to 0.45 of the rate.
    const Biquad capped = BandMeter::bandPass(9000, 16000);
    // At 16 kHz Nyquist is 8000 Hz, so the 9000 Hz band is designed at 0.45 × 16000 = 7200 Hz, and
    // the two sections must be identical.
    EXPECT_EQ(capped, BandMeter::bandPass(7200, 16000));
    EXPECT_NEAR(responseDb(capped, 7200, 16000), 0, 0.05);
}

} // namespace
