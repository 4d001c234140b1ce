/*
 * Registers a "memory" script verb that writes a JSON snapshot of the process's memory use to the
 * file given as its single argument. It reads resident and peak sizes and anonymous memory from
 * /proc, heap use from glibc's mallinfo2, and the names of the shared libraries mapped into the
 * process. It also records the byte sizes of the compositor's kept pictures, the text layout cache
 * and the blurred sprite cache.
 */
#include "host/MemoryVerbs.h"

#include "appkit/Compositor.h"
#include "base/Json.h"
#include "sim/Script.h"
#include "ui/BlurredSprite.h"
#include "ui/TextEngine.h"

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace irvo::host {

namespace {
    // A "Field:  N kB" line of a /proc file, in kB; 0 when absent.
    long fieldKB(const char* file, const std::string& field)
    {
        // A missing file reads as no lines and gives 0. stol skips spaces and stops at " kB", so
        // "VmRSS:   1234 kB" gives 1234.
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with(field + ":"))
                return std::stol(line.substr(field.size() + 1));
        return 0;
    }

    std::set<std::string> mappedLibraries()
    {
        std::set<std::string> names;
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            // Only lines that have a path are used, and the name after its last slash is kept if
            // it contains ".so", such as "libc.so.6". The set collapses the several mappings of
            // each library into one entry.
            const auto slash = line.rfind('/');
            if (slash == std::string::npos)
                continue;
            std::string name = line.substr(slash + 1);
            if (name.find(".so") != std::string::npos)
                names.insert(std::move(name));
        }
        return names;
    }
}

void addMemoryVerbs(sim::ScriptCommands& verbs, ui::Compositor& compositor)
{
    verbs.add(
        "memory",
        [](const std::vector<std::string>& a) {
            return a.size() == 1 ? base::Result<void>() : base::fail("script.argument", "memory takes a JSON path");
        },
        [&compositor](const std::vector<std::string>& a) -> base::Result<void> {
            const auto heap = mallinfo2();
            const auto kept = compositor.keptPictures();
            base::Json j;
            j["residentKB"] = fieldKB("/proc/self/status", "VmRSS");
            j["peakKB"] = fieldKB("/proc/self/status", "VmHWM");
            // The rest of the resident pages are files: code, fonts, ICU's data.
            j["anonymousKB"] = fieldKB("/proc/self/smaps_rollup", "Anonymous");
            // uordblks counts bytes in allocated chunks and hblkhd counts bytes in mmapped blocks;
            // their sum is divided into kB.
            j["heapInUseKB"] = (heap.uordblks + heap.hblkhd) / 1024;
            j["libraries"] = mappedLibraries();
            j["caches"] = {
                {"screens", kept.screens},
                {"desktops", kept.desktops},
                {"appWindows", kept.appWindows},
                {"ownWindows", kept.ownWindows},
                {"comparing", kept.comparing},
                {"backdrops", kept.backdrops},
                {"textLayouts", ui::textCacheBytes()},
                {"blurredSprites", ui::BlurredSprite::cacheBytes()},
            };
            const std::filesystem::path path = a[0];
            std::error_code ec;
            // Parent directories are created first, and any error is ignored here. A path that
            // still cannot be opened shows up in the stream check below.
            if (path.has_parent_path())
                std::filesystem::create_directories(path.parent_path(), ec);
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << j.dump(2) << "\n";
            // The stream's state after the write covers both a failed open and a failed write.
            if (!file)
                return base::fail("script.write", "cannot write " + path.string());
            return {};
        });
}

} // namespace irvo::host
