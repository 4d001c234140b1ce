#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// What an open panel offers.
struct OpenPanelOptions {
    std::vector<std::string> allowedContentTypes; // uniform type identifiers, e.g. "com.apple.application"
    bool allowsMultipleSelection = false;
    std::filesystem::path directory; // where it starts
    std::string prompt; // the default button's title
};

// The modal open panel (NSOpenPanel's runModal). Main thread; blocks until
// the user answers.
class OpenPanels {
public:
    virtual ~OpenPanels() = default;
    // The chosen files in the panel's order; none when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> runModal(const OpenPanelOptions& options) = 0;
};

} // namespace irvo::platform
