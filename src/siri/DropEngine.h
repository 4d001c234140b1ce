#pragma once

#include "base/Task.h"
#include "platform/Geometry.h"
#include "siri/DropFrame.h"
#include "siri/FileVoice.h"
#include "siri/SiriGlassAudio.h"
#include "siri/SiriGlassLevels.h"
#include "siri/VoiceDrive.h"

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class MicListener;
struct TakeContext;

// A value that blends to each new target over 0.35 s, continuing from where
// a running blend stands.
struct Ramp {
    static constexpr double duration = 0.35;
    double from = 0;
    double to = 0;
    double at = 0;

    double value(double t) const;
    void set(double value, double t);
    bool operator==(const Ramp&) const = default;
};

// The animation state machine behind one glass drop: its state, when it was
// summoned and dismissed, the thinking blend, the audio it listens to and the
// smoothed voice that makes it breathe. Times are seconds on the drop's own
// clock; live audio streams are read at the host clock. It draws nothing:
// `render` condenses it into a `DropFrame`. Main thread only.
class DropEngine : public std::enable_shared_from_this<DropEngine> {
public:
    // The geometry the view hands to `render`.
    struct Notch {
        platform::Rect rect; // in view points
        double scale = 1; // points per drop unit
        double anchor = 0; // y of the line the drop hangs from
        bool operator==(const Notch&) const = default;
    };
    struct Orb {
        platform::Point center;
        double scale = 1;
        bool operator==(const Orb&) const = default;
    };
    using Layout = std::variant<Notch, Orb>;
    using Change = std::pair<SiriGlassState, SiriGlassState>; // (from, to)

    static constexpr double exitDuration = 0.36;

    DropEngine(platform::Platform& platform, FileVoice::Tracks& tracks);
    ~DropEngine();
    DropEngine(const DropEngine&) = delete;
    DropEngine& operator=(const DropEngine&) = delete;

    void apply(SiriGlassState state, double clock, const SiriGlassAudio& audio);
    std::optional<Change> advance(double clock, double dt, bool autoListen);
    void follow(const TakeContext& take, double clock);
    void startAudio(const SiriGlassAudio& audio, double clock);
    void stopAudio();
    void stop();

    DropFrame render(double clock, const Layout& layout, double backdrop) const;

    static double leave(double t) { return dropcurve::leave(t); }

    SiriGlassState mode = SiriGlassState::idle;
    std::optional<double> summonedAt;
    std::optional<double> dismissedAt;
    double listeningSince = 0;
    Ramp think;
    double swirl = 0;
    std::optional<base::Date> epoch;
    std::optional<double> lastClock;
    VoiceDrive drive;
    SpeechEnd speech;
    std::optional<Change> awaiting;
    std::optional<SiriGlassAudio> listeningTo;
    bool glassOnly = false;
    double stretch = 0;

    MicListener* mic() const { return m_mic.get(); }
    FileVoice* file() const { return m_file.get(); }
    double trackStart() const { return m_trackStart; }
    // The levels of the audio listened to at `clock`.
    SiriGlassLevels levels(double clock) const;

private:
    void summon(double clock);
    static base::Task<void> startMicrophone(std::weak_ptr<DropEngine> weak, std::shared_ptr<MicListener> mic);

    platform::Platform& m_platform;
    FileVoice::Tracks& m_tracks;
    std::shared_ptr<MicListener> m_mic; // kept for reuse once made
    std::unique_ptr<FileVoice> m_file;
    double m_trackStart = 0;
    base::TaskHandle m_micStart;
};

} // namespace irvo
