#pragma once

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
};

} // namespace irvo::platform
