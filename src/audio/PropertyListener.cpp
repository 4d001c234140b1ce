/*
 * Wraps the handler in a shared block registered on the main run loop, and removes that same block
 * in `remove`. Moving hands the block over and leaves the source empty, so exactly one object
 * removes a registration.
 */
#include "audio/PropertyListener.h"

#include "base/RunLoop.h"

#include <utility>

namespace irvo {

PropertyListener::PropertyListener(
    platform::AudioHardware& hardware, platform::AudioObjectID object, platform::PropertyAddress address,
    std::function<void()> handler)
    : m_hardware(&hardware)
    , m_object(object)
    , m_address(address)
    , m_block(std::make_shared<const platform::PropertyListenerBlock>(
          [handler = std::move(handler)](uint32_t, const platform::PropertyAddress*) {
              // An empty handler is accepted; the block then does nothing.
              if (handler)
                  handler();
          }))
{
    m_hardware->addPropertyListener(m_object, m_address, base::RunLoop::main(), m_block);
}

PropertyListener::~PropertyListener() { remove(); }

PropertyListener::PropertyListener(PropertyListener&& other) noexcept
    : m_hardware(other.m_hardware)
    , m_object(other.m_object)
    , m_address(other.m_address)
    , m_block(std::exchange(other.m_block, nullptr))
{
}

PropertyListener& PropertyListener::operator=(PropertyListener&& other) noexcept
{
    if (this != &other) {
        // Its own registration is removed before it takes over the other's.
        remove();
        m_hardware = other.m_hardware;
        m_object = other.m_object;
        m_address = other.m_address;
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

void PropertyListener::remove()
{
    // Clearing the block first means a second call does nothing.
    if (auto block = std::exchange(m_block, nullptr))
        m_hardware->removePropertyListener(m_object, m_address, base::RunLoop::main(), block);
}

} // namespace irvo
