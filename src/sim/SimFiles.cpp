/*
 * Maps each standard folder to a fixed path under the simulated home, creates those folders, and
 * records backup-exclusion marks in memory.
 */
#include "sim/SimFiles.h"

namespace irvo::sim {

SimFiles::SimFiles(std::filesystem::path home)
    : m_home(std::move(home))
{
}

std::filesystem::path SimFiles::folder(Folder folder) const
{
    switch (folder) {
    case Folder::preferences:
        return m_home / "Library" / "Preferences";
    case Folder::applicationSupport:
        return m_home / "Library" / "Application Support" / "Irvo";
    case Folder::logs:
        return m_home / "Library" / "Logs" / "Irvo";
    case Folder::caches:
        return m_home / "Library" / "Caches" / "app.irvo";
    case Folder::downloads:
        return m_home / "Downloads";
    case Folder::desktop:
        return m_home / "Desktop";
    case Folder::documents:
        return m_home / "Documents";
    case Folder::temporary:
        return m_home / "tmp";
    }
    // Only a value outside the listed cases gets here, and it falls back to the home folder.
    return m_home;
}

void SimFiles::createStandardFolders() const
{
    for (auto f :
         {Folder::preferences, Folder::applicationSupport, Folder::logs, Folder::caches, Folder::downloads,
          Folder::desktop, Folder::documents, Folder::temporary}) {
        std::error_code ec;
        // Errors go to ec and are dropped, so a folder that already exists or fails to be made
        // does not stop the others.
        std::filesystem::create_directories(folder(f), ec);
    }
}

bool SimFiles::setExcludedFromBackup(const std::filesystem::path& file)
{
    std::error_code ec;
    // Folders and missing paths answer false, and a second mark on the same file adds nothing.
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    m_excluded.insert(file);
    return true;
}

} // namespace irvo::sim
