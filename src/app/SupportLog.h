#pragma once

#include "base/Clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace irvo {

namespace platform {
    struct Platform;
}

// The app's own text log, "Irvo.log" in the Logs folder, for support and the
// diagnostics package. Lines go to disk on the "app.irvo.log" queue; the file
// is rotated to "Irvo.1.log" once it passes 1,000,000 bytes. Verbose lines are
// written only while the support staff's 24-hour window is open. Callable from
// any thread; it never reports a failure (a line that cannot be written is lost).
// It writes under the home of the installed platform; with none, lines are dropped.
// Messages are cut to `messageLimit` and written as valid UTF-8.
class SupportLog {
public:
    // The platform whose home and clock the log uses, from construction to
    // destruction; the destructor waits for the lines already queued.
    class Installation {
    public:
        explicit Installation(platform::Platform& platform);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;
    };

    static void log(std::string_view category, std::string_view message, bool verbose = false);
    static void setVerbose(bool on);
    static std::optional<base::Date> verboseUntil();
    static bool isVerbose() { return verboseUntil().has_value(); }
    // The last `lines` lines of both files, older first, with the home path as "~".
    // Waits for every line queued before the call; never call it from the log queue.
    static std::string tail(int lines);

    static std::filesystem::path folder();
    static void waitForPendingLines();
    static constexpr uint64_t rotationThreshold = 1'000'000;
    // The most bytes of one message: a longer one keeps its beginning and
    // its length, so that no outside text can flood the log.
    static constexpr size_t messageLimit = 4096;
};

} // namespace irvo
