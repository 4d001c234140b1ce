#pragma once

#include "base/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// A span of a movie, in seconds.
struct TimeRange {
    double start = 0;
    double duration = 0;
    bool operator==(const TimeRange&) const = default;
};

// One chapter's metadata group: the string values of its items with the
// common title key (none where a value did not load), and its time range.
struct ChapterGroup {
    std::vector<std::optional<std::string>> titles;
    TimeRange range;
};

// What a movie shows at one moment: the touches of the gesture it
// demonstrates, as positions on the surface normalised to 0…1.
struct MovieFrame {
    std::vector<std::pair<double, double>> touches;
    bool operator==(const MovieFrame&) const = default;
};

// A muted player that repeats one time range of a movie file endlessly and
// never keeps the display awake. Main thread.
class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    virtual void loop(const std::string& path, TimeRange range) = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isMuted() const = 0;
    // The frame showing now; none before the first `loop` or when the file
    // cannot be read.
    virtual std::optional<MovieFrame> currentFrame() const = 0;
};

// Movie files as the media framework opens them (AVFoundation's assets and
// players). The loads finish later, on the main loop. Main thread.
class Movies {
public:
    virtual ~Movies() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    // The locales the movie's chapters are given in; an error when the movie
    // cannot be read.
    virtual void
    loadChapterLocales(const std::string& path, std::function<void(base::Result<std::vector<std::string>>)> done)
        = 0;
    // The chapter groups of one locale, in order.
    virtual void loadChapterGroups(
        const std::string& path, const std::string& locale,
        std::function<void(base::Result<std::vector<ChapterGroup>>)> done)
        = 0;
    virtual std::unique_ptr<MoviePlayer> makePlayer() = 0;
};

} // namespace irvo::platform
