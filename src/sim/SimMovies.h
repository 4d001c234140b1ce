#pragma once

#include "platform/Movies.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

// Movie files of the simulated Mac: absolute paths resolve under its root,
// and a movie is a small JSON document of our own: its chapter locales, its
// chapters (title, start, duration) and a few frames (a time and the
// touches shown). Loads answer on the main loop. The system's own movies are
// not there unless a test or script installs one.
class SimMovies final : public platform::Movies {
public:
    struct Chapter {
        std::optional<std::string> title;
        double start = 0, duration = 0;
    };
    struct Frame {
        double time = 0;
        std::vector<std::pair<double, double>> touches;
    };
    struct Movie {
        std::vector<std::string> locales {"en"};
        std::vector<Chapter> chapters;
        std::vector<Frame> frames;
    };

    SimMovies(base::RunLoop& loop, std::filesystem::path root);

    bool fileExists(const std::string& path) const override;
    void loadChapterLocales(
        const std::string& path, std::function<void(base::Result<std::vector<std::string>>)> done) override;
    void loadChapterGroups(
        const std::string& path, const std::string& locale,
        std::function<void(base::Result<std::vector<platform::ChapterGroup>>)> done) override;
    std::unique_ptr<platform::MoviePlayer> makePlayer() override;

    // Drivers.
    std::filesystem::path resolve(const std::string& path) const;
    void install(const std::string& path, const Movie& movie);
    // A movie with one chapter per title, two seconds each, and a
    // finger's path across the surface in each.
    static Movie demo(const std::vector<std::string>& titles);
    // How many times the movie's chapters were loaded.
    int chapterLoads(const std::string& path) const;
    // The movie read from disk, or an error saying why it cannot be.
    base::Result<Movie> read(const std::string& path) const;

private:
    base::RunLoop& m_loop;
    std::filesystem::path m_root;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_loads;
};

} // namespace irvo::sim
