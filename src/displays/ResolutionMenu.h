#pragma once

#include "displays/DisplayController.h"
#include "ui/View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvo {

// A display's resolutions; choosing one applies it permanently. The label
// and the check mark show the mode in effect, read back after each choice.
// Reads the DisplayController and the platform's DisplayServices from the
// environment.
struct ResolutionMenu : ui::Component {
    explicit ResolutionMenu(uint32_t displayID)
        : displayID(displayID)
    {
    }
    uint32_t displayID;
    // The mode read back after the latest choice.
    ui::State<std::optional<DisplayModeOption>> current;

    struct Entry {
        std::string id;
        std::string title;
        bool isChecked = false;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry>
    entries(const std::vector<DisplayModeOption>& modes, const std::optional<DisplayModeOption>& current);

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
