/*
 * Shows a looping clip of a gesture from the system's trackpad or mouse movie, or a drawn still
 * when the movie is absent. Chapter ranges are read once per movie path through the Movies
 * service, in two asynchronous steps: chapter locales, then the groups of the first locale. They
 * are cached by path and handed to every lookup that arrived while the read was in flight. The
 * player view loops the found range and, on a timer, moves dot layers to the touch points the
 * current frame reports, all on the main thread.
 */
#include "input/GestureVideo.h"

#include "platform/Platform.h"
#include "ui/Views.h"

#include <algorithm>
#include <vector>

namespace irvo {

namespace gesture_video_detail {

    using Chapters = std::map<std::string, platform::TimeRange>;
    using Waiter = std::pair<std::string, std::function<void(std::optional<platform::TimeRange>)>>;

    // By movie path; main thread only.
    std::map<std::string, Chapters>& chapterCache()
    {
        static std::map<std::string, Chapters> cache;
        return cache;
    }
    // Lookups waiting for a movie being read.
    std::map<std::string, std::vector<Waiter>>& pending()
    {
        static std::map<std::string, std::vector<Waiter>> waiting;
        return waiting;
    }

    std::optional<platform::TimeRange> find(const Chapters& chapters, const std::string& chapter)
    {
        auto it = chapters.find(chapter);
        return it == chapters.end() ? std::nullopt : std::optional(it->second);
    }

    void finish(const std::string& url, Chapters chapters)
    {
        // Cached before the waiters run, so a waiter that looks up the same path again is answered
        // from the cache.
        chapterCache()[url] = chapters;
        // Moved out and erased first, so a callback that starts a new lookup never adds to the
        // list being walked.
        auto waiters = std::move(pending()[url]);
        pending().erase(url);
        for (auto& [chapter, done] : waiters)
            done(find(chapters, chapter));
    }

    // A gesture at rest, for a Mac without the movies: the surface of the
    // player, the fingers the chapter's gesture uses in the middle of it, and
    // a trail showing which way they move.
    ui::View stillFrame(GestureVideo video, const std::string& chapter)
    {
        const bool swipe = chapter.starts_with("SwipeBetweenPages");
        const bool natural = chapter.ends_with("-Natural");
        // One finger for the mouse and two for the trackpad.
        const int fingers = video == GestureVideo::trackpad ? 2 : 1;
        return ui::Canvas([swipe, natural, fingers](ui::GraphicsContext& g, ui::Size size) {
            const double w = LoopingPlayerView::width, h = LoopingPlayerView::height;
            // Fits the player's own size into the canvas and centres it: a canvas twice that size
            // in both directions draws at scale 2 with no offset.
            const double scale = std::min(size.width / w, size.height / h);
            g.translate((size.width - w * scale) / 2, (size.height - h * scale) / 2);
            g.scaleBy(scale, scale);
            const ui::Rect surface {8, 8, w - 16, h - 16};
            g.fill(ui::Path().addRoundedRect(surface, 18), ui::Paint(ui::Color(0.5, 0.5, 0.5, 0.16)));
            const ui::Point centre {surface.midX(), surface.midY()};
            // The fingers sit side by side across the way they move.
            const ui::Point across = swipe ? ui::Point {0, 1} : ui::Point {1, 0};
            // Natural scrolling flips the direction, so the trail lies on the other side of the
            // fingers.
            const ui::Point along = swipe ? ui::Point {natural ? -1.0 : 1.0, 0} : ui::Point {0, natural ? -1.0 : 1.0};
            const ui::Color accent = ui::Color::accent().opacity(0.85);
            for (int i = 0; i < fingers; ++i) {
                // Spreads the fingers 24 points apart about the centre: with two fingers the
                // offsets are -12 and 12, and with one it is 0.
                const double offset = (i - (fingers - 1) / 2.0) * 24;
                const ui::Point at {centre.x + across.x * offset, centre.y + across.y * offset};
                const double reach = swipe ? 70 : 34;
                // The trail runs back from the finger, against its motion: 70 points for a swipe,
                // 34 otherwise.
                const ui::Point tail {at.x - along.x * reach, at.y - along.y * reach};
                ui::Path trail;
                trail.moveTo(tail).lineTo(at);
                g.stroke(
                    trail, ui::Paint(accent.opacity(0.3)),
                    ui::StrokeStyle {.lineWidth = 10, .cap = ui::LineCap::round});
                g.fill(ui::Path().addEllipse({at.x - 9, at.y - 9, 18, 18}), ui::Paint(accent));
            }
        });
    }

} // namespace gesture_video_detail

std::string url(GestureVideo video, bool dark)
{
    const bool trackpad = video == GestureVideo::trackpad;
    // For example, the dark trackpad movie is Resources/Trackpad-dark.mov inside
    // TrackpadExtension.appex.
    return std::string("/System/Library/ExtensionKit/Extensions/") + (trackpad ? "TrackpadExtension" : "MouseExtension")
        + ".appex/Contents/Resources/" + (trackpad ? "Trackpad" : "Mouse") + (dark ? "-dark" : "") + ".mov";
}

void LoopingPlayerView::range(
    platform::Movies* source, const std::string& chapter, const std::string& url,
    std::function<void(std::optional<platform::TimeRange>)> done)
{
    using namespace gesture_video_detail;
    // A cached movie answers at once, on this call's stack, even when the chapter is missing; then
    // the answer is nullopt.
    if (auto it = chapterCache().find(url); it != chapterCache().end()) {
        done(find(it->second, chapter));
        return;
    }
    // Without a Movies service nothing is cached, so a later call that has one still reads the
    // movie.
    if (!source) {
        done(std::nullopt);
        return;
    }
    auto& waiters = pending()[url];
    waiters.emplace_back(chapter, std::move(done));
    // Only the first lookup for a path starts the read; later ones wait for its finish.
    if (waiters.size() > 1)
        return; // the movie is being read already
    source->loadChapterLocales(url, [source, url](base::Result<std::vector<std::string>> loaded) {
        std::vector<std::string> locales;
        if (loaded)
            locales = std::move(*loaded);
        // A failed or empty locale read caches an empty map, so every later lookup on that path
        // gets nullopt without reading again.
        if (locales.empty()) {
            finish(url, {});
            return;
        }
        source->loadChapterGroups(
            url, locales.front(), [url](base::Result<std::vector<platform::ChapterGroup>> groups) {
                Chapters chapters;
                // Each group is keyed by its first title. Groups without one are skipped, and a
                // repeated title keeps the later range.
                if (groups)
                    for (const auto& group : *groups)
                        if (!group.titles.empty() && group.titles.front())
                            chapters[*group.titles.front()] = group.range;
                finish(url, std::move(chapters));
            });
    });
}

void LoopingPlayerView::resetChapterCache()
{
    gesture_video_detail::chapterCache().clear();
    // Waiting lookups are dropped unanswered, while a read already in flight still caches its
    // result when it finishes.
    gesture_video_detail::pending().clear();
}

LoopingPlayerView::LoopingPlayerView(platform::Movies* movies, std::string url, std::string chapter)
    : ui::LayerView({width, height})
    , m_url(std::move(url))
    , m_chapter(std::move(chapter))
{
    if (movies)
        m_player = movies->makePlayer();
    // The surface layer comes first and the dot layers follow it, which showFrame relies on when
    // it indexes m_surface + 1 + i.
    m_surface = addLayer(ui::Color(0.5, 0.5, 0.5, 0.16), 18);
    for (int i = 0; i < maxTouches; ++i)
        addLayer(ui::Color::accent().opacity(0.85), 9);
    // Without a player the layers stay in place, but nothing loops or moves.
    if (!m_player)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // On a cached movie this callback runs inside the constructor; alive guards the case where it
    // comes after the view is gone.
    range(movies, m_chapter, m_url, [this, alive](std::optional<platform::TimeRange> found) {
        if (!alive.lock() || !found)
            return; // nothing plays; the view stays empty
        m_player->loop(m_url, *found);
        m_looping = true;
        // The surface gets its frame only once a range is found, and the dots are placed relative
        // to it.
        setFrame(m_surface, {8, 8, width - 16, height - 16});
        // Repeats every frameInterval seconds until stop invalidates it; the immediate call places
        // the dots without waiting a tick.
        m_frames = base::Timer::schedule(mainLoop(), base::seconds(frameInterval), true, [this] { showFrame(); });
        showFrame();
    });
}

LoopingPlayerView::~LoopingPlayerView() { stop(); }

void LoopingPlayerView::stop()
{
    if (m_player)
        m_player->pause();
    m_looping = false;
    m_frames.invalidate();
}

void LoopingPlayerView::showFrame()
{
    auto frame = m_player ? m_player->currentFrame() : std::nullopt;
    const ui::Rect surface = layer(m_surface).frame;
    for (int i = 0; i < maxTouches; ++i) {
        ui::Rect dot {};
        if (frame && size_t(i) < frame->touches.size()) {
            const auto [x, y] = frame->touches[size_t(i)];
            // Touches are fractions of the surface. At 0.5, 0.5, an 18-point dot is centred on the
            // surface's middle, with 9 subtracted to reach its top-left corner.
            dot = {surface.x + x * surface.width - 9, surface.y + y * surface.height - 9, 18, 18};
        }
        // Dot layers beyond the reported touches get an empty rect.
        setFrame(m_surface + 1 + size_t(i), dot);
    }
}

ui::View GesturePreview::body(ui::Context& cx) const
{
    using namespace ui;
    platform::Platform* platform = cx.envIf<platform::Platform>();
    platform::Movies* source = platform ? &platform->movies : nullptr;
    const bool dark = cx.colorScheme() == ColorScheme::dark;
    View content;
    // The light movie's presence decides between the player and the still, even when the dark one
    // will be played.
    if (!source || !source->fileExists(url(video, false))) {
        content = gesture_video_detail::stillFrame(video, chapter).id(std::string("placeholder"));
    } else {
        const std::string movie = url(video, dark);
        const std::string title = chapter;
        content = Representable<LoopingPlayerView>(
                      [source, movie, title] { return std::make_shared<LoopingPlayerView>(source, movie, title); })
                      .id(chapter + "-" + (dark ? "true" : "false"))
                      .transition(Transition::opacity());
    }
    // Keeps the player's proportions, no wider than its natural width, inside a row that takes the
    // full width.
    return HStack({content})
        .aspectRatio(LoopingPlayerView::width / LoopingPlayerView::height, ContentMode::fit)
        .frame({.maxWidth = LoopingPlayerView::width})
        .frame({.maxWidth = infinity})
        .animation(Animation::easeInOut(0.25), chapter)
        .accessibilityHidden(true);
}

} // namespace irvo
