/*
 * Serves movie files stored as JSON under a root directory. `install` writes a `Movie` as a
 * document tagged with a format name, and `read` parses it back. The two load calls read the file
 * at once but post the result to the run loop. Players from `makePlayer` read the same files and
 * work out the frame to show from the loop's clock, looping over a time range.
 */
#include "sim/SimMovies.h"

#include "base/Clock.h"
#include "base/Json.h"
#include "base/RunLoop.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace irvo::sim {

namespace sim_movies_detail {

    // `read` accepts only documents whose "format" equals this, and `install` writes it.
    constexpr const char* formatName = "irvo-movie";

    class SimMoviePlayer final : public platform::MoviePlayer {
    public:
        SimMoviePlayer(const SimMovies& movies, base::Clock& clock)
            : m_movies(movies)
            , m_clock(clock)
        {
        }
        void loop(const std::string& path, platform::TimeRange range) override
        {
            // An unreadable movie leaves the player without frames, yet it still reports playing.
            auto movie = m_movies.read(path);
            m_movie = movie ? std::optional(*movie) : std::nullopt;
            m_range = range;
            // Position is measured from this uptime, so each call to `loop` restarts at the range
            // start.
            m_started = m_clock.uptime();
            m_playing = true;
        }
        void pause() override
        {
            // Freezes the position reached; a later `loop` starts again from the range start.
            m_paused = currentTime();
            m_playing = false;
        }
        bool isPlaying() const override { return m_playing; }
        bool isMuted() const override { return true; }
        std::optional<platform::MovieFrame> currentFrame() const override
        {
            if (!m_movie)
                return std::nullopt;
            const double t = m_playing ? currentTime() : m_paused;
            const SimMovies::Frame* shown = nullptr;
            // Keeps the last frame in list order whose time is at most t, with a small tolerance,
            // and not before the range start. With frames at 0, 0.25 and 0.5 and t = 0.3, the one
            // at 0.25 is shown.
            for (const auto& f : m_movie->frames)
                if (f.time <= t + 1e-9 && f.time >= m_range.start)
                    shown = &f;
            // With no frame yet, an empty frame is shown rather than none.
            if (!shown)
                return platform::MovieFrame {};
            return platform::MovieFrame {shown->touches};
        }

    private:
        double currentTime() const
        {
            const double elapsed = base::toSeconds(m_clock.uptime() - m_started);
            // Elapsed time wraps around the range. With start 2, duration 2 and 5.5 s elapsed,
            // this gives 2 + 1.5 = 3.5. A duration of zero or less stays at the start.
            return m_range.start + (m_range.duration > 0 ? std::fmod(elapsed, m_range.duration) : 0);
        }
        const SimMovies& m_movies;
        base::Clock& m_clock;
        std::optional<SimMovies::Movie> m_movie;
        platform::TimeRange m_range;
        base::Duration m_started {};
        double m_paused = 0;
        bool m_playing = false;
    };

} // namespace sim_movies_detail

SimMovies::SimMovies(base::RunLoop& loop, std::filesystem::path root)
    : m_loop(loop)
    , m_root(std::move(root))
{
}

std::filesystem::path SimMovies::resolve(const std::string& path) const
{
    // `relative_path` drops any root, so "/a/b.json" becomes root/a/b.json.
    return m_root / std::filesystem::path(path).relative_path();
}

bool SimMovies::fileExists(const std::string& path) const
{
    std::error_code ec;
    // The error_code form gives false instead of throwing.
    return std::filesystem::is_regular_file(resolve(path), ec);
}

base::Result<SimMovies::Movie> SimMovies::read(const std::string& path) const
{
    std::ifstream in(resolve(path), std::ios::binary);
    if (!in)
        return base::fail("movie.unreadable", path + ": cannot open the movie");
    std::ostringstream text;
    text << in.rdbuf();
    auto json = base::parseJson(text.str());
    // `value` yields "" when "format" is missing, which fails the check.
    if (!json || !json->is_object() || json->value("format", "") != sim_movies_detail::formatName)
        return base::fail("movie.format", path + ": not a movie");
    Movie movie;
    // A missing key or wrong type throws and is turned into a "movie.format" failure below; a
    // "title" that is not a string is ignored.
    try {
        movie.locales = json->at("locales").get<std::vector<std::string>>();
        for (const auto& c : json->at("chapters")) {
            Chapter chapter;
            if (c.contains("title") && c["title"].is_string())
                chapter.title = c["title"].get<std::string>();
            chapter.start = c.at("start").get<double>();
            chapter.duration = c.at("duration").get<double>();
            movie.chapters.push_back(chapter);
        }
        for (const auto& f : json->at("frames")) {
            Frame frame;
            frame.time = f.at("time").get<double>();
            for (const auto& t : f.at("touches"))
                frame.touches.emplace_back(t.at(0).get<double>(), t.at(1).get<double>());
            movie.frames.push_back(frame);
        }
    } catch (const base::Json::exception& e) {
        return base::fail("movie.format", path + ": " + e.what());
    }
    return movie;
}

void SimMovies::loadChapterLocales(
    const std::string& path, std::function<void(base::Result<std::vector<std::string>>)> done)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before reading, so failed loads count too.
        ++m_loads[path];
    }
    // The file is read on the caller's thread; only the callback is deferred to the loop.
    auto movie = read(path);
    m_loop.post([movie, done = std::move(done)] {
        if (!movie)
            done(std::unexpected(movie.error()));
        else
            done(movie->locales);
    });
}

void SimMovies::loadChapterGroups(
    const std::string& path, const std::string& locale,
    std::function<void(base::Result<std::vector<platform::ChapterGroup>>)> done)
{
    auto movie = read(path);
    std::vector<platform::ChapterGroup> groups;
    // An unknown locale gives an empty list, which still counts as success; only a failed read
    // reports an error.
    if (movie && std::find(movie->locales.begin(), movie->locales.end(), locale) != movie->locales.end())
        for (const auto& c : movie->chapters)
            groups.push_back({{c.title}, {c.start, c.duration}});
    m_loop.post([movie, groups = std::move(groups), done = std::move(done)] {
        if (!movie)
            done(std::unexpected(movie.error()));
        else
            done(groups);
    });
}

std::unique_ptr<platform::MoviePlayer> SimMovies::makePlayer()
{
    // The player keeps a reference to this object, so it must not outlive it.
    return std::make_unique<sim_movies_detail::SimMoviePlayer>(*this, m_loop.clock());
}

void SimMovies::install(const std::string& path, const Movie& movie)
{
    base::Json chapters = base::Json::array();
    for (const auto& c : movie.chapters) {
        base::Json chapter {{"start", c.start}, {"duration", c.duration}};
        if (c.title)
            chapter["title"] = *c.title;
        chapters.push_back(chapter);
    }
    base::Json frames = base::Json::array();
    for (const auto& f : movie.frames) {
        base::Json touches = base::Json::array();
        for (const auto& [x, y] : f.touches)
            touches.push_back({x, y});
        frames.push_back({{"time", f.time}, {"touches", touches}});
    }
    base::Json doc {
        {"format", sim_movies_detail::formatName},
        {"locales", movie.locales},
        {"chapters", chapters},
        {"frames", frames}};
    const auto file = resolve(path);
    std::filesystem::create_directories(file.parent_path());
    // The stream is not checked, so write errors are not reported.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << doc.dump(1);
}

SimMovies::Movie SimMovies::demo(const std::vector<std::string>& titles)
{
    Movie movie;
    double start = 0;
    for (size_t i = 0; i < titles.size(); ++i) {
        // Chapter i starts at 2i seconds and lasts 2.
        movie.chapters.push_back({titles[i], start, 2.0});
        // Two fingers travel across the surface in eight steps, a little
        // differently in each chapter.
        for (int s = 0; s < 8; ++s) {
            const double p = s / 7.0;
            // Lanes cycle through 0.3, 0.5 and 0.7 with i % 3.
            const double lane = 0.3 + 0.4 * double(i % 3) / 2;
            // Frames come every 0.25 s, from 0 to 1.75 within the chapter. Both fingers move x
            // from 0.25 to 0.75, the second one 0.12 further along y.
            movie.frames.push_back({start + 0.25 * s, {{0.25 + 0.5 * p, lane}, {0.25 + 0.5 * p, lane + 0.12}}});
        }
        start += 2.0;
    }
    return movie;
}

int SimMovies::chapterLoads(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_loads.find(path);
    // A path never loaded counts 0.
    return it == m_loads.end() ? 0 : it->second;
}

} // namespace irvo::sim
