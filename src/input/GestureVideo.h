#pragma once

#include "platform/Movies.h"
#include "ui/LayerView.h"
#include "ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace irvo {

// The system's looping demonstration movies of its trackpad and mouse
// settings; each holds many gestures, one per chapter.
enum class GestureVideo { trackpad, mouse };

// The movie's file path, in the light or the dark variant.
std::string url(GestureVideo video, bool dark);

// Plays one chapter of a movie, muted, in an endless loop: a surface with
// the touches of the frame showing. The chapter's time range is looked up
// once per movie and process (failed lookups too); an unknown chapter, or a
// movie that cannot be read, leaves the view empty. Main thread.
class LoopingPlayerView : public ui::LayerView {
public:
    static constexpr double width = 460, height = 141;
    static constexpr int maxTouches = 5;
    static constexpr double frameInterval = 1.0 / 30;

    // Reads the movie through `movies`; without it the view stays empty.
    LoopingPlayerView(platform::Movies* movies, std::string url, std::string chapter);
    ~LoopingPlayerView() override;

    // Pauses, turns looping off and drops the loop.
    void stop();
    bool isLooping() const { return m_looping; }
    platform::MoviePlayer* player() const { return m_player.get(); }
    const std::string& chapter() const { return m_chapter; }
    const std::string& movie() const { return m_url; }

    // The chapter's time range in the movie, or none; `done` may run at once
    // (a movie already looked up) or later on the main loop.
    static void range(
        platform::Movies* movies, const std::string& chapter, const std::string& url,
        std::function<void(std::optional<platform::TimeRange>)> done);
    // Forgets every lookup (tests; each builds a new Mac).
    static void resetChapterCache();

private:
    void showFrame();

    std::string m_url;
    std::string m_chapter;
    std::unique_ptr<platform::MoviePlayer> m_player;
    bool m_looping = false;
    base::Timer m_frames;
    size_t m_surface = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One chapter of the trackpad or mouse movie in the variant of the current
// appearance, or a placeholder symbol when the movie is not on this Mac.
struct GesturePreview : ui::Component {
    GestureVideo video = GestureVideo::trackpad;
    std::string chapter;

    GesturePreview(GestureVideo video, std::string chapter)
        : video(video)
        , chapter(std::move(chapter))
    {
    }
    bool operator==(const GesturePreview&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
