#pragma once

#include "platform/Workspace.h"

#include <filesystem>

namespace irvo::sim {

// The icon the simulated Finder shows for a path that is no application
// bundle: a folder for "/" and for names without an extension, else a
// document tile labelled with its kind ("PDF", "TXT"), coloured by family.
platform::AppIcon documentIcon(const std::filesystem::path& path);

} // namespace irvo::sim
