/*
 * Builds web-site addresses from the build-time host, with the current interface language as a
 * path prefix except for English.
 */
#include "app/Site.h"

#include "app/AppLanguage.h"

#ifndef IRVO_VENDOR_HOST
#define IRVO_VENDOR_HOST "irvo.app"
#endif

namespace irvo::Site {

std::string_view host() { return IRVO_VENDOR_HOST; }

std::string url(std::string_view path)
{
    const AppLanguage language = AppLanguage::current();
    std::string address = "https://";
    address += host();
    if (language != AppLanguage::en) {
        address += "/";
        address += language.rawValue();
    }
    address += path;
    return address;
}

} // namespace irvo::Site
