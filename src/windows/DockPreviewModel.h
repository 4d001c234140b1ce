#pragma once

#include "base/Observation.h"
#include "windows/WindowInfo.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo {

// What the Dock preview panel shows: the app's name, its windows as cards
// and the card under the pointer. Main thread only.
class DockPreviewModel {
public:
    base::Property<std::string> appName;
    base::Property<std::vector<WindowInfo>> windows;
    base::Property<std::map<uint32_t, WindowImage>> thumbnails;
    base::Property<std::optional<uint32_t>> hovered;

    std::function<void(const WindowInfo&)> onPick;
    std::function<void(const std::optional<WindowInfo>&)> onHover;
    std::function<void(const WindowInfo&)> onClose;
    std::function<void(const WindowInfo&)> onMinimize;
};

} // namespace irvo
