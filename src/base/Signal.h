#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace irvo::base {

// An RAII subscription token: disconnects when destroyed or reset. Safe to
// destroy after the thing it subscribed to is gone.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> disconnect)
        : m_disconnect(std::move(disconnect))
    {
    }
    Subscription(Subscription&& o) noexcept
        : m_disconnect(std::exchange(o.m_disconnect, nullptr))
    {
    }
    Subscription& operator=(Subscription&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_disconnect = std::exchange(o.m_disconnect, nullptr);
        }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset()
    {
        if (auto fn = std::exchange(m_disconnect, nullptr))
            fn();
    }
    explicit operator bool() const { return m_disconnect != nullptr; }

private:
    std::function<void()> m_disconnect;
};

// A one-off event with typed arguments. Main-loop only. Subscribing or
// unsubscribing during an emission is safe: a slot removed during the emission
// is not called afterwards, a slot added during it is called from the next one.
template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal()
        : m_state(std::make_shared<State>())
    {
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription connect(Slot slot)
    {
        auto entry = std::make_shared<Entry>(Entry {std::move(slot), true});
        m_state->entries.push_back(entry);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry)
                return;
            entry->connected = false;
            if (auto state = weakState.lock())
                std::erase(state->entries, entry);
        });
    }

    void emit(Args... args) const
    {
        if (m_state->entries.empty())
            return;
        auto snapshot = m_state->entries;
        for (auto& entry : snapshot) {
            if (entry->connected)
                entry->slot(args...);
        }
    }
    void operator()(Args... args) const { emit(args...); }

    size_t connectionCount() const { return m_state->entries.size(); }

private:
    struct Entry {
        Slot slot;
        bool connected;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> m_state;
};

} // namespace irvo::base
