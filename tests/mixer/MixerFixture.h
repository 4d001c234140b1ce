#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "mixer/AudioTap.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "sim/Mac.h"
#include "sim/SimAudioRender.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace irvo::test {

// A simulated Mac with three outputs (the default speakers, headphones, and
// an HDMI display without hardware volume), no apps but Irvo, and the mixer
// with its device store and equaliser, built by `start()` so that a test can
// store settings first.
class MixerFixture : public ::testing::Test {
protected:
    static constexpr const char* speakersUID = "BuiltInSpeakerDevice";
    static constexpr const char* headphonesUID = "BuiltInHeadphoneOutputDevice";
    static constexpr const char* hdmiUID = "HDMIDisplay";

    MixerFixture() { boot(); }
    ~MixerFixture() override { halt(); }

    // A fresh Mac on the same home, as at the next launch.
    void boot()
    {
        sim::Scenario scenario;
        scenario.name = "mixer";
        scenario.setDescription({{"audio", base::Json::object()}});
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, scenario});
        installation = std::make_unique<AppContext::Installation>(mac->platform());
        speakers = audio().plug(
            sim::DeviceSpec::speakers(speakersUID, "MacBook Pro Hoparlörü", platform::hal::transport::builtIn), true);
        headphones = audio().plug(
            sim::DeviceSpec::speakers(headphonesUID, "Harici Kulaklık", platform::hal::transport::builtIn));
        hdmi = audio().plug(sim::DeviceSpec::passiveOutput(hdmiUID, "LG UltraFine", platform::hal::transport::hdmi));
        mac->runUntilIdle();
    }

    void halt()
    {
        stop();
        SupportLog::waitForPendingLines();
        installation.reset();
        if (mac)
            mac->flush();
        mac.reset();
    }

    void start()
    {
        devices = std::make_unique<DeviceStore>(platform());
        equalizer = std::make_unique<Equalizer>(platform());
        mixer = std::make_unique<Mixer>(platform(), *devices, *equalizer);
        mac->runUntilIdle();
    }

    void stop()
    {
        mixer.reset();
        equalizer.reset();
        devices.reset();
    }

    platform::Platform& platform() { return mac->platform(); }
    sim::SimAudioHardware& audio() { return mac->audio(); }
    sim::SimAudioRender& render() { return audio().render(); }
    base::Defaults& defaults() { return mac->defaults(); }
    void runUntilIdle() { mac->runUntilIdle(); }
    void advance(double seconds) { mac->advance(base::seconds(seconds)); }

    // Launches a known application and makes it play a sine.
    int32_t launchPlaying(const std::string& bundleID, double hz = 440, float level = 0.25f)
    {
        auto pid = mac->workspace().launch(bundleID);
        audio().setRunningOutput(pid, true, sim::TestSignal {sim::TestSignal::Kind::sine, hz, level});
        return pid;
    }

    // The listed app with that identifier.
    AudioApp app(const std::string& id)
    {
        const auto& apps = mixer->apps.peek();
        auto it = std::find_if(apps.begin(), apps.end(), [&](const AudioApp& a) { return a.id == id; });
        EXPECT_NE(it, apps.end()) << id << " is not listed";
        if (it != apps.end())
            return *it;
        AudioApp missing;
        missing.id = id;
        return missing;
    }
    const AudioTap* tap(const std::string& id)
    {
        auto it = mixer->taps().find(id);
        return it == mixer->taps().end() ? nullptr : it->second.get();
    }

    // The stored text of a data value, or "" when none.
    std::string stored(const std::string& key)
    {
        auto data = defaults().data(key);
        return data ? base::toString(*data) : std::string();
    }
    void storeText(const std::string& key, const std::string& text)
    {
        defaults().set(key, base::Value(base::toData(text)));
    }

    // Lets the gain ramps settle, then measures a fresh stretch.
    void settleAndMeasure(int settle = 24, int measure = 16)
    {
        render().runCycles(settle);
        render().resetSinks();
        render().runCycles(measure);
    }
    double tone(platform::AudioObjectID device, double hz) { return render().sinkToneLevel(device, hz); }

    // How many log lines contain `text`.
    int logLines(const std::string& text)
    {
        auto tail = SupportLog::tail(2000);
        int count = 0;
        for (size_t at = tail.find(text); at != std::string::npos; at = tail.find(text, at + 1))
            ++count;
        return count;
    }

    TempHome home;
    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<AppContext::Installation> installation;
    platform::AudioObjectID speakers = 0, headphones = 0, hdmi = 0;
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<Mixer> mixer;
};

} // namespace irvo::test
