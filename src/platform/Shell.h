#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::platform {

// "/bin/sh" for the scripts that finish a job after the app has quit (putting
// new settings in place, swapping the app bundle). A script is started as
// "/bin/sh -c SCRIPT ARGUMENTS…", the first argument being its name ($0),
// and is not waited for: it outlives the app. Its text and arguments reach the
// shell exactly as given; the Mac paths it names ("/usr/bin/defaults",
// "/usr/bin/open", the home folder's paths) and the process ids it is handed
// are the Mac's own. Main thread. Error "process.spawn" when the shell cannot
// be started.
class Shell {
public:
    static constexpr const char* path = "/bin/sh";
    virtual ~Shell() = default;
    virtual base::Result<void> startScript(const std::string& script, const std::vector<std::string>& arguments) = 0;
    // Runs a program ("/usr/bin/hdiutil", "/usr/bin/ditto", …) with `arguments`
    // to its end, its output sent to the null device. True only when it exited
    // with status 0; a program that cannot be started is false. Any thread:
    // blocks the caller until the program ends.
    virtual bool runTool(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

} // namespace irvo::platform
