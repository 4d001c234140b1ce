// The pinned apps shown beside the notch while an idle island is hovered.
#include "base/Defaults.h"
#include "island/NotchIsland.h"
#include "platform/Platform.h"

#include <algorithm>

namespace irvo {

namespace islandpins_detail {
    // The left side takes the larger half.
    size_t leftCount(size_t n) { return (n + 1) / 2; }
}

// The left side takes the first ceil(n/2) apps. For example, 5 pinned apps give 3 on the left and
// 2 on the right, and 0 gives two empty lists.
std::vector<std::filesystem::path> NotchIsland::leftApps() const
{
    const auto& all = m_pinned.get();
    return {all.begin(), all.begin() + islandpins_detail::leftCount(all.size())};
}

std::vector<std::filesystem::path> NotchIsland::rightApps() const
{
    const auto& all = m_pinned.get();
    return {all.begin() + islandpins_detail::leftCount(all.size()), all.end()};
}

// Appends in the given order, skipping apps already pinned and any beyond maxPinned, then saves.
void NotchIsland::add(const std::vector<std::filesystem::path>& apps)
{
    auto list = m_pinned.peek();
    for (const auto& app : apps)
        if (list.size() < maxPinned && std::ranges::find(list, app) == list.end())
            list.push_back(app);
    m_pinned.set(std::move(list));
    savePinned();
}

void NotchIsland::remove(const std::filesystem::path& app)
{
    auto list = m_pinned.peek();
    // Every entry equal to `app` is erased; an app that is not pinned leaves the list unchanged.
    std::erase(list, app);
    m_pinned.set(std::move(list));
    savePinned();
}

void NotchIsland::move(const std::vector<size_t>& offsets, size_t destination)
{
    auto list = m_pinned.peek();
    // Out-of-range offsets are ignored and duplicates are merged. The destination is clamped to
    // the list end.
    std::vector<size_t> from;
    for (size_t i : offsets)
        if (i < list.size())
            from.push_back(i);
    std::ranges::sort(from);
    from.erase(std::unique(from.begin(), from.end()), from.end());
    destination = std::min(destination, list.size());

    std::vector<std::filesystem::path> moving, rest;
    // `destination` indexes the original list, so every moved entry before it shifts the insertion
    // point one to the left. For example, moving {0} to 3 in [A,B,C,D] leaves rest [B,C,D] with
    // before 1, giving [B,C,A,D].
    size_t before = 0; // moved entries that sat before the destination
    for (size_t i = 0; i < list.size(); ++i) {
        if (std::ranges::binary_search(from, i)) {
            moving.push_back(list[i]);
            before += i < destination;
        } else {
            rest.push_back(list[i]);
        }
    }
    rest.insert(rest.begin() + std::ptrdiff_t(destination - before), moving.begin(), moving.end());
    m_pinned.set(std::move(rest));
    savePinned();
}

void NotchIsland::savePinned()
{
    // Saved as plain path strings under pinnedKey.
    base::Array paths;
    for (const auto& app : m_pinned.peek())
        paths.emplace_back(app.string());
    m_platform.defaults.set(pinnedKey, std::move(paths));
}

} // namespace irvo
