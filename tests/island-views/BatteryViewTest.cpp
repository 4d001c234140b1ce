/*
 * Checks the battery page's text and meter helpers directly, then renders the whole page in a host
 * over the simulated Mac's power sources. The static helpers (status, duration, capacityMeter,
 * cycleMeter, gaugeFill) are called on hand-built Info values. The page tests set the simulated
 * battery entry and run the Mac's queue until idle before building the host, so the first frame
 * already holds a reading. After that, advancing the fixture's clock drives the page's periodic
 * reads, and toggling the host's visibility shows whether reads happen at all.
 */
#include "island-views/BatteryView.h"
#include "app/AppContext.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

using Info = MacBattery::Info;
using ui::Query;

// Builds an Info with only the fields these tests vary; every other field keeps Info's defaults,
// so capacities and cycle counts stay unset unless a test fills them in.
Info info(int percent, bool charging, bool plugged, std::optional<int> minutes = std::nullopt, bool full = false)
{
    Info i;
    i.percent = percent;
    i.isCharging = charging;
    i.isPluggedIn = plugged;
    i.isFullyCharged = full;
    i.minutesRemaining = minutes;
    return i;
}

class BatteryViewTest : public test::MacFixture {
protected:
    // Each call makes a new visible 620 by 700 host whose environment carries the simulated
    // platform object; one update() runs so queries see a laid-out page before any clock advances.
    std::unique_ptr<ui::Host> page()
    {
        auto h = std::make_unique<ui::Host>(
            ui::View(BatteryView()),
            ui::HostOptions {
                .loop = &loop(), .size = {620, 700}, .environment = ui::Environment().withObject(mac->platform())});
        h->setVisible(true);
        h->update();
        return h;
    }
    // Drains the simulated Mac's pending work first and then updates, so anything the page read
    // during that work is rebuilt into the tree.
    void settle(ui::Host& h)
    {
        mac->runUntilIdle();
        h.update();
    }
    static bool hasText(ui::Host& h, const std::string& text) { return bool(h.find(Query::text(text))); }

    // Constructed with the fixture and held as a member, so it lasts for the whole test body.
    AppContext::Installation installation {mac->platform()};
};

TEST_F(BatteryViewTest, StatusAndDurationTexts)
{
    // Fully charged wins over the percent: 93 with the full flag reads the same as 100. Minutes
    // split into hours and minutes, e.g. 95 → 1 sa 35 dk and 61 → 1 sa 1 dk, while exactly 60
    // drops the zero minutes and a missing estimate gives a text with no number.
    const std::pair<Info, const char*> statuses[] = {
        {info(100, false, true), "Tam dolu"},
        {info(93, false, true, {}, true), "Tam dolu"},
        {info(60, false, true), "Adaptöre bağlı, şarj olmuyor"},
        {info(60, true, true), "Şarj oluyor"},
        {info(60, true, true, 95), "Şarj oluyor · tam dolmasına 1 sa 35 dk"},
        {info(60, false, false), "Pilde · süre hesaplanıyor"},
        {info(60, false, false, 59), "Pilde · yaklaşık 59 dk kaldı"},
        {info(60, false, false, 60), "Pilde · yaklaşık 1 sa kaldı"},
        {info(60, false, false, 61), "Pilde · yaklaşık 1 sa 1 dk kaldı"},
    };
    for (const auto& [battery, text] : statuses)
        EXPECT_EQ(BatteryView::status(battery), text);
    // 125 = 2 × 60 + 5; 120 shows no minutes part and 45 no hours part.
    EXPECT_EQ(BatteryView::duration(45), "45 dk");
    EXPECT_EQ(BatteryView::duration(125), "2 sa 5 dk");
    EXPECT_EQ(BatteryView::duration(120), "2 sa");
}

TEST_F(BatteryViewTest, HealthMetersAndGaugeColours)
{
    struct CapacityCase {
        std::optional<int> design, full;
        std::optional<double> value;
        const char* text;
        ui::Color color;
    };
    // The value is full / design, capped at 1: 6600 / 6000 would be 1.1 but reads 1.0. 4000 / 5000
    // = 0.8 is still green, while 3995 / 5000 = 0.799 turns orange even though its text rounds to
    // 80. A design of 0 or no full capacity gives no meter at all.
    const CapacityCase capacities[] = {
        {6000, 6600, 1.0, "%100", ui::Color::green()},   {5000, 4000, 0.8, "%80", ui::Color::green()},
        {5000, 3995, 0.799, "%80", ui::Color::orange()}, {0, 4000, std::nullopt, "", {}},
        {5000, std::nullopt, std::nullopt, "", {}},
    };
    for (const auto& c : capacities) {
        Info i = info(50, false, false);
        i.designCapacity = c.design;
        i.fullCapacity = c.full;
        auto meter = BatteryView::capacityMeter(i);
        ASSERT_EQ(meter.has_value(), c.value.has_value());
        if (!meter)
            continue;
        EXPECT_NEAR(meter->value, *c.value, 1e-9);
        EXPECT_EQ(meter->text, c.text);
        EXPECT_EQ(meter->color, c.color);
        EXPECT_EQ(meter->title, "Azami kapasite");
    }

    // The system's locale places the sign, whatever the app's language.
    mac->locale().setPreferredLanguages({"en-US"});
    Info english = info(50, false, false);
    english.designCapacity = 5000;
    english.fullCapacity = 4000;
    // Same 4000 / 5000 = 0.8 as above; only where the percent sign goes changes with the preferred
    // language.
    EXPECT_EQ(BatteryView::capacityMeter(english)->text, "80%");

    struct CycleCase {
        int cycles;
        std::optional<int> design;
        double value;
        const char* text;
        ui::Color color;
    };
    // With no design count 1000 is used, and 0.8 is where blue turns orange. 1200 / 1000 gives
    // 1.2, so this value is not capped. A design count of 0 still gives a meter, whose value is
    // the cycle count itself, 5.
    const CycleCase cycles[] = {
        {799, std::nullopt, 0.799, "799 / 1000", ui::Color::blue()},
        {800, std::nullopt, 0.8, "800 / 1000", ui::Color::orange()},
        {1200, 1000, 1.2, "1200 / 1000", ui::Color::orange()},
        {5, 0, 5, "5 / 0", ui::Color::orange()},
    };
    for (const auto& c : cycles) {
        Info i = info(50, false, false);
        i.cycleCount = c.cycles;
        i.designCycleCount = c.design;
        auto meter = BatteryView::cycleMeter(i);
        ASSERT_TRUE(meter);
        EXPECT_NEAR(meter->value, c.value, 1e-9);
        EXPECT_EQ(meter->text, c.text);
        EXPECT_EQ(meter->color, c.color);
    }
    // No cycle count set: no meter.
    EXPECT_FALSE(BatteryView::cycleMeter(info(50, false, false)));

    // Not charging, 20 is the last red level and 21 is already the primary colour; charging shows
    // green even at 5.
    EXPECT_EQ(BatteryView::gaugeFill(20, false), ui::Color::red());
    EXPECT_EQ(BatteryView::gaugeFill(21, false), ui::Color::primary());
    EXPECT_EQ(BatteryView::gaugeFill(5, true), ui::Color::green());
}

TEST_F(BatteryViewTest, PageShowsTheBatteryAndFollowsItOnlyWhileVisible)
{
    // The entry is set and drained before page(), so the first update already shows 64 on power;
    // the page reports 72 minutes to full as 1 sa 12 dk.
    mac->powerSources().setBatteryEntry(base::Value(sim::SimPowerSources::laptopBattery(64, true)));
    mac->runUntilIdle();
    auto h = page();
    EXPECT_EQ(h->find(Query::id(std::string("charge"))).text(), "%64");
    EXPECT_EQ(h->find(Query::id(std::string("status"))).text(), "Şarj oluyor · tam dolmasına 1 sa 12 dk");
    for (const char* text :
         {"Pil Sağlığı", "Azami kapasite", "%94", "Şarj döngüsü", "212 / 1000", "5710 mAh", "6075 mAh", "Güç adaptörü",
          "96 W"})
        EXPECT_TRUE(hasText(*h, text)) << text;

    // Visible: a change shows within 5 s.
    mac->powerSources().setPluggedIn(false);
    // Five seconds of fixture time are enough for a read while visible; the adapter row goes away
    // with the unplugging.
    advance(5);
    h->update();
    EXPECT_EQ(h->find(Query::id(std::string("status"))).text(), "Pilde · yaklaşık 5 sa 20 dk kaldı");
    EXPECT_TRUE(hasText(*h, "Pil"));
    EXPECT_FALSE(hasText(*h, "96 W")) << "no adapter row unplugged";

    // Hidden: nothing is read.
    h->setVisible(false);
    // Twenty hidden seconds would cover several read periods, yet the page must still show the old
    // 64.
    mac->powerSources().setCharge(30);
    advance(20);
    h->update();
    EXPECT_EQ(h->find(Query::id(std::string("charge"))).text(), "%64");

    // Back: an immediate read.
    h->setVisible(true);
    // Showing the page again reads at once; settle drains that read before updating.
    settle(*h);
    EXPECT_EQ(h->find(Query::id(std::string("charge"))).text(), "%30");
}

TEST_F(BatteryViewTest, AMacWithoutABatterySaysSo)
{
    // No battery entry at all: the page shows only the no-battery text, with neither the health
    // section nor the power rows.
    mac->powerSources().setBatteryEntry(std::nullopt);
    mac->runUntilIdle();
    auto h = page();
    EXPECT_TRUE(hasText(*h, "Bu Mac'te pil yok."));
    EXPECT_FALSE(hasText(*h, "Pil Sağlığı"));
    EXPECT_FALSE(hasText(*h, "Güç"));
}

} // namespace
