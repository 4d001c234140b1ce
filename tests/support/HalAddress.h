#pragma once

#include "platform/AudioHardware.h"

namespace irvo::test {

// A property address on the main element, as most audio tests ask for one.
constexpr platform::PropertyAddress address(uint32_t selector, uint32_t scope = platform::hal::scope::global)
{
    return {selector, scope, 0};
}

} // namespace irvo::test
