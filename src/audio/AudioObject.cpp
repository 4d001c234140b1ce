/*
 * Reads properties of one Core Audio object through the hardware interface and turns every failure
 * into an absent value, false or zero instead of an error. Strings are read as a reference and
 * copied out. The channel count queries the size of a stream configuration first, then sums its
 * buffers.
 */
#include "audio/AudioObject.h"

#include <algorithm>
#include <memory>

namespace irvo {

using platform::hal::status::noError;

bool AudioObject::isSettable(const platform::PropertyAddress& address) const
{
    if (!hasProperty(address))
        return false;
    // Starts false so a failed query cannot leave it true.
    bool settable = false;
    return m_hardware.isPropertySettable(m_id, address, settable) == noError && settable;
}

std::optional<std::string> AudioObject::readString(const platform::PropertyAddress& address) const
{
    if (!hasProperty(address))
        return std::nullopt;
    platform::StringRef ref = nullptr;
    uint32_t size = sizeof ref;
    auto status = m_hardware.getPropertyData(m_id, address, {}, size, &ref);
    // Adopted before the status check, so the returned reference is owned whichever way the read
    // went.
    auto owned = platform::adoptString(ref);
    if (status != noError || !owned)
        return std::nullopt;
    return *owned;
}

int AudioObject::channelCount(uint32_t scope) const
{
    auto address = propertyAddress(platform::hal::selector::streamConfiguration, scope);
    uint32_t size = 0;
    if (m_hardware.getPropertyDataSize(m_id, address, {}, size) != noError || size == 0)
        return 0;
    // Eight-byte units keep the buffer records aligned.
    auto storage = std::make_unique<uint64_t[]>((size + 7) / 8);
    uint32_t ioSize = size;
    // Fewer than four bytes cannot even hold the buffer count.
    if (m_hardware.getPropertyData(m_id, address, {}, ioSize, storage.get()) != noError || ioSize < sizeof(uint32_t))
        return 0;
    const auto* list = reinterpret_cast<const platform::AudioBufferList*>(storage.get());
    // Never trust the count beyond the bytes that came back.
    size_t fits = ioSize >= platform::AudioBufferList::bufferOffset
        ? (ioSize - platform::AudioBufferList::bufferOffset) / sizeof(platform::AudioBuffer)
        : 0;
    // For example, a reported count of 4 with bytes for only 2 buffers sums just those 2.
    size_t buffers = std::min<size_t>(list->numberBuffers, fits);
    int total = 0;
    for (size_t i = 0; i < buffers; ++i)
        total += int(list->buffers()[i].numberChannels);
    return total;
}

} // namespace irvo
