#pragma once

#include "base/Error.h"

#include <filesystem>

namespace irvo {

// The app's icon as its bundle carries it: the logo (six white bars on the dark
// tile) drawn as a PNG of `side` pixels, with the margin a Mac icon keeps
// around its tile. Written whole or not at all; the folders are made as needed.
base::Result<void> writeBundleIcon(const std::filesystem::path& file, int side = 512);

} // namespace irvo
