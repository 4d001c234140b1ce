#pragma once

#include "base/Observation.h"

#include <functional>

namespace irvo {

// An observed member whose every assignment, even of an equal value, notifies
// observers and then runs its owner's hook (which saves). Assignment is the
// only way in, so no caller can change the value without the hook running.
// `accepts` may turn values away (they change nothing and run nothing).
template <class T> class SavingProperty : private base::Property<T> {
public:
    SavingProperty(T initial, std::function<void()> onAssign, std::function<bool(const T&)> accepts = {})
        : base::Property<T>(std::move(initial))
        , m_onAssign(std::move(onAssign))
        , m_accepts(std::move(accepts))
    {
    }

    using base::Property<T>::get;
    using base::Property<T>::peek;
    using base::Property<T>::observe;
    using base::Property<T>::didChange;
    const T& operator()() const { return get(); }

    // Returns false when the value was turned away.
    bool set(T value)
    {
        if (m_accepts && !m_accepts(value))
            return false;
        this->assign(std::move(value));
        if (m_onAssign)
            m_onAssign();
        return true;
    }
    SavingProperty& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

private:
    std::function<void()> m_onAssign;
    std::function<bool(const T&)> m_accepts;
};

} // namespace irvo
