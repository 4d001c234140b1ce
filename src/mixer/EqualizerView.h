#pragma once

#include "audio/AudioDevice.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace irvo::ui {
class Alert;
}

namespace irvo {

// The Equalizer settings page: the switch, the preset menu with save, reset
// and delete, the band panel, and one profile picker per output device. Every
// control acts on the Equalizer from the environment; the page keeps only the
// save dialog's state.
struct EqualizerView : ui::Component {
    ui::State<std::string> savingName {std::string()};
    ui::State<bool> isSaving {false};
    // The save dialog while it is up (and after, until the next one).
    ui::State<std::shared_ptr<ui::Alert>> dialog {nullptr};

    ui::View body(ui::Context& cx) const override;

    // A preset name as typed, without the spaces and tabs around it (line
    // breaks stay).
    static std::string trimmedName(const std::string& typed);
};

// The preset drop-down: the built-in presets, then the user's under "Benim
// Ayarlarım"; choosing one applies it and switches the equaliser on.
struct PresetMenu : ui::Component {
    bool operator==(const PresetMenu&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// One output device's profile: the global setting, off, or a fixed preset.
struct DeviceProfileRow : ui::Component {
    explicit DeviceProfileRow(AudioDevice device)
        : device(std::move(device))
    {
    }
    AudioDevice device;

    bool operator==(const DeviceProfileRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
