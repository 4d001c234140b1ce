#pragma once

#include "audio/AudioProcess.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace irvo {

// The audio processes of one application as the user knows it: helper
// processes (a browser's web content, a plug-in) count for the application
// responsible for them.
struct AudioApp {
    // The application's bundle identifier; else the process's own bundle
    // identifier; else "pid." and the application's pid.
    std::string id;
    std::string name;
    int32_t ownerPID = 0;
    std::vector<platform::AudioObjectID> processObjects; // in the order met
    bool isPlaying = false;
    bool isRecording = false;

    bool operator==(const AudioApp&) const = default;

    // Folds processes into apps. Processes without a running application, or
    // whose application is not an ".app" bundle (command-line tools, daemons),
    // yield no app. The order of the result is unspecified; callers sort it.
    static std::vector<AudioApp> group(const std::vector<AudioProcess>& processes, platform::Workspace& workspace);

    // The running application's icon, else the generic application icon.
    platform::AppIcon icon(platform::Workspace& workspace) const;

    // The name of an app whose application has none: the last piece of the
    // bundle identifier, else "Süreç <pid>" (localised).
    static std::string fallbackName(int32_t pid, const std::optional<std::string>& bundleID);
};

} // namespace irvo

template <> struct std::hash<irvo::AudioApp> {
    size_t operator()(const irvo::AudioApp& app) const noexcept;
};
