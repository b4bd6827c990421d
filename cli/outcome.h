#pragma once

#include <string>
#include <utility>
#include <variant>

// How command handlers and the host link report: failures are values.
namespace qx::cli {

namespace Exit {
inline constexpr int Ok = 0;
inline constexpr int NothingFound = 1;
inline constexpr int Usage = 2;
inline constexpr int NotRunning = 3;
inline constexpr int NotAllowed = 4;
inline constexpr int IndexNotReady = 5;
inline constexpr int NotVisible = 6;
inline constexpr int Failed = 7;
inline constexpr int Interrupted = 130;
} // namespace Exit

struct Error {
    int code = Exit::Failed;
    std::string message;
};

inline Error usageError(std::string message)
{
    return Error{Exit::Usage, std::move(message)};
}

// A handler's result: a plain exit code, or an Error whose message the
// dispatcher prints once.
class Outcome {
public:
    Outcome(int code)
        : value_(code)
    {
    }
    Outcome(Error error)
        : value_(std::move(error))
    {
    }

    int code() const { return error() ? error()->code : std::get<int>(value_); }
    const Error* error() const { return std::get_if<Error>(&value_); }

private:
    std::variant<int, Error> value_;
};

// A value, or the Error that kept it from being made.
template <typename T> class Result {
public:
    Result(T value)
        : value_(std::move(value))
    {
    }
    Result(Error error)
        : value_(std::move(error))
    {
    }

    bool ok() const { return value_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(value_); }
    const T& value() const { return std::get<0>(value_); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    const Error& error() const { return std::get<1>(value_); }

private:
    std::variant<T, Error> value_;
};

} // namespace qx::cli
