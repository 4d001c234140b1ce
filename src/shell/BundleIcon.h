#pragma once

#include "base/Error.h"

#include <filesystem>
#include <thread>

namespace irvo {

// The app's icon as its bundle carries it: the logo (six white bars on the dark
// tile) drawn as a PNG of `side` pixels, with the margin a Mac icon keeps
// around its tile. Written whole or not at all; the folders are made as needed.
base::Result<void> writeBundleIcon(const std::filesystem::path& file, int side = 512);

// The same with its costly half off the calling thread: the logo is drawn at
// once (by the view kit, so on the main thread), then encoded as a PNG, most
// of the cost, and written on a thread of its own. `wait` joins that thread
// and gives its result; the destructor waits too.
class BundleIconWriter {
public:
    explicit BundleIconWriter(std::filesystem::path file, int side = 512);
    ~BundleIconWriter();
    BundleIconWriter(const BundleIconWriter&) = delete;
    BundleIconWriter& operator=(const BundleIconWriter&) = delete;

    const base::Result<void>& wait();

private:
    base::Result<void> m_result;
    std::thread m_thread;
};

} // namespace irvo
