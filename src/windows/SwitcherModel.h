#pragma once

#include "base/Observation.h"
#include "platform/Geometry.h"
#include "windows/WindowInfo.h"

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace irvo {

// What the window switcher's panel shows: the windows of the current
// activation, the typed filter, the selected card and the thumbnails. Main
// thread only.
class SwitcherModel {
public:
    SwitcherModel();

    base::Property<std::vector<WindowInfo>> windows;
    base::Property<std::string> query;
    // Index into `visible()`.
    base::Property<int> selection {0};
    base::Property<std::map<uint32_t, WindowImage>> thumbnails;
    base::Property<bool> isLive {true};
    // The pointer (global, bottom-left) when the panel appeared; cleared by
    // the view once the pointer has really moved.
    base::Property<std::optional<platform::Point>> openedAt;
    // The cards of `visible()` that lie on screen, [first, last): the others
    // are neither built nor captured. All of them until the switcher places
    // its panel.
    base::Property<std::pair<int, int>> shownCards {{0, INT_MAX}};
    // Points of the panel's content above its top edge: a panel taller than
    // its screen is cut to the screen, and the content keeps its place.
    base::Property<double> hiddenAbove {0};
    // The height of a panel so cut (0 while the whole panel shows): the
    // content's top is held at the panel's, where a taller content would
    // otherwise be centred in it.
    base::Property<double> cutHeight {0};

    // The picture of one window as an observable of its own, kept equal to
    // its entry in `thumbnails`: a card reads only its own, so a picture
    // arriving rebuilds only its card. The same cell for a window number for
    // as long as the model lives.
    using ThumbnailCell = base::Property<std::optional<WindowImage>>;
    std::shared_ptr<const ThumbnailCell> thumbnail(uint32_t windowID) const;

    std::function<void(int index)> onPick;
    std::function<void(const WindowInfo&)> onClose;
    std::function<void(const WindowInfo&)> onMinimize;

    // The windows whose app name or title contains the query (trimmed of
    // spaces and tabs), ignoring case and diacritics; all of them for an
    // empty query. A tracked read of `windows` and `query`.
    std::vector<WindowInfo> visible() const;
    int visibleCount() const;

    // The query without leading and trailing spaces and tabs.
    static std::string trimmedQuery(std::string_view query);

private:
    // The folded app names and titles of `windows`, made once per list so
    // that each typed key only compares.
    struct Folded {
        std::u16string appName;
        std::u16string title;
    };
    std::vector<size_t> visibleIndices() const;
    std::vector<Folded> m_folded;
    base::Subscription m_windowsObserver;
    mutable std::unordered_map<uint32_t, std::shared_ptr<ThumbnailCell>> m_cells;
    base::Subscription m_thumbnailsObserver;
};

} // namespace irvo
