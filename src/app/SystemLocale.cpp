/*
 * Makes an ICU-style identifier from the first preferred language by swapping hyphens for
 * underscores. It falls back to "en_US" when there is no platform or the list is empty.
 */
#include "app/SystemLocale.h"

#include "app/AppContext.h"
#include "platform/Locale.h"
#include "platform/Platform.h"

#include <algorithm>

namespace irvo {

std::string systemLocale()
{
    platform::Platform* platform = AppContext::platform();
    if (!platform)
        return "en_US";
    auto languages = platform->locale.preferredLanguages();
    std::string tag = languages.empty() ? std::string("en-US") : languages.front();
    // For example, "tr-TR" becomes "tr_TR"; every hyphen is replaced, not just the first.
    std::replace(tag.begin(), tag.end(), '-', '_');
    return tag;
}

} // namespace irvo
