#pragma once

#include "base/Error.h"
#include "base/Json.h"

#include <filesystem>
#include <string>

namespace irvo::sim {

// What the simulated Mac starts with: screens, audio devices, running apps,
// files. The built-in default is made in code; a JSON file can replace it.
struct Scenario {
    std::string name = "default";
    base::Json description = base::Json::object();

    static Scenario makeDefault();
    // A file that is not valid JSON, or not an object, is an error naming the
    // file and the position; a known member of the wrong kind, one naming it.
    static base::Result<Scenario> load(const std::filesystem::path& file);
};

} // namespace irvo::sim
