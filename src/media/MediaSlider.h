#pragma once

#include "platform/Accessibility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Finds, caches and moves the progress sliders of player apps and browser
// pages through Accessibility. The calls block on the other process and are
// made off the main thread; the cache of the last slider found is shared
// under one lock, held for a whole seek (its waits included).
struct MediaSlider {
    static constexpr double timeout = 1.0;
    static constexpr int retries = 3;
    static constexpr double retryWait = 0.25;
    static constexpr double dumpWait = 2.0;
    static constexpr int maxDepth = 59;
    static constexpr int maxElements = 15000;
    static constexpr int videoMaxDepth = 49;
    static constexpr int videoMaxElements = 6000;

    // Moves the slider of `pid` that best fits a track of `duration` seconds
    // to `fraction`; true when the value was written.
    static bool seek(platform::Platform& platform, int32_t pid, double fraction, double duration);
    // The playing video's position and length in seconds, from the page's
    // progress slider; none without one.
    static std::optional<std::pair<double, double>> browserVideo(platform::Accessibility& ax, int32_t pid);
    // Writes two diagnostic lines about the process's sliders to the log.
    static void dump(platform::Platform& platform, int32_t pid);

    // A text attribute; none when missing or of another type.
    static std::optional<std::string> text(platform::Accessibility& ax, platform::AXElement element, const char* name);

    // ---- For tests ----------------------------------------------------------------
    // The process of the cached slider; none before the first search found one.
    static std::optional<int32_t> cachedProcess();
    // How many searches (walks of a whole process) have run.
    static int searches();
    // Forgets the cached slider (a new simulated Mac reuses process ids).
    static void forget();

private:
    template <class Visit> static void walkSliders(platform::Accessibility& ax, platform::AXElement root, Visit visit);
    static bool set(platform::Accessibility& ax, platform::AXElement slider, double fraction);
    static std::optional<double> number(platform::Accessibility& ax, platform::AXElement element, const char* name);
};

} // namespace irvo
