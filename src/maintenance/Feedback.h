#pragma once

#include "base/JsonFwd.h"
#include "base/Task.h"

#include <string>
#include <string_view>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The About page's feedback: one POST of the user's message, an optional reply
// address and a small anonymous profile of the installation to the vendor's
// web service.
namespace Feedback {

    inline constexpr const char* path = "/feedback.php";

    // "https://<vendor host>/feedback.php".
    std::string endpoint();

    // The request body: the message trimmed of white space and new lines, the
    // address trimmed of white space only, the support ID, the app's version
    // ("0" when missing) and build (empty when missing), the system, the
    // model, the interface language and the chosen appearance ("system" when
    // none was chosen). Makes and stores the install ID when there is none.
    base::Json body(platform::Platform& platform, std::string_view message, std::string_view email);

    // Sends one request over a client of its own (nothing shared with other
    // requests) with a 20 s limit. True only for HTTP status 200; every
    // failure is false. Main loop.
    base::Task<bool> send(platform::Platform& platform, std::string message, std::string email);

} // namespace Feedback

} // namespace irvo
