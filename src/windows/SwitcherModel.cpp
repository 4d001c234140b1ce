/*
 * Keeps two kinds of derived state in step with the model's properties. A folded app name and
 * title for each window are rebuilt whenever the window list changes, so filtering by the query
 * only compares. There is also one shared thumbnail cell per window, made lazily by `thumbnail()`
 * and refreshed from the thumbnails map. When the list changes, a cell is dropped once its window
 * is no longer listed and no card still holds it.
 */
#include "windows/SwitcherModel.h"

#include "base/Text.h"

#include <unordered_set>

namespace irvo {

SwitcherModel::SwitcherModel()
{
    m_windowsObserver = windows.observe([this](const std::vector<WindowInfo>& list) {
        // `m_folded[i]` matches `windows[i]`, which `visibleIndices` relies on.
        m_folded.clear();
        m_folded.reserve(list.size());
        for (const auto& w : list)
            m_folded.push_back({base::foldedForContains(w.appName), base::foldedForContains(w.title)});
        // Cells of windows gone from the list that no card holds any more.
        std::unordered_set<uint32_t> listed;
        for (const auto& w : list)
            listed.insert(w.id);
        std::erase_if(m_cells, [&listed](const auto& entry) {
            // A use count of 1 means only this map still holds the cell.
            return entry.second.use_count() == 1 && !listed.contains(entry.first);
        });
    });
    // One pass over the cells per change of the map: a batch of pictures
    // costs one pass, and only the cells whose picture changed notify.
    m_thumbnailsObserver = thumbnails.observe([this](const std::map<uint32_t, WindowImage>& map) {
        for (auto& [id, cell] : m_cells) {
            auto it = map.find(id);
            // A window with no entry in the map gets an empty picture.
            cell->set(it == map.end() ? std::nullopt : std::optional<WindowImage>(it->second));
        }
    });
}

std::shared_ptr<const SwitcherModel::ThumbnailCell> SwitcherModel::thumbnail(uint32_t windowID) const
{
    // `operator[]` inserts an empty pointer for a new id; the cell is then seeded from the current
    // map, so a card built before the next map change already has its picture.
    auto& cell = m_cells[windowID];
    if (!cell) {
        const auto& map = thumbnails.peek();
        auto it = map.find(windowID);
        cell = std::make_shared<ThumbnailCell>(it == map.end() ? std::nullopt : std::optional<WindowImage>(it->second));
    }
    return cell;
}

std::string SwitcherModel::trimmedQuery(std::string_view query)
{
    // Only spaces and tabs are trimmed, so "  mail\t" becomes "mail" while a newline stays.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0, end = query.size();
    while (begin < end && blank(query[begin]))
        ++begin;
    while (end > begin && blank(query[end - 1]))
        --end;
    return std::string(query.substr(begin, end - begin));
}

std::vector<size_t> SwitcherModel::visibleIndices() const
{
    const auto& list = windows.get();
    const std::string needle = trimmedQuery(query.get());
    std::vector<size_t> out;
    out.reserve(list.size());
    // A query of only blanks trims to empty and shows every window.
    if (needle.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(i);
        return out;
    }
    const std::u16string folded = base::foldedForContains(needle);
    // The loop is bounded by both lengths, so no index past `m_folded` is read.
    for (size_t i = 0; i < list.size() && i < m_folded.size(); ++i)
        if (base::foldedContains(m_folded[i].appName, folded) || base::foldedContains(m_folded[i].title, folded))
            out.push_back(i);
    return out;
}

std::vector<WindowInfo> SwitcherModel::visible() const
{
    const auto& list = windows.get();
    std::vector<WindowInfo> out;
    // Indices ascend, so the filtered windows keep the list's order.
    for (size_t i : visibleIndices())
        out.push_back(list[i]);
    return out;
}

int SwitcherModel::visibleCount() const { return int(visibleIndices().size()); }

} // namespace irvo
