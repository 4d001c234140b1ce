/*
 * Gives SimFiles its item-replacement folders and its writability check, each with a test override
 * guarded by m_itemsMutex. Each lock is held only to read or change the override state and is
 * released before any filesystem call. Paths in the unwritable set are stored lexically
 * normalized, so "a/./b" and "a/b" match the same entry.
 */
#include "sim/SimFiles.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace irvo::sim {

base::Result<std::filesystem::path> SimFiles::itemReplacementDirectory(const std::filesystem::path& near)
{
    {
        std::lock_guard lock(m_itemsMutex);
        // A forced failure returns before anything is created on disk.
        if (m_replacementFails)
            return base::fail("file.itemReplacement", "no item-replacement folder for " + near.string());
    }
    const auto parent = m_home / ".simulated-system" / "TemporaryItems";
    std::error_code error;
    // Does not report an error when the folder already exists.
    std::filesystem::create_directories(parent, error);
    if (error)
        return base::fail("file.itemReplacement", parent.string() + ": " + error.message());
    std::string pattern = (parent / "Irvo-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, which is why pattern itself, not a copy, becomes the
    // returned path.
    if (!::mkdtemp(pattern.data()))
        return base::fail("file.itemReplacement", parent.string() + ": " + std::strerror(errno));
    return std::filesystem::path(pattern);
}

bool SimFiles::isWritable(const std::filesystem::path& path) const
{
    {
        std::lock_guard lock(m_itemsMutex);
        if (m_unwritable.contains(path.lexically_normal()))
            return false;
    }
    // Outside the override set, the answer comes from the real file permissions.
    return ::access(path.c_str(), W_OK) == 0;
}

void SimFiles::setUnwritable(const std::filesystem::path& path, bool unwritable)
{
    std::lock_guard lock(m_itemsMutex);
    if (unwritable)
        m_unwritable.insert(path.lexically_normal());
    else
        m_unwritable.erase(path.lexically_normal());
}

void SimFiles::setItemReplacementFails(bool fails)
{
    std::lock_guard lock(m_itemsMutex);
    m_replacementFails = fails;
}

} // namespace irvo::sim
