#pragma once

#include <string>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// The identifier of this installation: 32 lower-case hexadecimal digits (a
// UUID without its dashes), kept under "irvoInstallID".
namespace InstallID {

    inline constexpr const char* settingsKey = "irvoInstallID";

    // The stored identifier when it is exactly 32 characters long; otherwise a
    // new one, stored and returned.
    std::string getOrCreate(base::Defaults& defaults);

} // namespace InstallID

} // namespace irvo
