#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioScope.h"
#include "ui/View.h"

#include <functional>

namespace irvo {

// A selectable device in the Output and Input pages' lists: a checkmark when
// selected (its place kept when not), the device's symbol, its name and its
// transport. The whole row is clickable and calls `action`. It sits with the
// device pages because it shows the Core Audio layer's devices, which the
// app shell below it cannot see.
struct DeviceRow : ui::Component {
    DeviceRow(AudioDevice device, AudioScope scope, bool isSelected, std::function<void()> action)
        : device(std::move(device))
        , scope(scope)
        , isSelected(isSelected)
        , action(std::move(action))
    {
    }
    AudioDevice device;
    AudioScope scope;
    bool isSelected;
    std::function<void()> action;

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
