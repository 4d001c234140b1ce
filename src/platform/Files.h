#pragma once

#include "base/Error.h"

#include <filesystem>

namespace irvo::platform {

// The user's folders. On the simulated Mac they all live under one home root.
class Files {
public:
    enum class Folder {
        preferences, // ~/Library/Preferences
        applicationSupport, // ~/Library/Application Support/Irvo
        logs, // ~/Library/Logs/Irvo
        caches, // ~/Library/Caches/app.irvo
        downloads,
        desktop,
        documents,
        temporary,
    };

    virtual ~Files() = default;
    virtual std::filesystem::path home() const = 0;
    virtual std::filesystem::path folder(Folder folder) const = 0;
    // Marks a file as left out of backups; false when the mark cannot be set.
    virtual bool setExcludedFromBackup(const std::filesystem::path& file) = 0;
    // A new, empty folder in the user domain's item-replacement folder of the
    // volume that holds `near`, for staging what will replace it. The caller
    // removes it. Any thread.
    virtual base::Result<std::filesystem::path> itemReplacementDirectory(const std::filesystem::path& near) = 0;
    // Whether the user may change the existing item at `path` (false when it
    // does not exist). Any thread.
    virtual bool isWritable(const std::filesystem::path& path) const = 0;
};

} // namespace irvo::platform
