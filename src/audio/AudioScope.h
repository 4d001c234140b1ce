#pragma once

#include "platform/AudioHardware.h"

#include <cstdint>

namespace irvo {

// A direction of a device.
enum class AudioScope {
    output,
    input,
};

// The Core Audio scope of a direction: 'outp' or 'inpt'.
constexpr uint32_t coreAudioScope(AudioScope scope)
{
    return scope == AudioScope::output ? platform::hal::scope::output : platform::hal::scope::input;
}

} // namespace irvo
