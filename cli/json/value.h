#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The system's JSON value: built bottom-up, then only read, copied or moved.
// Copies share their array and object containers.
namespace qx::plugin::json {

enum class Kind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

class Value;
class Object;
using Array = std::vector<Value>;

class Value {
public:
    Value() { }
    Value(bool b)
        : kind_(Kind::Bool)
        , boolean_(b)
    {
    }
    Value(double n)
        : kind_(Kind::Number)
    {
        payload_.number = n;
    }
    Value(int n)
        : Value(static_cast<double>(n))
    {
    }
    Value(std::int64_t n);
    Value(std::string s)
        : kind_(Kind::String)
    {
        new (&payload_.text) std::string(std::move(s));
    }
    Value(const char* s)
        : Value(std::string(s))
    {
    }
    Value(Array elements);
    Value(Object members);
    Value(const Value& other) { copyFrom(other); }
    Value(Value&& other) noexcept { moveFrom(std::move(other)); }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { release(); }

    // A whole number read from `digits` (an optional "-", then digits without
    // leading zeros): written back exactly, beyond what a double holds.
    static Value integer(std::string digits);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // The member `key` of an object, else the shared null value.
    const Value& get(std::string_view key) const;
    bool contains(std::string_view key) const;

    bool asBool(bool fallback = false) const { return kind_ == Kind::Bool ? boolean_ : fallback; }
    double asNumber() const;
    // Truncated toward zero and clamped to the int64 range; NaN gives `fallback`.
    std::int64_t asInt(std::int64_t fallback = 0) const;
    const std::string& asString() const;
    const Array& asArray() const;
    const Object& asObject() const;

    // The exact digits of a whole number too large for a double to hold
    // exactly; empty for every other value.
    const std::string& exactDigits() const;

private:
    bool holdsText() const { return kind_ == Kind::String || (kind_ == Kind::Number && exact_); }
    bool holdsContainer() const { return kind_ == Kind::Array || kind_ == Kind::Object; }
    void copyFrom(const Value& other);
    void moveFrom(Value&& other) noexcept;
    void release() noexcept;

    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    // A Number held as its digits.
    bool exact_ = false;
    union Payload {
        Payload()
            : number(0)
        {
        }
        ~Payload() { }
        double number;
        // The bytes of a String; the digits of an exact Number.
        std::string text;
        // The Array or Object this value shares.
        std::shared_ptr<const void> container;
    } payload_;
};

// The members of an object in the byte order of their keys (unsigned bytes,
// a key before its extensions), each key once, kept in one sorted array.
class Object {
public:
    using value_type = std::pair<std::string, Value>;
    using Members = std::vector<value_type>;
    using iterator = Members::iterator;
    using const_iterator = Members::const_iterator;

    Object() = default;
    // Like a map built from a list: the first of equal keys stays.
    Object(std::initializer_list<value_type> members);
    // Members in any order; of equal keys the last one stays.
    static Object fromMembers(Members members);

    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }
    iterator begin() { return members_.begin(); }
    iterator end() { return members_.end(); }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }

    const_iterator find(std::string_view key) const;
    iterator find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != end(); }

    // The member `key`, added as null when missing.
    Value& operator[](std::string_view key);
    // Adds the member unless the key is there; true when added.
    std::pair<iterator, bool> emplace(std::string key, Value value);
    std::pair<iterator, bool> insert_or_assign(std::string key, Value value);
    std::size_t erase(std::string_view key);

private:
    const_iterator lowerBound(std::string_view key) const;

    Members members_;
};

// Reads one JSON text. On failure no value, and `error` (when given) receives
// the first error as "<message> at <byte offset>".
std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

// A JSON text that arrives in pieces.
class Source {
public:
    virtual ~Source() = default;
    // The bytes of the text from the first one not yet dropped.
    virtual std::string_view window() const = 0;
    // Drops the first `consumed` bytes of the window and makes more of the
    // text visible; false when the text has no more bytes.
    virtual bool advance(std::size_t consumed) = 0;
};

// Hands the elements of one array to the caller as they are read.
struct ElementTap {
    // The object keys from the top value down to the array.
    std::vector<std::string> path;
    // True when it took the element, which then stays out of the array.
    std::function<bool(Value& element)> take;
    // Each member, once read, of the objects above the array: its depth (0
    // for the top object), key and value. May be empty.
    std::function<void(std::size_t depth, std::string_view key, const Value& value)> member;
    // Strings under these object keys keep only their first `shortLength`
    // bytes (cut before a UTF-8 sequence that would not fit).
    std::vector<std::string> shortPath;
    std::size_t shortLength = 0;
};

// Reads one JSON text from `source`, the same as the text read whole; the
// source may drop what has been read.
std::optional<Value> parse(Source& source, std::string* error = nullptr, const ElementTap* tap = nullptr);

// Appends the compact text of `value` to `out`.
void write(std::string& out, const Value& value);
std::string dump(const Value& value);

// `text` as a JSON string literal, quotes included; bad UTF-8 becomes U+FFFD.
std::string escape(std::string_view text);
// Appends `escape(text)` to `out`.
void appendEscaped(std::string& out, std::string_view text);

} // namespace qx::plugin::json
