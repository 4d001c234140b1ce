#pragma once

#include "base/Clock.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace irvo::base {

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<uint8_t>;

// A property-list value: what the settings store and plist files hold.
struct Value {
    using Variant = std::variant<bool, int64_t, double, std::string, Date, Data, Array, Dictionary>;
    Variant v;

    Value()
        : v(false)
    {
    }
    Value(bool b)
        : v(b)
    {
    }
    Value(int i)
        : v(int64_t(i))
    {
    }
    Value(int64_t i)
        : v(i)
    {
    }
    Value(double d)
        : v(d)
    {
    }
    Value(std::string s)
        : v(std::move(s))
    {
    }
    Value(const char* s)
        : v(std::string(s))
    {
    }
    Value(Date d)
        : v(d)
    {
    }
    Value(Data d)
        : v(std::move(d))
    {
    }
    Value(Array a)
        : v(std::move(a))
    {
    }
    Value(Dictionary d)
        : v(std::move(d))
    {
    }

    template <class T> const T* as() const { return std::get_if<T>(&v); }
    template <class T> bool is() const { return std::holds_alternative<T>(v); }

    bool operator==(const Value& o) const { return v == o.v; }
};

Data toData(std::string_view bytes);
std::string toString(const Data& data);

} // namespace irvo::base
