#pragma once

#include "base/Observation.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace irvo::ui {

// Reads and writes a value owned elsewhere (a model property, a component's state,
// a setting). The getter runs at each read, so reads are tracked where it reads a
// Property.
template <class T> class Binding {
public:
    Binding() = default;
    template <class G>
    requires std::invocable<G> && std::convertible_to<std::invoke_result_t<G>, T>
    Binding(G get, std::function<void(T)> set)
        : m_get(std::move(get))
        , m_set(std::move(set))
    {
    }
    // A value read when the view was built, written back through `set`.
    Binding(T value, std::function<void(T)> set)
        : m_get([value = std::move(value)] { return value; })
        , m_set(std::move(set))
    {
    }
    static Binding constant(T value)
    {
        return Binding(std::move(value), [](T) {});
    }

    T get() const { return m_get ? m_get() : T {}; }
    T operator()() const { return get(); }
    void set(T value) const
    {
        if (m_set)
            m_set(std::move(value));
    }
    explicit operator bool() const { return m_get != nullptr; }

private:
    std::function<T()> m_get;
    std::function<void(T)> m_set;
};

namespace detail {
    // Property::set with the value compared in place: passing a std::string by
    // value into `set` from a std::function makes g++ 12 report a false "may be
    // used uninitialized".
    template <class T> void assign(base::Property<T>& property, T&& value)
    {
        if (property.peek() == value)
            return;
        property.modify([&value](T& current) { current = std::move(value); });
    }

    // The type-erased part of State<T>: the runtime finds a component's State
    // members when it takes the component in, and swaps each one's storage for the
    // storage kept with the component's identity.
    class StateBase {
    public:
        StateBase() { enlist(); }
        StateBase(const StateBase&) { enlist(); }
        StateBase& operator=(const StateBase&) { return *this; }
        virtual ~StateBase() = default;

        virtual std::shared_ptr<void> storage() const = 0;
        virtual void adopt(const std::shared_ptr<void>& storage) const = 0;
        virtual const std::type_info& valueType() const = 0;

    private:
        void enlist();
    };

    // Collects the StateBase objects constructed while it is active on this thread.
    class StateCollector {
    public:
        StateCollector();
        ~StateCollector();
        StateCollector(const StateCollector&) = delete;
        StateCollector& operator=(const StateCollector&) = delete;
        // Offsets of the states that lie within [object, object + size).
        std::vector<size_t> offsetsWithin(const void* object, size_t size) const;
        void add(const StateBase* s) { m_found.push_back(s); }

    private:
        std::vector<const StateBase*> m_found;
        StateCollector* m_previous;
    };
}

// A binding to a model property: reads are tracked, writes notify on change.
template <class T> Binding<T> bind(base::Property<T>& property)
{
    return Binding<T>(
        [&property] { return property.get(); }, [&property](T v) { detail::assign(property, std::move(v)); });
}

// A component's own value, kept for as long as the component's identity lives
// (its structural position plus any `id`). Declare it as a direct member:
// `ui::State<bool> expanded{false};`. Copies share the value; reads are tracked,
// so a write rebuilds the component that read it.
template <class T> class State final : public detail::StateBase {
public:
    State()
        : m_box(std::make_shared<base::Property<T>>())
    {
    }
    State(T initial)
        : m_box(std::make_shared<base::Property<T>>(std::move(initial)))
    {
    }
    State(const State& other)
        : detail::StateBase(other)
        , m_box(other.m_box)
    {
    }
    State& operator=(const State& other)
    {
        m_box = other.m_box;
        return *this;
    }

    const T& get() const { return m_box->get(); }
    T operator()() const { return m_box->get(); }
    void set(T value) const { detail::assign(*m_box, std::move(value)); }
    Binding<T> binding() const
    {
        auto box = m_box;
        return Binding<T>([box] { return box->get(); }, [box](T v) { detail::assign(*box, std::move(v)); });
    }
    base::Property<T>& property() const { return *m_box; }

    // State is not part of a component's value: components compare equal whatever
    // their state holds.
    friend bool operator==(const State&, const State&) { return true; }

    std::shared_ptr<void> storage() const override { return m_box; }
    void adopt(const std::shared_ptr<void>& storage) const override
    {
        m_box = std::static_pointer_cast<base::Property<T>>(storage);
    }
    const std::type_info& valueType() const override { return typeid(T); }

private:
    mutable std::shared_ptr<base::Property<T>> m_box;
};

} // namespace irvo::ui
