#pragma once

#include <expected>
#include <string>

namespace irvo::base {

// An environment or input failure, carried as a value: a short machine-readable
// code and a message with enough context for a log line or an alert.
struct Error {
    std::string code;
    std::string message;

    bool operator==(const Error&) const = default;
};

template <class T> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string code, std::string message)
{
    return std::unexpected<Error>(Error {std::move(code), std::move(message)});
}

} // namespace irvo::base
