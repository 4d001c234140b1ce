#pragma once

#include "appkit/Panel.h"
#include "island/NotchIsland.h"
#include "sim/SimScreens.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace irvo::test {

// A player the tests set by hand.
class FakePlayer final : public IslandPlayer {
public:
    explicit FakePlayer(std::string bundleID)
        : m_bundleID(std::move(bundleID))
    {
    }
    const std::string& bundleID() const override { return m_bundleID; }
    bool hasTrack() const override { return track; }
    bool isPlaying() const override { return playing; }
    base::Date lastChange() const override { return changed; }
    void refreshProgress() override { ++refreshes; }
    void reset() { track = false, playing = false, changed = {}, refreshes = 0; }

    bool track = false;
    bool playing = false;
    base::Date changed {};
    int refreshes = 0;

private:
    std::string m_bundleID;
};

// The island on the default simulated Mac: a notched built-in display
// (1512 × 982 points, a 185 × 32 notch) with an external display beside it.
class IslandFixture : public MacFixture {
public:
    static constexpr double W = 185, H = 32;

    platform::Platform& platform() { return mac->platform(); }

    // Made on first use, so that a test can set the world up first.
    NotchIsland& island()
    {
        if (!m_island)
            m_island
                = std::make_unique<NotchIsland>(platform(), NotchIsland::Options {.players = players, .lens = lens});
        return *m_island;
    }
    std::shared_ptr<FakePlayer> addPlayer(std::string bundleID)
    {
        auto p = std::make_shared<FakePlayer>(std::move(bundleID));
        players.push_back(p);
        return p;
    }
    void dropIsland() { m_island.reset(); }

    static NotchIsland::Call aCall(base::Date start = {}) { return {"us.zoom.xos", "Zoom", start}; }
    static NotchIsland::Transfer aTransfer() { return {"a.zip", std::nullopt, false, std::nullopt}; }

    // The notch's centre and the top edge of the built-in screen, top-left global.
    static platform::Point notchTop() { return {756, 2}; }
    // Hardware pointer input at a global top-left point.
    void moveTo(platform::Point p)
    {
        mac->events().setPointerLocation(p);
        mac->events().inject(platform::Event::mouse(platform::EventType::mouseMoved, p, platform::MouseButton::left));
        mac->runUntilIdle();
    }
    // The pointer goes there without an event: only the hover timer notices.
    void placePointer(platform::Point p) { mac->events().setPointerLocation(p); }

    platform::WindowSpec panelSpec() { return mac->windowServer().params(island().panel()->windowNumber()); }

    std::vector<std::shared_ptr<IslandPlayer>> players;
    ScreenLens* lens = nullptr; // the island's lens, when a test gives one

private:
    std::unique_ptr<NotchIsland> m_island;
};

} // namespace irvo::test
