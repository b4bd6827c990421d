#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system's JSON value: built bottom-up, then only read, copied or moved.
// Copies share their array and object containers.
namespace qx::plugin::json {

enum class Kind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

class Value;
using Array = std::vector<Value>;
// std::string compares as unsigned bytes, a prefix before its extensions.
using Object = std::map<std::string, Value, std::less<>>;

class Value {
public:
    Value() = default;
    Value(bool b) : kind_(Kind::Bool), boolean_(b) {}
    Value(double n) : kind_(Kind::Number), number_(n) {}
    Value(int n) : Value(static_cast<double>(n)) {}
    Value(std::int64_t n) : Value(static_cast<double>(n)) {}
    Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(Array elements);
    Value(Object members);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // The member `key` of an object, else the shared null value.
    const Value& get(std::string_view key) const;
    bool contains(std::string_view key) const;

    bool asBool(bool fallback = false) const { return kind_ == Kind::Bool ? boolean_ : fallback; }
    double asNumber() const { return kind_ == Kind::Number ? number_ : 0; }
    // Truncated toward zero and clamped to the int64 range; NaN gives `fallback`.
    std::int64_t asInt(std::int64_t fallback = 0) const;
    const std::string& asString() const;
    const Array& asArray() const;
    const Object& asObject() const;

private:
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    std::shared_ptr<const Array> array_;
    std::shared_ptr<const Object> object_;
};

// Reads one JSON text. On failure no value, and `error` (when given) receives
// the first error as "<message> at <byte offset>".
std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

// Appends the compact text of `value` to `out`.
void write(std::string& out, const Value& value);
std::string dump(const Value& value);

// `text` as a JSON string literal, quotes included; bad UTF-8 becomes U+FFFD.
std::string escape(std::string_view text);

}  // namespace qx::plugin::json
