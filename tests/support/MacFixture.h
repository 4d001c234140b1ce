#pragma once

#include "sim/Mac.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace irvo::test {

// A fresh simulated Mac with a manual clock and a temporary home, per test.
class MacFixture : public ::testing::Test {
protected:
    MacFixture()
        : mac(std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()}))
    {
    }

    base::RunLoop& loop() { return mac->loop(); }
    void advance(double seconds) { mac->advance(base::seconds(seconds)); }

    TempHome home;
    std::unique_ptr<sim::Mac> mac;
};

} // namespace irvo::test
