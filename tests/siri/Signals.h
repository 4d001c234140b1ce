#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace irvo::test {

// A sine whose RMS is `dbfs` decibels below full scale.
inline std::vector<float> tone(double dbfs, double frequency, double sampleRate, size_t count)
{
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, dbfs / 20);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate));
    return samples;
}

} // namespace irvo::test
