#pragma once

#include <string>

namespace irvo {

// The ICU identifier of the system's current locale ("tr_TR"), from the
// first preferred language; "en_US" while no platform is installed. Numbers
// shown in the system's own format use it, whatever the app's language.
std::string systemLocale();

} // namespace irvo
