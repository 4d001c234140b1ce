#pragma once

#include "ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace irvo {

struct AudioApp;

// What other parts of the app put into the dropdown, as an environment
// object the app delegate fills: the clipboard history's switch and list,
// and the dashboard's module cards. Until a part exists its slot stays empty:
// no clipboard button, no card.
struct PanelSlots {
    // Whether clipboard history is on; read while the header builds (a
    // tracked read rebuilds it when the switch changes).
    std::function<bool()> clipboardEnabled = [] { return false; };
    // The list shown in clipboard mode.
    std::function<ui::View()> clipboardList {};
    // The cards, each shown where the dashboard places it; the displays card
    // only while `hasDisplays` says there are external displays.
    std::function<ui::View()> output {};
    std::function<ui::View()> quickToggles {};
    std::function<bool()> hasDisplays = [] { return false; };
    std::function<ui::View()> displays {};
    std::function<ui::View()> equalizer {};
    std::function<ui::View()> apps {};
};

// The dropdown's content: the clipboard list in clipboard mode, else the
// dashboard. Needs PanelState and PanelSlots in the environment, and for the
// dashboard the Mixer, the DeviceStore and the HeadphoneBattery.
struct PanelRoot : ui::Component {
    bool operator==(const PanelRoot&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The dashboard: the header (app mark, summary, quit, clipboard and settings
// buttons), the quit confirmation, and the module cards.
struct MenuBarView : ui::Component {
    ui::State<bool> confirmingQuit {false};

    // The dashboard's width and the inset of its cards from its edges.
    static constexpr double width = 340;
    static constexpr double inset = 12;

    ui::View body(ui::Context& cx) const override;
};

// The inline card that asks before quitting. Return quits, Escape cancels.
struct QuitConfirmation : ui::Component {
    QuitConfirmation(std::function<void()> onCancel, std::function<void()> onQuit)
        : onCancel(std::move(onCancel))
        , onQuit(std::move(onQuit))
    {
    }
    std::function<void()> onCancel;
    std::function<void()> onQuit;

    ui::View body(ui::Context& cx) const override;
};

// The header's one line: how many apps play sound, or "Sessiz".
std::string panelSummary(const std::vector<AudioApp>& apps);

} // namespace irvo
