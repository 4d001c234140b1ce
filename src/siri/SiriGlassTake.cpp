/*
 * Runs a scripted take's clock and voice loudness, chooses the drop state from cues, installs a
 * take or a probe into the view environment, and places the island in a window.
 */
#include "siri/SiriGlassTake.h"

#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace irvo {

SiriGlassTake::SiriGlassTake(
    double pace, double hold, std::optional<double> freeze, std::shared_ptr<const VoiceTrack> voice)
    : m_pace(std::max(pace, 0.01))
    , m_hold(std::max(hold, 0.0))
    , m_freeze(freeze)
    , m_voice(std::move(voice))
{
}

std::shared_ptr<SiriGlassTake> SiriGlassTake::withVoiceFile(
    platform::AudioFiles& files, double pace, double hold, std::optional<double> freeze,
    const std::optional<std::filesystem::path>& voice)
{
    std::shared_ptr<const VoiceTrack> track;
    // A missing path and a failed load both leave the take without a track.
    if (voice)
        if (auto loaded = VoiceTrack::load(files, *voice))
            track = std::move(*loaded);
    return std::make_shared<SiriGlassTake>(pace, hold, freeze, std::move(track));
}

double SiriGlassTake::clock(base::Date date)
{
    // A frozen take ignores `date` and never sets an epoch.
    if (m_freeze)
        return *m_freeze;
    // The first reading fixes the epoch `hold` seconds ahead; readings before the epoch clamp to
    // 0.
    if (!m_epoch)
        m_epoch = date + std::chrono::duration_cast<base::Date::duration>(base::seconds(m_hold));
    const double t = std::max(0.0, std::chrono::duration<double>(date - *m_epoch).count()) / m_pace;
    // Slowed takes step in 1/60 s: at pace 2, 1.01 s after the epoch, t = 0.505 and floor(30.3)/60
    // = 0.5.
    return m_pace > 1 ? std::floor(t * 60) / 60 : t;
}

float SiriGlassTake::loudness(double t) const { return m_voice ? m_voice->drive(t).levels.loudness : 0.0f; }

SiriGlassState SiriGlassCues::state(double t) const
{
    // Priority, not time order, decides: a passed idle cue beats think, and think beats listen.
    // Before any cue the state is idle.
    if (idle && t >= *idle)
        return SiriGlassState::idle;
    if (think && t >= *think)
        return SiriGlassState::thinking;
    if (listen && t >= *listen)
        return SiriGlassState::listening;
    return SiriGlassState::idle;
}

ui::View siriGlassTake(ui::View view, std::shared_ptr<SiriGlassTake> take, SiriGlassCues cues)
{
    std::optional<TakeContext> context;
    // A null take installs nullopt, so the views below use live audio.
    if (take)
        context = TakeContext {std::move(take), cues};
    return std::move(view).environment(keys::siriGlassTake, std::move(context));
}

ui::View siriGlassProbe(ui::View view, std::shared_ptr<SiriGlassProbe> probe)
{
    return std::move(view).environment(keys::siriGlassProbe, std::move(probe));
}

platform::Rect SiriGlassIsland::frame(platform::Size windowSize, double safeAreaTop, bool isPhone)
{
    const double x = (windowSize.width - width) * 0.5;
    double y = -43.33; // above the window's top edge
    // At safe-area top 59, y is 11.33. At 51, (51 − 59) × 0.78 + 11.33 ≈ 5.09, which clamps to 9.
    if (isPhone && windowSize.width <= windowSize.height && safeAreaTop >= 51)
        y = std::clamp((safeAreaTop - 59) * 0.78 + 11.33, 9.0, 20.0);
    return {x, y, width, height};
}

} // namespace irvo
