#pragma once

#include "base/Error.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace irvo::sim {

// The simulated Mac's disk images and the two programs that handle apps in
// them. An image is a tar archive (made and read with libarchive); attaching
// it unpacks it at the mount point and makes every item read-only, detaching
// removes what was unpacked. Safe from any thread.
class SimDiskImages {
public:
    // An image of `folder`'s contents, as bytes.
    static base::Result<std::string> make(const std::filesystem::path& folder);

    // "/usr/bin/hdiutil": `attach IMAGE [-nobrowse] [-readonly] [-noautoopen]
    // -mountpoint DIR` and `detach DIR [-force]`. The exit status.
    int hdiutil(const std::vector<std::string>& arguments);
    // "/usr/bin/ditto SOURCE DESTINATION": a copy of a folder tree, links kept
    // as links. The exit status.
    static int ditto(const std::vector<std::string>& arguments);

    // Mount points with an image attached, and the image of each.
    std::map<std::filesystem::path, std::filesystem::path> mounted() const;

private:
    base::Result<void> attach(const std::filesystem::path& image, const std::filesystem::path& mountPoint);
    bool detach(const std::filesystem::path& mountPoint);

    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, std::filesystem::path> m_mounted;
};

} // namespace irvo::sim
