#pragma once

#include <string>
#include <string_view>

namespace irvo {

// Addresses on the product's web site, in the interface language.
namespace Site {

    // The web site's host name, a build setting (IRVO_VENDOR_HOST): the same
    // host serves the vendor's web service.
    std::string_view host();

    // "https://", the host, the language's prefix ("/tr", "/es"; none for
    // English) and `path`, which starts and ends with "/" ("/", "/support/",
    // "/releases/", "/privacy/"). The language is read at each call.
    std::string url(std::string_view path);

} // namespace Site

} // namespace irvo
