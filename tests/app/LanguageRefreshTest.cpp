/*
 * Tests whether `LanguageRefresh` rebuilds its content under a new identity. The content is a
 * `Row` with its own tap counter, hosted with the `LanguageStore` as an environment object. A
 * counter that resets to 0 shows a rebuild, while one that keeps its value shows the same instance
 * survived a revision with no change of language.
 */
#include "app/LanguageRefresh.h"
#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// A row with state of its own, so a rebuild under a new identity shows.
struct Row : ui::Component {
    // State owned by the row, so it resets only when the row is rebuilt under a new identity.
    ui::State<int> taps {0};
    ui::View body(ui::Context&) const override
    {
        // The action captures the state by value and increments it; the label is the localized
        // word followed by the count.
        return ui::Button(L("Genel") + " " + std::to_string(taps.get()), [taps = taps] { taps.set(taps.get() + 1); });
    }
};

struct LanguageRefreshTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
    LanguageStore store {mac->platform()};
    std::unique_ptr<ui::Host> host = std::make_unique<ui::Host>(
        ui::View(LanguageRefresh([] { return ui::View(Row()); })).environmentObject(store),
        ui::HostOptions {.loop = &loop(), .size = {300, 100}});

    // Updates the host first so the button found reflects the latest state; gives an empty string
    // if no button is present.
    std::string label()
    {
        host->update();
        auto button = host->find(ui::Query::role(ui::Role::button));
        return button ? button.text() : "";
    }
};

TEST_F(LanguageRefreshTest, ANewLanguageRebuildsTheContentAndTheSameOneKeepsIt)
{
    store.set(AppLanguage::tr);
    EXPECT_EQ(label(), "Genel 0");
    host->find(ui::Query::role(ui::Role::button)).tap();
    EXPECT_EQ(label(), "Genel 1");

    // Same language again: the revision rises but the tap count 1 survives; switching to en
    // relabels the button and resets it to 0.
    store.set(AppLanguage::tr); // same language: a new revision, the same identity
    loop().runUntilIdle();
    EXPECT_EQ(label(), "Genel 1");

    store.set(AppLanguage::en);
    loop().runUntilIdle();
    EXPECT_EQ(label(), "General 0");
}

} // namespace
