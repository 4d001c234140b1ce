#pragma once

#include "clipboard/ClipboardHistory.h"
#include "ui/EnvironmentKeys.h"
#include "ui/State.h"
#include "ui/Views.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irvo {

// The dropdown's clipboard mode: the history with a search field, arrow-key
// and pointer selection, Return or a click to paste, deletion and Clear.
// Reads `ClipboardHistory`, `PanelState` and the panel's `MenuActions`.
struct ClipboardPanelView : ui::Component {
    static constexpr size_t maxRows = 100;
    static constexpr double maxListHeight = 380;
    static constexpr double rowHeightGuess = 46; // a one-line title

    ui::State<std::string> query {std::string()};
    ui::State<int> selection {0};
    ui::State<bool> searchFocused {false};
    ui::State<double> rowsHeight {0}; // the rows as last laid out
    // The selection the list last scrolled to or the pointer chose; a row under
    // the pointer is in view already, and scrolling it would move the list
    // under the pointer.
    ui::State<std::shared_ptr<int>> followed {std::make_shared<int>(0)};

    bool operator==(const ClipboardPanelView&) const { return true; }
    ui::View body(ui::Context& cx) const override;

    // The records whose search text holds the query, ignoring case the way
    // `language` ("tr", "en") does; a blank query keeps all.
    // At most `limit` of them, the first ones. Folds every record on each
    // call: the panel itself searches through `ClipboardHistory::search`,
    // which keeps what it folded.
    static std::vector<const ClipItem*> results(
        const std::vector<ClipItem>& items, std::string_view query, const std::string& language,
        size_t limit = SIZE_MAX);
    // The selection after an arrow key (+1 down, −1 up) over `count` results.
    static int moved(int selection, int step, size_t count);
};

// One record of the panel: preview, title, source app and age, and a delete
// button while the pointer is over it.
struct ClipRow : ui::Component {
    ClipRow(ClipItem item, int index, bool isSelected, std::function<void()> onPaste, std::function<void()> onDelete)
        : item(std::move(item))
        , index(index)
        , isSelected(isSelected)
        , onPaste(std::move(onPaste))
        , onDelete(std::move(onDelete))
    {
    }
    ClipItem item;
    int index;
    bool isSelected;
    std::function<void()> onPaste;
    std::function<void()> onDelete;
    ui::State<bool> hovering {false};

    bool operator==(const ClipRow& other) const
    {
        return item.id == other.item.id && item.date == other.item.date && index == other.index
            && isSelected == other.isSelected;
    }
    ui::View body(ui::Context& cx) const override;

    // The row's title: a text trimmed, "Görsel · 1024×768", a file name or
    // "a ve 2 dosya daha". A long text is cut to its first three lines and
    // `titleCharacters`: more than the row's two lines show, so they still end
    // in an ellipsis, and laying it out costs the same for any length.
    static std::string title(const ClipItem& item);
    static constexpr size_t titleCharacters = 240;
};

} // namespace irvo
