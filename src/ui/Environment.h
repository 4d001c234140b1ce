#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace irvo::ui {

// A key for an environment value, declared once as a global:
// `inline const ui::EnvironmentKey<bool> searchReveal { false };`
// Values are set on a subtree with `.environment(key, value)` and read with `cx.env(key)`.
template <class T> struct EnvironmentKey {
    T defaultValue {};
};

namespace detail {
    struct EnvValueBase {
        virtual ~EnvValueBase() = default;
        virtual bool equals(const EnvValueBase& other) const = 0;
    };
    template <class T> struct EnvValue final : EnvValueBase {
        explicit EnvValue(T v)
            : value(std::move(v))
        {
        }
        T value;
        bool equals(const EnvValueBase& other) const override
        {
            if constexpr (std::equality_comparable<T>) {
                auto* o = dynamic_cast<const EnvValue*>(&other);
                return o && o->value == value;
            } else {
                return &other == this;
            }
        }
    };

    struct EnvLink;
    // The entries an environment sees (the nearest link per key), sorted for
    // look-up: built once per environment on its first look-up.
    struct EnvIndex {
        std::vector<const EnvLink*> values; // by key address
        std::vector<const EnvLink*> objects; // by object type
    };

    // One link of an environment: a key (a value key's address, or an object
    // type) with its value, over the environment it extends.
    struct EnvLink {
        EnvLink() = default;
        EnvLink(const EnvLink&) = delete;
        EnvLink& operator=(const EnvLink&) = delete;
        ~EnvLink() { delete index.load(std::memory_order_acquire); }

        std::shared_ptr<const EnvLink> next;
        const void* key = nullptr; // value keys
        std::type_index objectType = typeid(void); // environment objects
        std::shared_ptr<const EnvValueBase> value; // value keys
        void* object = nullptr; // environment objects (not owned)
        // Set once, by whichever look-up comes first (the links below it outlive it).
        mutable std::atomic<const EnvIndex*> index {nullptr};

        const EnvIndex& entries() const;
    };
}

// The values and objects a subtree sees. Immutable; cheap to copy and extend.
class Environment {
public:
    Environment() = default;

    template <class T> Environment with(const EnvironmentKey<T>& key, T value) const
    {
        return withValue(&key, std::make_shared<detail::EnvValue<T>>(std::move(value)));
    }
    template <class T> Environment withObject(T& object) const { return withObjectPointer(typeid(T), &object); }
    template <class T> const T& get(const EnvironmentKey<T>& key) const
    {
        auto* v = static_cast<const detail::EnvValue<T>*>(findValue(&key));
        return v ? v->value : key.defaultValue;
    }
    template <class T> T* object() const { return static_cast<T*>(findObject(typeid(T))); }

    Environment withValue(const void* key, std::shared_ptr<const detail::EnvValueBase> value) const;
    Environment withObjectPointer(std::type_index type, void* object) const;
    const detail::EnvValueBase* findValue(const void* key) const;
    void* findObject(std::type_index type) const;

    // Same keys with equal values (objects by identity).
    friend bool operator==(const Environment& a, const Environment& b);
    bool isSameAs(const Environment& o) const { return m_head == o.m_head; }

private:
    std::shared_ptr<const detail::EnvLink> m_head;
};

} // namespace irvo::ui
