#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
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

    // A number held as the text it was read from (a valid JSON number) and
    // written back as that text: a whole number beyond what a double holds
    // exactly, or any number read with Numbers::asWritten.
    static Value verbatim(std::string text);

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

    // The text of a number made by `verbatim`; empty for every other value.
    const std::string& verbatimText() const;

private:
    bool holdsText() const { return kind_ == Kind::String || (kind_ == Kind::Number && exact_); }
    bool holdsContainer() const { return kind_ == Kind::Array || kind_ == Kind::Object; }
    void copyFrom(const Value& other);
    void moveFrom(Value&& other) noexcept;
    void release() noexcept;

    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    // A Number held as its text.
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

// What the reader keeps of a number: its value, which the writer spells its
// own way (1.0 and 1 both come back as 1), or also its text, which the writer
// then gives back as it came (for a peer that compares ids as it wrote them).
enum class Numbers { values, asWritten };

// Reads one JSON text. On failure no value, and `error` (when given) receives
// the first error as "<message> at <byte offset>".
std::optional<Value> parse(std::string_view text, std::string* error = nullptr, Numbers numbers = Numbers::values);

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

// ---- Definitions: the value is header-only, as the plug-in SDK that carries it.

namespace detail {

inline const Value& sharedNull()
{
    static const Value value;
    return value;
}

inline const std::string& sharedEmptyString()
{
    static const std::string value;
    return value;
}

inline const Array& sharedEmptyArray()
{
    static const Array value;
    return value;
}

inline const Object& sharedEmptyObject()
{
    static const Object value;
    return value;
}

// Doubles hold every whole number up to 2^53 exactly.
inline constexpr std::int64_t exactLimit = std::int64_t(1) << 53;

inline bool keyLess(const Object::value_type& member, std::string_view key)
{
    return std::string_view(member.first) < key;
}

} // namespace detail

inline Value::Value(std::int64_t n)
    : kind_(Kind::Number)
{
    if (n > detail::exactLimit || n < -detail::exactLimit) {
        exact_ = true;
        new (&payload_.text) std::string(std::to_string(n));
    } else {
        payload_.number = static_cast<double>(n);
    }
}

inline Value::Value(Array elements)
    : kind_(Kind::Array)
{
    new (&payload_.container) std::shared_ptr<const void>(std::make_shared<const Array>(std::move(elements)));
}

inline Value::Value(Object members)
    : kind_(Kind::Object)
{
    new (&payload_.container) std::shared_ptr<const void>(std::make_shared<const Object>(std::move(members)));
}

inline Value& Value::operator=(const Value& other)
{
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

inline Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        release();
        moveFrom(std::move(other));
    }
    return *this;
}

inline void Value::copyFrom(const Value& other)
{
    if (other.holdsText())
        new (&payload_.text) std::string(other.payload_.text);
    else if (other.holdsContainer())
        new (&payload_.container) std::shared_ptr<const void>(other.payload_.container);
    else
        payload_.number = other.payload_.number;
    kind_ = other.kind_;
    boolean_ = other.boolean_;
    exact_ = other.exact_;
}

inline void Value::moveFrom(Value&& other) noexcept
{
    if (other.holdsText())
        new (&payload_.text) std::string(std::move(other.payload_.text));
    else if (other.holdsContainer())
        new (&payload_.container) std::shared_ptr<const void>(std::move(other.payload_.container));
    else
        payload_.number = other.payload_.number;
    kind_ = other.kind_;
    boolean_ = other.boolean_;
    exact_ = other.exact_;
}

// Kept out of line: inlined into callers, GCC 12 loses track of which member
// of the union is live and warns of a bad free.
[[gnu::noinline]] inline void Value::release() noexcept
{
    if (holdsText())
        payload_.text.~basic_string();
    else if (holdsContainer())
        payload_.container.~shared_ptr();
    kind_ = Kind::Null;
    exact_ = false;
}

inline Value Value::verbatim(std::string text)
{
    Value value;
    value.kind_ = Kind::Number;
    value.exact_ = true;
    new (&value.payload_.text) std::string(std::move(text));
    return value;
}

inline const std::string& Value::verbatimText() const
{
    return kind_ == Kind::Number && exact_ ? payload_.text : detail::sharedEmptyString();
}

inline double Value::asNumber() const
{
    if (kind_ != Kind::Number)
        return 0;
    if (!exact_)
        return payload_.number;
    double x = 0;
    std::from_chars(payload_.text.data(), payload_.text.data() + payload_.text.size(), x);
    return x;
}

inline const Value& Value::get(std::string_view key) const
{
    if (kind_ != Kind::Object)
        return detail::sharedNull();
    const Object& members = asObject();
    auto it = members.find(key);
    return it == members.end() ? detail::sharedNull() : it->second;
}

inline bool Value::contains(std::string_view key) const
{
    return kind_ == Kind::Object && asObject().contains(key);
}

inline std::int64_t Value::asInt(std::int64_t fallback) const
{
    if (kind_ != Kind::Number)
        return fallback;
    const std::string& text = exact_ ? payload_.text : detail::sharedEmptyString();
    const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
    if (exact_ && !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t whole = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error == std::errc() && end == text.data() + text.size())
            return whole;
        return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    const double number = asNumber();
    if (std::isnan(number))
        return fallback;
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (number < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

inline const std::string& Value::asString() const
{
    return kind_ == Kind::String ? payload_.text : detail::sharedEmptyString();
}

inline const Array& Value::asArray() const
{
    return kind_ == Kind::Array ? *static_cast<const Array*>(payload_.container.get()) : detail::sharedEmptyArray();
}

inline const Object& Value::asObject() const
{
    return kind_ == Kind::Object ? *static_cast<const Object*>(payload_.container.get()) : detail::sharedEmptyObject();
}

inline Object::Object(std::initializer_list<value_type> members)
{
    members_.reserve(members.size());
    for (const value_type& member : members)
        emplace(member.first, member.second);
}

inline Object Object::fromMembers(Members members)
{
    Object object;
    const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (members.size() <= 16) {
        // Insertion sort: stable, and without the buffer a stable sort takes.
        for (std::size_t i = 1; i < members.size(); ++i) {
            if (!byKey(members[i], members[i - 1]))
                continue;
            value_type moving = std::move(members[i]);
            std::size_t j = i;
            for (; j > 0 && byKey(moving, members[j - 1]); --j)
                members[j] = std::move(members[j - 1]);
            members[j] = std::move(moving);
        }
    } else if (!std::is_sorted(members.begin(), members.end(), byKey)) {
        std::stable_sort(members.begin(), members.end(), byKey);
    }
    // Of a run of equal keys the last one stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first)
            continue;
        if (kept != i)
            members[kept] = std::move(members[i]);
        ++kept;
    }
    members.resize(kept);
    object.members_ = std::move(members);
    return object;
}

inline Object::const_iterator Object::lowerBound(std::string_view key) const
{
    return std::lower_bound(members_.begin(), members_.end(), key, detail::keyLess);
}

inline Object::const_iterator Object::find(std::string_view key) const
{
    auto at = lowerBound(key);
    return at != members_.end() && at->first == key ? at : members_.end();
}

inline Object::iterator Object::find(std::string_view key)
{
    return members_.begin() + (std::as_const(*this).find(key) - members_.cbegin());
}

inline Value& Object::operator[](std::string_view key)
{
    return emplace(std::string(key), Value()).first->second;
}

inline std::pair<Object::iterator, bool> Object::emplace(std::string key, Value value)
{
    auto at = members_.begin() + (lowerBound(key) - members_.cbegin());
    if (at != members_.end() && at->first == key)
        return {at, false};
    return {members_.emplace(at, std::move(key), std::move(value)), true};
}

inline std::pair<Object::iterator, bool> Object::insert_or_assign(std::string key, Value value)
{
    auto [at, added] = emplace(std::move(key), Value());
    at->second = std::move(value);
    return {at, added};
}

inline std::size_t Object::erase(std::string_view key)
{
    auto at = find(key);
    if (at == members_.end())
        return 0;
    members_.erase(at);
    return 1;
}

} // namespace qx::plugin::json

#include "reader.h"
#include "writer.h"
