/*
 * Reads and sets the playback position of one player without blocking the main thread.
 * refreshProgress takes one of two paths: a browser's page slider is read on the progress queue
 * and posted back to the main loop, where it replaces the track's duration and the position; an
 * app answers the state script, whose tab-separated text applyProgress turns into seconds and
 * hands to update. seek sets the position at once, then on the script queue tries the app's
 * accessible slider and otherwise posts a set-position script to the main loop. Both queues are
 * made on first use.
 */
#include "app/SupportLog.h"
#include "base/SerialQueue.h"
#include "media/MediaPlayer.h"
#include "media/MediaSlider.h"
#include "platform/AppleEvents.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Workspace.h"

#include <charconv>
#include <cmath>

namespace irvo {

namespace media_progress_detail {

    // A whole answer as a number, as the script writes lengths and positions.
    std::optional<double> numberOf(const std::string& text)
    {
        // Accepts only a whole, finite number: "215400" gives 215400, while "", "12s" or "inf"
        // give none.
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // Splits at every tab and keeps empty fields: text without a tab gives one field, and "a\t\tb"
    // gives three with an empty middle.
    std::vector<std::string> fields(const std::string& text)
    {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
            out.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        out.push_back(text.substr(start));
        return out;
    }

    // "%.2f" whatever the user's locale: the script reads a full stop.
    std::string twoDecimals(double value)
    {
        // If the value does not fit the buffer, the script is sent 0.00 instead.
        char buffer[64];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        return error == std::errc() ? std::string(buffer, end) : std::string("0.00");
    }

    // True only when the whole code is an integer such as "-1728"; any other code is logged as
    // "?".
    bool isErrorNumber(const std::string& code)
    {
        int number = 0;
        auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
        return error == std::errc() && end == code.data() + code.size();
    }

} // namespace media_progress_detail

// Serial, so seeks run in the order they were asked for.
base::SerialQueue& MediaPlayer::scriptQueue()
{
    if (!m_scriptQueue)
        m_scriptQueue = std::make_unique<base::SerialQueue>("app.irvo.media");
    return *m_scriptQueue;
}

// Kept apart from the seek queue, so a slow read and a seek do not wait on each other.
base::SerialQueue& MediaPlayer::progressQueue()
{
    if (!m_progressQueue)
        m_progressQueue
            = std::make_unique<base::SerialQueue>("app.irvo.media.progress", base::QualityOfService::utility);
    return *m_progressQueue;
}

// The answer is either "stopped" alone or six tab-separated fields: state, name, artist, id,
// length in ms, position in ms. Spotify gives its id and length in ms directly; other players give
// a persistent ID and a length in seconds, so 215.4 s is sent as 215400.
std::string MediaPlayer::stateScript(const Source& source)
{
    const bool spotify = source.bundleID == "com.spotify.client";
    return "tell application \"" + source.scriptName + "\"\n"
        + "    if player state is stopped then return \"stopped\"\n" + "    set t to current track\n"
        + "    return (player state as string) & tab & (name of t) & tab & (artist of t) & tab & "
        + (spotify ? "(id of t)" : "(persistent ID of t)") + " & tab & "
        + (spotify ? "(duration of t)" : "(round ((duration of t) * 1000))")
        + " & tab & (round (player position * 1000))\n" + "end tell";
}

void MediaPlayer::refreshProgress()
{
    auto app = runningApp();
    if (!app)
        return;
    // The answer arrives later, so the player is held weakly and a player destroyed in the
    // meantime drops it.
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    platform::Platform* platform = &m_platform;
    if (m_source.isBrowser) {
        progressQueue().async([weak, platform, pid = app->processIdentifier] {
            auto video = MediaSlider::browserVideo(platform->accessibility, pid);
            if (!video)
                return;
            // The slider's value becomes the position and its maximum the duration: (42, 300)
            // gives a 300 s track at 42 s.
            platform->mainLoop.post([weak, video = *video] {
                auto self = weak.lock();
                // Without a track taken from a window title there is nothing to extend, so the
                // read is dropped.
                if (!self || !self->track.peek())
                    return;
                Track longer = *self->track.peek();
                longer.duration = video.second;
                self->track.set(longer);
                self->position.set(video.first);
                self->positionDate.set(self->m_platform.clock.now());
            });
        });
        return;
    }
    // Never the automation prompt: a read the user did not ask for must not
    // raise one.
    if (m_platform.privacy.determinePermissionToAutomate(m_source.bundleID, false) != 0)
        return;
    m_platform.appleEvents.runScript(stateScript(m_source), [weak](base::Result<std::string> answer) {
        auto self = weak.lock();
        if (self && answer)
            self->applyProgress(*answer);
    });
}

void MediaPlayer::applyProgress(const std::string& answer)
{
    using namespace media_progress_detail;
    const auto f = fields(answer);
    // A stopped player answers a single field and changes nothing.
    if (answer.empty() || f.size() != 6) // a stopped player answers one field
        return;
    std::string id;
    // A title equal to the current track's keeps that id; otherwise a Spotify URI is used as it
    // is, and any other id is prefixed with the bundle identifier and a colon.
    if (const auto& current = track.peek(); current && current->title == f[1])
        id = current->id;
    else
        id = f[3].starts_with("spotify:") ? f[3] : m_source.bundleID + ":" + f[3];
    // A field that is not a number counts as 0; "215400" becomes 215.4 s.
    const double length = numberOf(f[4]).value_or(0) / 1000;
    const double at = numberOf(f[5]).value_or(0) / 1000;
    update({id, f[1], f[2], length}, f[0] == "playing", at);
}

void MediaPlayer::seek(double fraction)
{
    using namespace media_progress_detail;
    const auto& current = track.peek();
    // Written as !(d > 0) so that a NaN duration is rejected as well.
    if (!current || !(current->duration > 0))
        return;
    auto app = runningApp();
    if (!app)
        return;
    // Clamps to 0…1: 1.5 gives 1, -0.2 gives 0, and NaN gives 0 because every comparison with it
    // is false.
    fraction = fraction > 0 ? std::min(fraction, 1.0) : 0; // also for a value that is no number
    const double duration = current->duration;
    const double at = fraction * duration;
    position.set(at);
    positionDate.set(m_platform.clock.now());
    platform::Platform* platform = &m_platform;
    // The job copies the source and numbers and holds no player, so it still runs if the player
    // goes away.
    scriptQueue().async([platform, source = m_source, pid = app->processIdentifier, fraction, duration, at] {
        if (source.accessibleSlider && MediaSlider::seek(*platform, pid, fraction, duration))
            return;
        const std::string script
            = "tell application \"" + source.scriptName + "\" to set player position to " + twoDecimals(at);
        // The fallback script is run from the main loop; a failure is logged with its code.
        platform->mainLoop.post([platform, script] {
            platform->appleEvents.runScript(script, [](base::Result<std::string> result) {
                if (!result)
                    SupportLog::log(
                        logCategory,
                        "Konuma atlanamadı: " + (isErrorNumber(result.error().code) ? result.error().code : "?"));
            });
        });
    });
}

} // namespace irvo
