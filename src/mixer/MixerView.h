#pragma once

#include "audio/AudioApp.h"
#include "base/Observation.h"
#include "mixer/AppAudioSettings.h"
#include "ui/View.h"

#include <functional>
#include <memory>

namespace irvo {

// The Mixer settings page: the default output's volume, the mixer's last tap
// error with the way to the privacy settings, and one row per listed app with
// mute, volume (boost included), percentage, status and output. It keeps no
// model: it reads the Mixer and the DeviceStore from the environment and calls
// them. While it is on screen the mixer polls its app list fast.
struct MixerView : ui::Component {
    // Bumped when "maxBoost" changes, so the rows take the new ceiling.
    ui::State<int> boostRevision {0};
    ui::State<std::shared_ptr<base::Subscription>> boostWatch {nullptr};

    ui::View body(ui::Context& cx) const override;

    static constexpr const char* privacyURL
        = "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture";
};

// The default output's row: hardware or software volume and mute.
struct MasterVolumeRow : ui::Component {
    bool operator==(const MasterVolumeRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// One app: icon, name, status, mute, volume slider up to `ceiling`, percentage
// and output menu; its context menu resets it. The page hands each row its
// own settings, so that a change to one app's rebuilds that app's row only.
struct AppVolumeRow : ui::Component {
    AppVolumeRow(AudioApp app, float ceiling, AppAudioSettings settings)
        : app(std::move(app))
        , ceiling(ceiling)
        , settings(std::move(settings))
    {
    }
    AudioApp app;
    float ceiling; // the slider's top: "maxBoost" above 1, else 1
    AppAudioSettings settings;

    bool operator==(const AppVolumeRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The app's output device: the system default or one of the outputs.
struct AppOutputMenu : ui::Component {
    explicit AppOutputMenu(AudioApp app)
        : app(std::move(app))
    {
    }
    AudioApp app;

    bool operator==(const AppOutputMenu&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The speaker button that mutes or unmutes.
struct MuteButton : ui::Component {
    MuteButton(bool isMuted, std::function<void()> action)
        : isMuted(isMuted)
        , action(std::move(action))
    {
    }
    bool isMuted;
    std::function<void()> action;

    ui::View body(ui::Context& cx) const override;
};

namespace mixerPage {
    // What an app slider sends: values within 0.03 of 100 % land on it exactly.
    float snappedVolume(float value);
    // The colour of an app's level: red above 150 %, orange above 100 %, none
    // (the default accent, the secondary text colour) otherwise.
    std::optional<ui::Color> boostColor(float volume);
}

} // namespace irvo
