/*
 * Renders the island's call, timer and transfer views in a 420 by 120 host and checks their texts,
 * colours and pill buttons, and what pressing those buttons does. show() replaces the host, so
 * pills() and press() always act on the view shown last. press() taps the button inside the pill
 * at the given index, drains the simulated Mac's run loop and then redraws, so the tree reflects
 * what the tap changed. Tests set island state such as the device store pointer and the countdowns
 * directly on the fixture's island, then clear the pointer and the countdowns again before they
 * end.
 */
#include "audio/DeviceStore.h"
#include "island-views/CallView.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island-views/TimerView.h"
#include "island-views/TransferView.h"
#include "island/IslandFixture.h"
#include "sim/SimWorkspace.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    class ActivityViewsTest : public IslandFixture {
    protected:
        // The host is kept in m_host, so the returned reference and later pills() and press()
        // calls stay valid until the next show().
        ui::Host& show(ui::View view)
        {
            m_host = std::make_unique<ui::Host>(std::move(view), ui::HostOptions {.loop = &loop(), .size = {420, 120}});
            m_host->update();
            return *m_host;
        }
        // Component pointers in the order findAll returns them; index 0 is the first pill found,
        // which the call tests treat as the microphone button.
        std::vector<const PillButton*> pills()
        {
            std::vector<const PillButton*> out;
            for (auto& node : m_host->root().findAll(ui::Query::type<PillButton>()))
                out.push_back(node.component<PillButton>());
            return out;
        }
        // at() throws when the index is past the last pill, so a wrong pill count fails the test
        // instead of reading out of range.
        void press(size_t pill)
        {
            m_host->root()
                .findAll(ui::Query::type<PillButton>())
                .at(pill)
                .find(ui::Query::role(ui::Role::button))
                .tap();
            mac->runUntilIdle();
            m_host->update();
        }
        base::Date now() { return mac->clock().now(); }
        std::unique_ptr<ui::Host> m_host;
    };

    // With no call set and island().devices null, both pills still appear. Pressing them changes
    // nothing in the workspace.
    TEST_F(ActivityViewsTest, CallViewWithoutCallOrDeviceStoreKeepsItsButtonsHarmless)
    {
        auto& h = show(CallView(island()));
        ASSERT_EQ(pills().size(), 2u);
        EXPECT_EQ(pills()[0]->symbol, "mic.fill"); // no store: not muted
        EXPECT_EQ(h.find(ui::Query::type<PillButton>()).help(), "Mikrofonu kapat");
        // No call means no elapsed time is shown, and any h:mm:ss or m:ss time would contain a
        // colon.
        EXPECT_FALSE(h.find(ui::Query::textContaining(":")));
        const auto front = mac->workspace().frontmostApplication();
        press(0);
        press(1);
        EXPECT_EQ(mac->workspace().frontmostApplication(), front);
    }

    TEST_F(ActivityViewsTest, CallViewMutesAndGoesToTheCallerApp)
    {
        // The store lives on this stack frame, so island().devices is set back to null at the end,
        // before the store is destroyed.
        DeviceStore devices(platform());
        island().devices = &devices;
        auto& workspace = mac->workspace();
        const auto zoom = workspace.launch("us.zoom.xos");
        // Started 3599.2 seconds ago: rounding up gives 3600 seconds, which shows as 1:00:00 and
        // not 59:59.
        island().call.set(NotchIsland::Call {"us.zoom.xos", "Zoom", now() - base::seconds(3599.2)});
        auto& h = show(CallView(island()));
        EXPECT_TRUE(h.find(ui::Query::text("Zoom")));
        EXPECT_TRUE(h.find(ui::Query::text("1:00:00"))); // seconds round up
        EXPECT_EQ(h.find(ui::Query::text("1:00:00")).foregroundColor(), IslandColor::green());

        // The first pill toggles the store's microphone mute; the pill then shows the muted symbol
        // in white, with the opposite help text.
        press(0);
        EXPECT_TRUE(devices.microphoneMuted.peek());
        EXPECT_EQ(pills()[0]->symbol, "mic.slash.fill");
        EXPECT_EQ(pills()[0]->tint, ui::Color::white());
        EXPECT_EQ(h.find(ui::Query::type<PillButton>()).help(), "Mikrofonu aç");

        // The second pill brings the caller's app, found by its bundle id, to the front; once that
        // app is terminated, the same press leaves the front app unchanged.
        press(1);
        EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, zoom);
        workspace.terminate(zoom);
        const auto front = workspace.frontmostApplication();
        press(1); // the app is gone: nothing
        EXPECT_EQ(workspace.frontmostApplication(), front);
        island().devices = nullptr;
    }

    TEST_F(ActivityViewsTest, TimerViewOffersTheButtonsOfItsKind)
    {
        using A = TimerView::Action;
        struct Case {
            const char* name;
            NotchIsland::Countdown countdown;
            const char* label;
            std::vector<A> actions;
            std::vector<std::string> titles;
        };
        // The third Countdown field is fromClock. Among these cases, the fourth field is what
        // separates the Clock timer (open in Clock) from the alarm (cancel only); the app's own
        // timer offers add-minute and cancel.
        const Case cases[] = {
            {"clock", {now() + base::seconds(60), 120, true, true}, "Saat", {A::openInClock}, {"Saat'te aç"}},
            {"alarm", {now() + base::seconds(60), 0, true, false}, "Alarm", {A::cancel}, {"İptal"}},
            {"timer",
             {now() + base::seconds(60), 120, false, false},
             "Zamanlayıcı",
             {A::addMinute, A::cancel},
             {"1 dk", "İptal"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(TimerView::label(c.countdown), c.label);
            EXPECT_EQ(TimerView::actions(c.countdown), c.actions);
            (c.countdown.fromClock ? island().clockCountdown : island().ownCountdown).set(c.countdown);
            show(TimerView(island()));
            std::vector<std::string> titles;
            for (const auto* pill : pills())
                titles.push_back(pill->title.value_or(""));
            EXPECT_EQ(titles, c.titles);
            island().ownCountdown.set(std::nullopt);
            island().clockCountdown.set(std::nullopt);
        }
    }

    TEST_F(ActivityViewsTest, TimerViewCountsDownToZeroAndItsRingGoesNegative)
    {
        // Two seconds left with a total of 1 shows 0:02. The first pill adds a minute, giving
        // 1:02.
        island().ownCountdown.set(NotchIsland::Countdown {now() + base::seconds(2), 1});
        auto& h = show(TimerView(island()));
        EXPECT_TRUE(h.find(ui::Query::text("0:02")));
        press(0); // one more minute
        EXPECT_TRUE(h.find(ui::Query::text("1:02")));
        // A countdown three seconds past its end shows 0:00, not a negative time.
        island().ownCountdown.set(NotchIsland::Countdown {now() - base::seconds(3), 1});
        h.update();
        EXPECT_TRUE(h.find(ui::Query::text("0:00")));
        // A total of 1 or less divides by 1: the ring shows the seconds left.
        EXPECT_DOUBLE_EQ(TimerView::fraction({now(), 0.5}, -3), -3);
        // With a total of 120, 30 seconds left gives 30 / 120 = 0.25.
        EXPECT_DOUBLE_EQ(TimerView::fraction({now(), 120}, 30), 0.25);
        island().ownCountdown.set(std::nullopt);
        h.update();
        // With no countdown in either slot, the view draws no pill body.
        EXPECT_FALSE(h.find(ui::Query::type<PillBody>()));
    }

    TEST_F(ActivityViewsTest, TransferViewShowsASpinnerOrTheLocalePercent)
    {
        // With no transfer set, the view draws nothing.
        auto& h = show(TransferView(island()));
        EXPECT_FALSE(h.find(ui::Query::type<PillBody>()));

        island().transfer.set(
            NotchIsland::Transfer {"a-very-long-file-name-for-the-island.dmg", std::nullopt, false, {}});
        h.update();
        // A transfer without a fraction gets a ring with no fraction, and the long file name is
        // shown whole.
        auto ring = h.find(ui::Query::type<Ring>());
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring.component<Ring>()->fraction, std::nullopt);
        auto name = h.find(ui::Query::text("a-very-long-file-name-for-the-island.dmg"));
        ASSERT_TRUE(name);

        // Preferring Turkish puts the percent sign first, so a finished transfer at 1.0 shows %100
        // in blue, and no ring.
        mac->locale().setPreferredLanguages({"tr-TR"});
        island().transfer.set(NotchIsland::Transfer {"a.dmg", std::nullopt, true, 1.0});
        h.update();
        EXPECT_FALSE(h.find(ui::Query::type<Ring>()));
        EXPECT_TRUE(h.find(ui::Query::text("%100")));
        EXPECT_EQ(h.find(ui::Query::text("%100")).foregroundColor(), IslandColor::blue());
        EXPECT_EQ(TransferView::percent(0.4, "en_US"), "40%");
        // percent() takes the locale id directly: 0.4 gives 40% in en_US, and 0.404 gives 40,
        // written %40 in tr_TR.
        EXPECT_EQ(TransferView::percent(0.404, "tr_TR"), "%40");
    }
}
} // namespace irvo::test
