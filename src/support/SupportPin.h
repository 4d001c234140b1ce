#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// The update lock that the support desk sets when it moves the app to a
// chosen version ("supportPinnedVersion"), and the question to the vendor's
// web service whether the desk has released it. Main loop only.
namespace SupportPin {
    inline constexpr const char* pinnedVersionKey = "supportPinnedVersion";

    // One GET of `url` with a 10 s timeout and no cache: `done` gets the body,
    // or none when the transfer failed. Installed by the owner of the web
    // client; while none is installed every poll counts as a failed transfer.
    using Fetch = std::function<void(const std::string& url, std::function<void(std::optional<std::string>)> done)>;
    void setFetch(Fetch fetch);

    // Run after the desk released the lock (the support session installs it).
    void setOnRelease(std::function<void()> onRelease);

    // True while a lock request is out; there is at most one.
    bool polling();

    // Asks the service once whether the lock was released, when there is a
    // pin. Returns at once; a release removes the pin, logs it and runs the
    // release callback. Any failure or other answer leaves the pin as it is.
    void pollLock(base::Defaults& defaults);

    // Whether an answer of the service releases the lock: only a JSON object
    // whose "unlock" is the boolean true does.
    bool releases(std::string_view body);
} // namespace SupportPin

} // namespace irvo
