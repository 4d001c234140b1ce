/*
 * Extends the menu fixture so the panel shows the real output, apps, quick toggles and equaliser
 * modules. Each module is tagged with the id the tests use to look it up.
 */
#pragma once

#include "MenuFixture.h"

#include "menu/AppsModule.h"
#include "menu/EqualizerModule.h"
#include "menu/KeepAwake.h"
#include "menu/OutputModule.h"
#include "menu/PanelState.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Locale.h"
#include "ui/Inspect.h"

#include <string>

namespace irvo::test {

// The open panel with the dashboard's cards in their slots, as the app
// delegate fills them.
class CardsFixture : public MenuFixture {
protected:
    CardsFixture()
    {
        slots.output = [] { return ui::View(OutputModule()).id("output"); };
        slots.apps = [] { return ui::View(AppsModule()).id("apps"); };
        slots.quickToggles = [] { return ui::View(QuickTogglesModule()).id("quickToggles"); };
        slots.equalizer = [] { return ui::View(EqualizerModule()).id("equalizer"); };
        // The panel's views also get the keep-awake object and the platform locale in their
        // environment.
        extraEnvironment = [this](ui::View v) {
            return std::move(v).environmentObject(keepAwake).environmentObject(mac->platform().locale);
        };
    }
    // The controller is built lazily, so a test can change settings or slots before the first
    // opening.
    void openPanel()
    {
        if (!controller)
            makeController();
        advance(0.5); // past the reopening guard
        controller->open(PanelMode::mixer);
        advance(0.3);
    }
    KeepAwake keepAwake {mac->platform()};

    ui::NodeRef card(const std::string& id) { return find(ui::Query::id(id)); }
    ui::NodeRef in(const std::string& cardID, const ui::Query& q) { return card(cardID).find(q); }
    ui::Color resolved(const ui::Color& c) { return c.resolved(panelHost().colorScheme()); }
    // Drains pending work, then advances half a second of simulated time so timed updates are
    // applied before any check.
    void settle()
    {
        mac->runUntilIdle();
        advance(0.5);
    }
};

} // namespace irvo::test
