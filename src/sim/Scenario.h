#pragma once

#include "base/Error.h"
#include "base/JsonFwd.h"

#include <filesystem>
#include <memory>
#include <string>

namespace irvo::sim {

// What the simulated Mac starts with: screens, audio devices, running apps,
// files. The built-in default is made in code; a JSON file can replace it.
struct Scenario {
    std::string name = "default";

    // The JSON description; an empty object unless set. Held behind a pointer
    // so that the many units that include the simulated Mac do not parse the
    // JSON library.
    const base::Json& description() const;
    void setDescription(base::Json description);

    static Scenario makeDefault();
    // A file that is not valid JSON, or not an object, is an error naming the
    // file and the position; a known member of the wrong kind, one naming it.
    static base::Result<Scenario> load(const std::filesystem::path& file);

private:
    std::shared_ptr<const base::Json> m_description;
};

} // namespace irvo::sim
