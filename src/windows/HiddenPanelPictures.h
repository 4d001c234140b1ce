#pragma once

#include "base/CacheSweep.h"
#include "base/Observation.h"
#include "windows/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace irvo::ui {
class Panel;
}

namespace irvo {

// Lets the pictures of a hidden card panel go at a cache sweep: those its
// model kept from the last showing and those its cards still hold (a hidden
// panel's views are not rebuilt until it shows again). Each window's last
// thumbnail stays in the catalog, which the next showing reads as it always
// does, so its cards still show a picture at once. Main thread only.
class HiddenPanelPictures {
public:
    using Thumbnails = base::Property<std::map<uint32_t, WindowImage>>;
    // `inUse` tells whether the panel's owner still needs its pictures while
    // the panel is not on screen (an activation whose panel is yet to show).
    HiddenPanelPictures(Thumbnails& thumbnails, const std::unique_ptr<ui::Panel>& panel, std::function<bool()> inUse);

    // Call as the panel goes out of sight: its pictures go at the first sweep
    // whose mark comes after.
    void hidden() { m_hiddenAt = base::cacheEpoch(); }

    // Lets the pictures go if the panel was hidden before `usedBefore` and is
    // not in use; returns their bytes.
    size_t letGo(uint64_t usedBefore);

private:
    Thumbnails& m_thumbnails;
    const std::unique_ptr<ui::Panel>& m_panel;
    std::function<bool()> m_inUse;
    uint64_t m_hiddenAt = 0;
    base::CacheSweepRegistration m_sweep {[this](uint64_t usedBefore) { return letGo(usedBefore); }};
};

} // namespace irvo
