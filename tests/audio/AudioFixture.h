#pragma once

#include "base/Json.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace irvo::test {

// A simulated Mac with no audio devices and no apps but Irvo itself; each test
// plugs in the few it needs.
class AudioFixture : public ::testing::Test {
protected:
    AudioFixture()
        : mac(std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, emptyAudio()}))
    {
    }

    static sim::Scenario emptyAudio()
    {
        sim::Scenario scenario;
        scenario.name = "audio";
        scenario.setDescription({{"audio", base::Json::object()}});
        return scenario;
    }

    platform::AudioHardware& hardware() { return mac->platform().audio; }
    platform::Workspace& workspace() { return mac->platform().workspace; }
    sim::SimAudioHardware& audio() { return mac->audio(); }
    sim::SimWorkspace& apps() { return mac->workspace(); }
    void runUntilIdle() { mac->runUntilIdle(); }

    TempHome home;
    std::unique_ptr<sim::Mac> mac;
};

} // namespace irvo::test
