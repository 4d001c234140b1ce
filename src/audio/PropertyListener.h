#pragma once

#include "platform/AudioHardware.h"

#include <functional>

namespace irvo {

// One Core Audio property-listener registration, delivered on the main loop.
// The registration lives exactly as long as this object: destroying it removes
// the listener, and no call reaches the handler afterwards. Owners keep their
// listeners in containers and drop a registration by dropping the listener.
// A failing registration goes unnoticed (the handler is simply never called).
class PropertyListener {
public:
    PropertyListener(
        platform::AudioHardware& hardware, platform::AudioObjectID object, platform::PropertyAddress address,
        std::function<void()> handler);
    ~PropertyListener();
    PropertyListener(PropertyListener&& other) noexcept;
    PropertyListener& operator=(PropertyListener&& other) noexcept;
    PropertyListener(const PropertyListener&) = delete;
    PropertyListener& operator=(const PropertyListener&) = delete;

    platform::AudioObjectID object() const { return m_object; }
    const platform::PropertyAddress& address() const { return m_address; }

private:
    void remove();

    platform::AudioHardware* m_hardware;
    platform::AudioObjectID m_object;
    platform::PropertyAddress m_address;
    // Core Audio matches the block by identity: the same one is removed.
    platform::PropertyListenerBlockRef m_block;
};

} // namespace irvo
