#pragma once

#include "platform/Geometry.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace irvo::platform {
struct CapturedImage;
}

namespace irvo {

// One window of any app, as every window feature sees it. `id` is the window
// server's window number.
struct WindowInfo {
    uint32_t id = 0;
    int32_t pid = 0;
    std::string appName;
    std::string title; // empty when it cannot be read
    bool isMinimized = false;

    bool operator==(const WindowInfo&) const = default;

    // The running app's icon, else the system's generic application icon.
    platform::AppIcon icon(platform::Workspace& workspace) const;
};

// A picture of a window: the captured pixels and the size in points it is
// shown at.
struct WindowImage {
    std::shared_ptr<const platform::CapturedImage> pixels;
    platform::Size size;

    bool operator==(const WindowImage&) const = default;
};

} // namespace irvo

template <> struct std::hash<irvo::WindowInfo> {
    size_t operator()(const irvo::WindowInfo& w) const noexcept
    {
        size_t h = std::hash<uint32_t> {}(w.id);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<int32_t> {}(w.pid));
        mix(std::hash<std::string> {}(w.appName));
        mix(std::hash<std::string> {}(w.title));
        mix(std::hash<bool> {}(w.isMinimized));
        return h;
    }
};
