#include "windows/SwitcherModel.h"

#include "base/Text.h"

namespace irvo {

SwitcherModel::SwitcherModel()
{
    m_windowsObserver = windows.observe([this](const std::vector<WindowInfo>& list) {
        m_folded.clear();
        m_folded.reserve(list.size());
        for (const auto& w : list)
            m_folded.push_back({base::foldedForContains(w.appName), base::foldedForContains(w.title)});
    });
}

std::string SwitcherModel::trimmedQuery(std::string_view query)
{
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
    if (needle.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(i);
        return out;
    }
    const std::u16string folded = base::foldedForContains(needle);
    for (size_t i = 0; i < list.size() && i < m_folded.size(); ++i)
        if (base::foldedContains(m_folded[i].appName, folded) || base::foldedContains(m_folded[i].title, folded))
            out.push_back(i);
    return out;
}

std::vector<WindowInfo> SwitcherModel::visible() const
{
    const auto& list = windows.get();
    std::vector<WindowInfo> out;
    for (size_t i : visibleIndices())
        out.push_back(list[i]);
    return out;
}

int SwitcherModel::visibleCount() const { return int(visibleIndices().size()); }

} // namespace irvo
