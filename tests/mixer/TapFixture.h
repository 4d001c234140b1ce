#pragma once

#include "base/Json.h"
#include "sim/Mac.h"
#include "sim/SimAudioRender.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace irvo::test {

// A simulated Mac with two outputs (the default speakers and headphones) and
// no processes but Irvo's own; tests add players and step the audio clock.
class TapFixture : public ::testing::Test {
protected:
    static constexpr float minus6dB = 0.5011872f; // a full-scale sine at −6 dBFS

    TapFixture()
        : mac(std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, emptyAudio()}))
    {
        speakers = audio().plug(
            sim::DeviceSpec::speakers(
                "BuiltInSpeakerDevice", "MacBook Pro Hoparlörü", platform::hal::transport::builtIn),
            true);
        headphones = audio().plug(sim::DeviceSpec::speakers(
            "BuiltInHeadphoneOutputDevice", "Harici Kulaklık", platform::hal::transport::builtIn));
    }

    static sim::Scenario emptyAudio()
    {
        sim::Scenario scenario;
        scenario.name = "taps";
        scenario.setDescription({{"audio", base::Json::object()}});
        return scenario;
    }

    platform::Platform& platform() { return mac->platform(); }
    sim::SimAudioHardware& audio() { return mac->audio(); }
    sim::SimAudioRender& render() { return audio().render(); }

    // A process playing a sine on `device` (the default output when absent).
    platform::AudioObjectID play(int32_t pid, double hz, float level, std::optional<std::string> device = std::nullopt)
    {
        auto params = sim::AudioProcessSpec::make(pid, "com.example.app" + std::to_string(pid), true);
        params.signal = sim::TestSignal {sim::TestSignal::Kind::sine, hz, level};
        params.outputDeviceUID = std::move(device);
        return audio().addProcess(params);
    }

    // Lets the taps' gain ramps settle, then measures a fresh stretch.
    void settleAndMeasure(int settle = 24, int measure = 16)
    {
        render().runCycles(settle);
        render().resetSinks();
        render().runCycles(measure);
    }
    double toneDBFS(platform::AudioObjectID device, double hz)
    {
        return 20 * std::log10(render().sinkToneLevel(device, hz));
    }

    // The objects the render path holds: taps, aggregates, IOProcs.
    void expectNothingLeft()
    {
        EXPECT_EQ(render().tapCount(), 0u);
        EXPECT_EQ(render().aggregateCount(), 0u);
        EXPECT_EQ(render().ioProcCount(), 0u);
        for (auto id : audio().deviceIDs())
            EXPECT_FALSE(audio().device(id)->isPrivate) << "aggregate device " << id << " is still listed";
    }

    TempHome home;
    std::unique_ptr<sim::Mac> mac;
    platform::AudioObjectID speakers = 0, headphones = 0;
};

} // namespace irvo::test
