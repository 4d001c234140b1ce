#pragma once

#include "platform/Files.h"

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

    // Creates the standard folders (Library/Preferences, Application Support, Logs, Downloads…).
    void createStandardFolders() const;

private:
    std::filesystem::path m_home;
    std::set<std::filesystem::path> m_excluded;
};

} // namespace irvo::sim
