#pragma once

#include "base/Signal.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace irvo::base {

struct Notification {
    std::string name;
    std::any object; // receivers check the type: std::any_cast<const T>(&object)

    template <class T> const T* objectAs() const { return std::any_cast<T>(&object); }
};

// In-app notifications by name. Delivery is synchronous on the posting
// (main) thread, in registration order, before `post` returns.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    [[nodiscard]] Subscription addObserver(const std::string& name, std::function<void(const Notification&)> fn);
    void post(const std::string& name, std::any object = {});

private:
    std::map<std::string, std::unique_ptr<Signal<const Notification&>>> m_signals;
};

} // namespace irvo::base
