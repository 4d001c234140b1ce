#pragma once

#include "platform/Files.h"

namespace irvo::sim {

// The simulated home folder: every Mac folder under one root, created on demand.
class SimFiles final : public platform::Files {
public:
    explicit SimFiles(std::filesystem::path home);
    std::filesystem::path home() const override { return m_home; }
    std::filesystem::path folder(Folder folder) const override;

    // Creates the standard folders (Library/Preferences, Application Support, Logs, Downloads…).
    void createStandardFolders() const;

private:
    std::filesystem::path m_home;
};

} // namespace irvo::sim
