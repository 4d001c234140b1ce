#pragma once

#include "base/Clock.h"
#include "platform/Geometry.h"
#include "siri/SiriGlassLevels.h"
#include "siri/VoiceTrack.h"
#include "ui/Environment.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace irvo::ui {
class View;
}

namespace irvo {

// A scripted take of the drop: a take clock that starts `hold` seconds after
// its first reading and runs 1/`pace` as fast as real time (in steps of
// 1/60 s when slowed down), or stands at `freeze`; and an optional
// pre-analysed voice. Main thread.
class SiriGlassTake {
public:
    SiriGlassTake(
        double pace, double hold, std::optional<double> freeze = std::nullopt,
        std::shared_ptr<const VoiceTrack> voice = nullptr);
    // With the voice read from a file at once; a file that cannot be read
    // leaves the take without a voice, silently.
    static std::shared_ptr<SiriGlassTake> withVoiceFile(
        platform::AudioFiles& files, double pace, double hold, std::optional<double> freeze,
        const std::optional<std::filesystem::path>& voice);

    double pace() const { return m_pace; }
    double hold() const { return m_hold; }
    std::optional<double> freeze() const { return m_freeze; }
    const std::shared_ptr<const VoiceTrack>& voice() const { return m_voice; }
    bool showsOnlyGlass = false;

    // The take clock in take seconds at `date`; the first call starts the take.
    double clock(base::Date date);
    // The voice's loudness at take time `t`; 0 without a voice.
    float loudness(double t) const;

private:
    double m_pace;
    double m_hold;
    std::optional<double> m_freeze;
    std::shared_ptr<const VoiceTrack> m_voice;
    std::optional<base::Date> m_epoch;
};

// When a take's drop listens, thinks and goes idle, in take seconds.
struct SiriGlassCues {
    std::optional<double> listen;
    std::optional<double> think;
    std::optional<double> idle;

    SiriGlassState state(double t) const;
    bool operator==(const SiriGlassCues&) const = default;
};

// The environment value that plays the drop as a take.
struct TakeContext {
    std::shared_ptr<SiriGlassTake> take;
    SiriGlassCues cues;

    bool operator==(const TakeContext& o) const { return take == o.take && cues == o.cues; }
};

// Where the drop writes its live values, every frame, for whoever installed it.
struct SiriGlassProbe {
    float loudness = 0;
    float presence = 0;
    SiriGlassState state = SiriGlassState::idle;
    double clock = 0;
};

namespace keys {
    inline const ui::EnvironmentKey<std::optional<TakeContext>> siriGlassTake {};
    inline const ui::EnvironmentKey<std::shared_ptr<SiriGlassProbe>> siriGlassProbe {};
}

// Plays the drops below as `take` with `cues`; no take: live audio.
ui::View siriGlassTake(ui::View view, std::shared_ptr<SiriGlassTake> take, SiriGlassCues cues = {});
ui::View siriGlassProbe(ui::View view, std::shared_ptr<SiriGlassProbe> probe);

// A phone-sized island placed in a window: at the top of a portrait phone
// window with a tall enough safe area, else above the window's top edge.
struct SiriGlassIsland {
    static constexpr double width = 126.67;
    static constexpr double height = 37.33;
    static platform::Rect frame(platform::Size windowSize, double safeAreaTop, bool isPhone);
};

} // namespace irvo
