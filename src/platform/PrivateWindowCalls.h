#pragma once

#include "platform/Accessibility.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// The window server's (and the Dock's) private calls that the window features look up by name
// at run time. Each lookup gives an empty function when this system lacks the
// symbol. Main thread.
class PrivateWindowCalls {
public:
    // "_AXUIElementGetWindow": the window number of an Accessibility window
    // element; returns an Accessibility error code, 0 for success.
    using GetWindow = std::function<int32_t(AXElement element, uint32_t& windowNumber)>;
    // "CGSMainConnectionID": the process's connection to the window server.
    using MainConnectionID = std::function<int32_t()>;
    // "CGSCopySpacesForWindows": the ids of the Spaces (of the kinds in `mask`)
    // that hold any of the windows; none when the call gives nothing.
    using CopySpacesForWindows = std::function<std::optional<std::vector<uint64_t>>(
        int32_t connection, int32_t mask, const std::vector<uint32_t>& windowNumbers)>;

    // "_CGSDefaultConnection": the process's default connection.
    using DefaultConnection = std::function<int32_t()>;
    // "CGSSetConnectionProperty": sets a Boolean property of `target`'s
    // connection, asked on `connection`; returns an error code, 0 for success.
    using SetConnectionProperty
        = std::function<int32_t(int32_t connection, int32_t target, const std::string& key, bool value)>;
    // "CoreDockSetAutoHideEnabled": turns the Dock's auto-hide on or off.
    using SetDockAutoHide = std::function<void(bool enabled)>;

    virtual ~PrivateWindowCalls() = default;
    // From the framework at `image` (opened for immediate binding).
    virtual GetWindow lookUpGetWindow(const char* image) = 0;
    // From the symbols already loaded in the process.
    virtual MainConnectionID lookUpMainConnectionID() = 0;
    virtual CopySpacesForWindows lookUpCopySpacesForWindows() = 0;
    virtual DefaultConnection lookUpDefaultConnection() = 0;
    virtual SetConnectionProperty lookUpSetConnectionProperty() = 0;
    // From the framework at `image` (opened for lazy binding).
    virtual SetDockAutoHide lookUpDockAutoHide(const char* image) = 0;
};

} // namespace irvo::platform
