#pragma once

#include <string>

namespace irvo {

// The ICU identifier of the system's current locale ("tr_TR"): the first
// preferred language of the locale installed as the interface language's
// source, "en_US" while none is. Numbers shown in the system's own format use
// it, whatever the app's language.
std::string systemLocale();

} // namespace irvo
