#pragma once

#include "base/Signal.h"
#include "base/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo::platform {

// The notifications processes send each other, by name, some with an
// information dictionary. Observers are called on the main loop.
class DistributedNotifications {
public:
    // The system's "selected keyboard input source changed".
    static constexpr const char* selectedKeyboardInputSourceChanged
        = "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";

    virtual ~DistributedNotifications() = default;
    [[nodiscard]] virtual base::Subscription observe(const std::string& name, std::function<void()> callback) = 0;
    // Delivered at once to every observer, in every process.
    virtual void post(const std::string& name) = 0;

    // A notification's information dictionary: texts and numbers, from any
    // sender, so nothing in it can be trusted. Empty when it carries none.
    using UserInfo = base::Dictionary;
    [[nodiscard]] virtual base::Subscription
    observeWithInfo(const std::string& name, std::function<void(const UserInfo&)> callback)
        = 0;
    virtual void post(const std::string& name, const UserInfo& userInfo) = 0;

    // With the notification's object: its text when it is a string, none
    // otherwise (or without one).
    using ObjectCallback = std::function<void(const std::optional<std::string>& object)>;
    [[nodiscard]] virtual base::Subscription observeWithObject(const std::string& name, ObjectCallback callback) = 0;
    virtual void post(const std::string& name, std::optional<std::string> object) = 0;
};

} // namespace irvo::platform
