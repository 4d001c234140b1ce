/*
 * Keeps one Signal per notification name, created when that name gets its first observer. Posting
 * emits that name's signal with a Notification holding the name and the payload.
 */
#include "base/NotificationCenter.h"

namespace irvo::base {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

Subscription NotificationCenter::addObserver(const std::string& name, std::function<void(const Notification&)> fn)
{
    auto& signal = m_signals[name];
    if (!signal)
        signal = std::make_unique<Signal<const Notification&>>();
    return signal->connect(std::move(fn));
}

void NotificationCenter::post(const std::string& name, std::any object)
{
    auto it = m_signals.find(name);
    // Posting a name that nobody has observed returns before building any Notification.
    if (it == m_signals.end())
        return;
    Notification note {name, std::move(object)};
    it->second->emit(note);
}

} // namespace irvo::base
