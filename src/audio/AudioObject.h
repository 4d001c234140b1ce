#pragma once

#include "platform/AudioHardware.h"

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace irvo {

// The address of a property on the main element.
constexpr platform::PropertyAddress propertyAddress(uint32_t selector, uint32_t scope = platform::hal::scope::global)
{
    return {selector, scope, platform::hal::mainElement};
}

// Typed property readers on one Core Audio object. Nothing here reports a
// failure: a missing or unreadable property is an absent value, an empty array
// or 0 channels. Main thread.
class AudioObject {
public:
    AudioObject(platform::AudioHardware& hardware, platform::AudioObjectID id)
        : m_hardware(hardware)
        , m_id(id)
    {
    }

    platform::AudioObjectID id() const { return m_id; }

    bool hasProperty(const platform::PropertyAddress& address) const { return m_hardware.hasProperty(m_id, address); }
    // True only when the property exists and the query succeeds and says so.
    bool isSettable(const platform::PropertyAddress& address) const;

    // A string property; absent when the object lacks it, the read fails or
    // the reference is null.
    std::optional<std::string> readString(const platform::PropertyAddress& address) const;
    // The channels of all buffers of the 'slay' stream configuration in `scope`.
    int channelCount(uint32_t scope) const;

    // An array property; empty when the size query or the read fails.
    template <class T> std::vector<T> readArray(const platform::PropertyAddress& address) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        uint32_t size = 0;
        if (m_hardware.getPropertyDataSize(m_id, address, {}, size) != platform::hal::status::noError
            || size < sizeof(T))
            return {};
        std::vector<T> values(size / sizeof(T));
        uint32_t ioSize = uint32_t(values.size() * sizeof(T));
        if (m_hardware.getPropertyData(m_id, address, {}, ioSize, values.data()) != platform::hal::status::noError)
            return {};
        values.resize(std::min<size_t>(values.size(), ioSize / sizeof(T)));
        return values;
    }

    // A fixed-size property read into a buffer that starts as `initial`;
    // absent when the object lacks the property or the read fails.
    template <class T> std::optional<T> read(const platform::PropertyAddress& address, T initial) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!hasProperty(address))
            return std::nullopt;
        T value = initial;
        uint32_t size = sizeof(T);
        if (m_hardware.getPropertyData(m_id, address, {}, size, &value) != platform::hal::status::noError)
            return std::nullopt;
        return value;
    }

private:
    platform::AudioHardware& m_hardware;
    platform::AudioObjectID m_id;
};

} // namespace irvo
