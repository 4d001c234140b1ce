/*
 * Wraps any equality-comparable value behind a shared, immutable holder, so values of unrelated
 * types can be stored and compared as one type. Copies of a Tag share one holder. Equality first
 * checks for the same holder, then asks the holder to compare types with typeid and values with
 * the stored type's ==. `as<T>` reads the value back only for the exact stored type.
 */
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace irvo::ui {

// A type-erased, comparable value: view identities (`id`), picker and list tags,
// task ids. Two tags are equal when they hold the same type and equal values.
class Tag {
public:
    Tag() = default;
    template <class T>
    requires(!std::same_as<std::decay_t<T>, Tag> && std::equality_comparable<std::decay_t<T>>) explicit Tag(T&& value)
        : m_holder(std::make_shared<Holder<std::decay_t<T>>>(std::forward<T>(value)))
    {
    }
    // A string literal is stored as std::string, so as<std::string>() finds it and as<const
    // char*>() returns null.
    explicit Tag(const char* s)
        : Tag(std::string(s))
    {
    }

    explicit operator bool() const { return m_holder != nullptr; }
    friend bool operator==(const Tag& a, const Tag& b)
    {
        // Two empty tags share a null holder and so compare equal; an empty tag and a full tag
        // never do.
        if (a.m_holder == b.m_holder)
            return true;
        return a.m_holder && b.m_holder && a.m_holder->equals(*b.m_holder);
    }

    template <class T> const T* as() const
    {
        if (!m_holder || m_holder->type() != typeid(T))
            return nullptr;
        return &static_cast<const Holder<T>*>(m_holder.get())->value;
    }
    // Text for messages and debugging: strings as they are, numbers and enumerations as digits.
    std::string description() const { return m_holder ? m_holder->describe() : std::string(); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual bool equals(const Base& o) const = 0;
        virtual const std::type_info& type() const = 0;
        virtual std::string describe() const = 0;
    };
    template <class T> struct Holder final : Base {
        template <class U>
        explicit Holder(U&& v)
            : value(std::forward<U>(v))
        {
        }
        T value;
        bool equals(const Base& o) const override
        {
            return o.type() == typeid(T) && static_cast<const Holder&>(o).value == value;
        }
        const std::type_info& type() const override { return typeid(T); }
        std::string describe() const override
        {
            // A type that is not a string, an enumeration or a number describes itself by the
            // implementation's type name, not its value. A double prints with std::to_string's six
            // decimals, so 1.5 gives "1.500000".
            if constexpr (std::is_convertible_v<const T&, std::string>)
                return std::string(value);
            else if constexpr (std::is_enum_v<T>)
                return std::to_string(static_cast<long long>(value));
            else if constexpr (std::is_arithmetic_v<T>)
                return std::to_string(value);
            else
                return typeid(T).name();
        }
    };
    std::shared_ptr<const Base> m_holder;
};

} // namespace irvo::ui
