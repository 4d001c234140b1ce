/*
 * Packs folders into tar "disk images" and mounts them by extraction, through a libarchive loaded
 * at run time. `make` returns the archive bytes for the caller to store. `attach` extracts an
 * image file into an empty folder and records it in a mutex-guarded map that `detach` and
 * `mounted` use. Read-only mounts are made by removing write bits, so removal first restores them.
 * `hdiutil` and `ditto` map command-line arguments onto these calls and onto filesystem copying,
 * returning 0 or 1 as exit codes.
 */
#include "sim/SimDiskImages.h"

#include "sim/LibArchive.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace irvo::sim {

namespace disk_images_detail {

    namespace fs = std::filesystem;

    // Only reached once `LibArchive::load()` has succeeded.
    const LibArchive& la() { return **LibArchive::load(); }

    // Owns the handles made by `archive_write_new` and by `archive_write_disk_new`.
    struct ArchiveDeleter {
        void operator()(archive* a) const { la().archive_write_free(a); }
    };
    struct ReaderDeleter {
        void operator()(archive* a) const { la().archive_read_free(a); }
    };
    struct EntryDeleter {
        void operator()(archive_entry* e) const { la().archive_entry_free(e); }
    };

    // This is the libarchive write callback. It appends each block to the string passed as user
    // data and reports the whole length written.
    la_ssize_t appendTo(archive*, void* user, const void* buffer, size_t length)
    {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
    }

    // A file that cannot be opened reads as an empty string.
    std::string contents(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    base::Error archiveError(archive* a, const std::string& what)
    {
        const char* text = la().archive_error_string(a);
        return base::Error {"diskImage", what + ": " + (text ? text : "unknown error")};
    }

    // Every item under `root`, read-only or writable again (for removal).
    void setWritable(const fs::path& root, bool writable)
    {
        // Failures are collected in one error code and otherwise ignored.
        std::error_code error;
        auto apply = [&](const fs::path& p) {
            // `fs::permissions` follows links by default, so links are skipped to leave their
            // targets untouched.
            if (fs::is_symlink(p, error))
                return;
            fs::permissions(
                p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                writable ? fs::perm_options::add : fs::perm_options::remove, error);
        };
        std::vector<fs::path> all;
        // The root itself is never listed, and an iteration error ends the walk quietly.
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it); it.increment(error))
            all.push_back(it->path());
        // Folders last when locking, first when unlocking, so each step can still reach its items.
        if (writable)
            std::sort(all.begin(), all.end());
        else
            std::sort(all.rbegin(), all.rend());
        // Ascending order puts "m/a" before "m/a/f", so unlocking opens the folder before its
        // file. Descending order locks the file first.
        for (const auto& p : all)
            apply(p);
    }

} // namespace disk_images_detail

// Paths are sorted, so parents precede their contents and the same folder always gives the same
// order.
base::Result<std::string> SimDiskImages::make(const std::filesystem::path& folder)
{
    using namespace disk_images_detail;
    if (const auto& loaded = LibArchive::load(); !loaded)
        return base::fail("diskImage", loaded.error().message);
    std::error_code error;
    std::vector<fs::path> items;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error))
        items.push_back(it->path());
    if (error)
        return base::fail("diskImage", folder.string() + ": " + error.message());
    std::sort(items.begin(), items.end());

    std::string bytes;
    std::unique_ptr<archive, ArchiveDeleter> writer(la().archive_write_new());
    la().archive_write_set_format_pax_restricted(writer.get());
    // A last block of 1 byte means the output ends right after the data instead of padding to a
    // full block.
    la().archive_write_set_bytes_in_last_block(writer.get(), 1);
    // The string is the client data for `appendTo`. No open or close callbacks are needed.
    if (la().archive_write_open(writer.get(), &bytes, nullptr, appendTo, nullptr) != ARCHIVE_OK)
        return std::unexpected(archiveError(writer.get(), "cannot start the image"));
    for (const auto& item : items) {
        // `lstat` makes a symlink become a link entry, not a copy of its target.
        struct stat info { };
        if (::lstat(item.c_str(), &info) != 0)
            return base::fail("diskImage", "cannot read " + item.string());
        std::unique_ptr<archive_entry, EntryDeleter> entry(la().archive_entry_new());
        // Names are stored relative to the folder, so the image never holds absolute paths.
        la().archive_entry_set_pathname(entry.get(), item.lexically_relative(folder).c_str());
        la().archive_entry_copy_stat(entry.get(), &info);
        std::string data;
        if (S_ISLNK(info.st_mode)) {
            // A link carries no data. A failure to read its target is ignored.
            la().archive_entry_set_symlink(entry.get(), fs::read_symlink(item, error).c_str());
            la().archive_entry_set_size(entry.get(), 0);
        } else if (S_ISREG(info.st_mode)) {
            data = contents(item);
            // The size comes from the bytes actually read. Folders and other types get a header
            // only.
            la().archive_entry_set_size(entry.get(), static_cast<la_int64_t>(data.size()));
        }
        if (la().archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return std::unexpected(archiveError(writer.get(), item.string()));
        if (!data.empty() && la().archive_write_data(writer.get(), data.data(), data.size()) < 0)
            return std::unexpected(archiveError(writer.get(), item.string()));
    }
    // Closing writes the archive trailer into `bytes`.
    if (la().archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(archiveError(writer.get(), "cannot finish the image"));
    return bytes;
}

// The in-use check runs under the lock, but extraction runs without it. The mount point must
// already exist and be empty.
base::Result<void> SimDiskImages::attach(const std::filesystem::path& image, const std::filesystem::path& mountPoint)
{
    using namespace disk_images_detail;
    if (const auto& loaded = LibArchive::load(); !loaded)
        return base::fail("diskImage", loaded.error().message);
    {
        std::lock_guard lock(m_mutex);
        if (m_mounted.contains(mountPoint))
            return base::fail("diskImage", mountPoint.string() + " is in use");
    }
    std::error_code error;
    if (!fs::is_directory(mountPoint, error) || !fs::is_empty(mountPoint, error))
        return base::fail("diskImage", mountPoint.string() + " is not an empty folder");

    std::unique_ptr<archive, ReaderDeleter> reader(la().archive_read_new());
    la().archive_read_support_format_tar(reader.get());
    // Reads the file in 64 KiB blocks.
    if (la().archive_read_open_filename(reader.get(), image.c_str(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected(archiveError(reader.get(), image.string()));
    std::unique_ptr<archive, ArchiveDeleter> disk(la().archive_write_disk_new());
    // Keeps the stored permissions and refuses to write through symlinks or through names with
    // "..".
    la().archive_write_disk_set_options(
        disk.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    // Clears everything under the mount point but leaves the folder itself, then passes the error
    // on.
    auto undo = [&](base::Error e) -> base::Result<void> {
        setWritable(mountPoint, true);
        for (const auto& child : fs::directory_iterator(mountPoint, error))
            fs::remove_all(child.path(), error);
        return std::unexpected(std::move(e));
    };
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = la().archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return undo(archiveError(reader.get(), image.string()));
        // Items land under the mount point only: no absolute names, no "..",
        // no hard links (whose targets would need the same care).
        const fs::path inside = fs::path(la().archive_entry_pathname(entry)).lexically_normal();
        // "a/../../x" normalises to "../x" and is rejected. "a/./b" becomes "a/b" and is accepted.
        if (inside.empty() || inside.is_absolute() || *inside.begin() == ".." || la().archive_entry_hardlink(entry))
            return undo(base::Error {"diskImage", "unsafe item in " + image.string()});
        // The entry is renamed to its absolute place under the mount point before it is written.
        la().archive_entry_set_pathname(entry, (mountPoint / inside).c_str());
        if (la().archive_write_header(disk.get(), entry) != ARCHIVE_OK)
            return undo(archiveError(disk.get(), inside.string()));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        // Data blocks are copied until EOF. A folder reaches EOF at once, and any other status
        // counts as a read failure.
        while ((read = la().archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK)
            if (la().archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK)
                return undo(archiveError(disk.get(), inside.string()));
        if (read != ARCHIVE_EOF)
            return undo(archiveError(reader.get(), inside.string()));
    }
    if (la().archive_write_close(disk.get()) != ARCHIVE_OK)
        return undo(archiveError(disk.get(), image.string()));

    std::lock_guard lock(m_mutex);
    // Only a fully extracted image is recorded, keyed by mount point.
    m_mounted[mountPoint] = image;
    return {};
}

bool SimDiskImages::detach(const std::filesystem::path& mountPoint)
{
    using namespace disk_images_detail;
    {
        std::lock_guard lock(m_mutex);
        // An unknown mount point returns false without touching the disk.
        if (!m_mounted.erase(mountPoint))
            return false;
    }
    std::error_code error;
    setWritable(mountPoint, true);
    // Only the contents are removed, and errors are ignored. The folder stays for reuse.
    for (const auto& child : fs::directory_iterator(mountPoint, error))
        fs::remove_all(child.path(), error);
    return true;
}

// Each verb accepts only its own flags. Any other flag, a missing path or an unknown verb returns
// 1. Example: {"attach", "x.dmg", "-mountpoint", "/m", "-readonly"} attaches and then locks.
int SimDiskImages::hdiutil(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return 1;
    const std::string& verb = arguments[0];
    std::vector<std::string> paths;
    std::optional<std::string> mountPoint;
    bool readOnly = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (verb == "attach" && a == "-mountpoint" && i + 1 < arguments.size())
            mountPoint = arguments[++i];
        else if (verb == "attach" && a == "-readonly")
            readOnly = true;
        else if (verb == "attach" && (a == "-nobrowse" || a == "-noautoopen"))
            continue;
        else if (verb == "detach" && a == "-force")
            continue;
        else if (!a.starts_with("-"))
            paths.push_back(a);
        else
            return 1;
    }
    if (verb == "attach" && paths.size() == 1 && mountPoint) {
        if (!attach(paths[0], *mountPoint))
            return 1;
        if (readOnly)
            disk_images_detail::setWritable(*mountPoint, false);
        return 0;
    }
    // For detach, the single path is the mount point.
    if (verb == "detach" && paths.size() == 1)
        return detach(paths[0]) ? 0 : 1;
    return 1;
}

int SimDiskImages::ditto(const std::vector<std::string>& arguments)
{
    namespace fs = std::filesystem;
    // Takes exactly a source and a destination. Copying is recursive, and symlinks stay links.
    if (arguments.size() != 2)
        return 1;
    std::error_code error;
    const fs::path source = arguments[0], destination = arguments[1];
    if (!fs::exists(source, error))
        return 1;
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return 1;
    // The copy is the caller's to change, whatever the source allowed.
    disk_images_detail::setWritable(destination, true);
    // `setWritable` skips the root, so write access for the destination itself is added here
    // unless it is a link.
    if (!fs::is_symlink(destination, error))
        fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, error);
    return 0;
}

std::map<std::filesystem::path, std::filesystem::path> SimDiskImages::mounted() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy of the map taken under the lock.
    return m_mounted;
}

} // namespace irvo::sim
