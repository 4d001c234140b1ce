#pragma once

#include "platform/Files.h"

#include <mutex>
#include <set>

namespace irvo::sim {

// The simulated home folder: every Mac folder under one root, created on demand.
class SimFiles final : public platform::Files {
public:
    explicit SimFiles(std::filesystem::path home);
    std::filesystem::path home() const override { return m_home; }
    std::filesystem::path folder(Folder folder) const override;
    // The mark lives with the simulated Mac, for tests to read; a missing file takes none.
    bool setExcludedFromBackup(const std::filesystem::path& file) override;
    bool isExcludedFromBackup(const std::filesystem::path& file) const { return m_excluded.contains(file); }

    // Item-replacement folders live under the root's ".simulated-system/TemporaryItems",
    // on the same volume as everything else of the simulated Mac.
    base::Result<std::filesystem::path> itemReplacementDirectory(const std::filesystem::path& near) override;
    // Existing items, less those a test made unwritable.
    bool isWritable(const std::filesystem::path& path) const override;
    // Drivers: an item the user may not change (the process runs as a user
    // who could); item-replacement folders that cannot be made.
    void setUnwritable(const std::filesystem::path& path, bool unwritable);
    void setItemReplacementFails(bool fails);

    // Creates the standard folders (Library/Preferences, Application Support, Logs, Downloads…).
    void createStandardFolders() const;

private:
    std::filesystem::path m_home;
    std::set<std::filesystem::path> m_excluded;
    mutable std::mutex m_itemsMutex;
    std::set<std::filesystem::path> m_unwritable;
    bool m_replacementFails = false;
};

} // namespace irvo::sim
