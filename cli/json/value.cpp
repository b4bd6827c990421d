/*
 * Stores, copies and reads JSON values and the members of objects. A Value keeps a number, a
 * string or a shared pointer to a constant container in one union, and kind_ and exact_ alone tell
 * which one is live, so constructors, copyFrom, moveFrom and release must keep them in step with
 * the payload. Accessors asked for the wrong kind return a fallback or a shared empty instance
 * instead of failing. Object is a vector sorted by key and searched by halves, so each way of
 * adding members has to keep that order.
 */
#include "cli/json/value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qx::plugin::json {

namespace {

// Accessors return references, so their fallbacks need objects that outlive the call; these
// statics are built on first use.
const Value& sharedNull()
{
    static const Value value;
    return value;
}

const std::string& sharedEmptyString()
{
    static const std::string value;
    return value;
}

const Array& sharedEmptyArray()
{
    static const Array value;
    return value;
}

const Object& sharedEmptyObject()
{
    static const Object value;
    return value;
}

// Doubles hold every whole number up to 2^53 exactly.
constexpr std::int64_t exactLimit = std::int64_t(1) << 53;

bool keyLess(const Object::value_type& member, std::string_view key)
{
    return std::string_view(member.first) < key;
}

} // namespace

Value::Value(std::int64_t n)
    : kind_(Kind::Number)
{
    // 2^53 + 1 would turn into 2^53 as a double, so beyond the limit the decimal digits are kept.
    if (n > exactLimit || n < -exactLimit) {
        exact_ = true;
        // The payload starts out as a number, so the string has to be constructed in place;
        // release destroys it, as the union's own destructor does nothing.
        new (&payload_.text) std::string(std::to_string(n));
    } else {
        payload_.number = static_cast<double>(n);
    }
}

Value::Value(Array elements)
    : kind_(Kind::Array)
{
    // The pointer has lost its type, but make_shared keeps the right destructor; kind_ tells
    // asArray and asObject what to cast back to.
    new (&payload_.container) std::shared_ptr<const void>(std::make_shared<const Array>(std::move(elements)));
}

Value::Value(Object members)
    : kind_(Kind::Object)
{
    new (&payload_.container) std::shared_ptr<const void>(std::make_shared<const Object>(std::move(members)));
}

Value& Value::operator=(const Value& other)
{
    if (this != &other) {
        // Copies before letting go of the old payload: other may sit inside this value's own
        // container, and a copy that throws leaves this value as it was.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        release();
        moveFrom(std::move(other));
    }
    return *this;
}

// Expects no live string or container in the payload, as it would be overwritten without being
// destroyed. Containers are shared, not duplicated.
void Value::copyFrom(const Value& other)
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

void Value::moveFrom(Value&& other) noexcept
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

void Value::release() noexcept
{
    // holdsText and holdsContainer read kind_ and exact_, so the payload goes before those are
    // reset.
    if (holdsText())
        payload_.text.~basic_string();
    else if (holdsContainer())
        payload_.container.~shared_ptr();
    kind_ = Kind::Null;
    exact_ = false;
}

Value Value::integer(std::string digits)
{
    Value value;
    value.kind_ = Kind::Number;
    value.exact_ = true;
    new (&value.payload_.text) std::string(std::move(digits));
    return value;
}

const std::string& Value::exactDigits() const
{
    return kind_ == Kind::Number && exact_ ? payload_.text : sharedEmptyString();
}

double Value::asNumber() const
{
    if (kind_ != Kind::Number)
        return 0;
    if (!exact_)
        return payload_.number;
    double x = 0;
    std::from_chars(payload_.text.data(), payload_.text.data() + payload_.text.size(), x);
    return x;
}

const Value& Value::get(std::string_view key) const
{
    if (kind_ != Kind::Object)
        return sharedNull();
    const Object& members = asObject();
    auto it = members.find(key);
    // A miss gives the null value, on which get works again, so calls can be chained without
    // checks.
    return it == members.end() ? sharedNull() : it->second;
}

bool Value::contains(std::string_view key) const
{
    return kind_ == Kind::Object && asObject().contains(key);
}

std::int64_t Value::asInt(std::int64_t fallback) const
{
    if (kind_ != Kind::Number)
        return fallback;
    if (exact_) {
        const std::string& digits = payload_.text;
        std::int64_t exact = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
        if (error == std::errc() && end == digits.data() + digits.size())
            return exact;
        return digits.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                       : std::numeric_limits<std::int64_t>::max();
    }
    const double number = payload_.number;
    // Has to come before the range tests: NaN fails both comparisons and would reach the cast,
    // which is undefined for it.
    if (std::isnan(number))
        return fallback;
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself fits, so only smaller numbers are clamped.
    if (number < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

const std::string& Value::asString() const
{
    return kind_ == Kind::String ? payload_.text : sharedEmptyString();
}

const Array& Value::asArray() const
{
    return kind_ == Kind::Array ? *static_cast<const Array*>(payload_.container.get()) : sharedEmptyArray();
}

const Object& Value::asObject() const
{
    return kind_ == Kind::Object ? *static_cast<const Object*>(payload_.container.get()) : sharedEmptyObject();
}

Object::Object(std::initializer_list<value_type> members)
{
    members_.reserve(members.size());
    for (const value_type& member : members)
        emplace(member.first, member.second);
}

Object Object::fromMembers(Members members)
{
    Object object;
    const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (members.size() <= 16) {
        // Insertion sort: stable, and without the buffer a stable sort takes.
        for (std::size_t i = 1; i < members.size(); ++i) {
            // Only a strictly smaller key moves, so equal keys keep their order of arrival, on
            // which the choice of the last one below depends.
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
    // Packs the kept members to the front: a=1, a=2, b=3 skips the first, moves a=2 to index 0 and
    // b=3 to index 1, and the size becomes 2.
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

Object::const_iterator Object::lowerBound(std::string_view key) const
{
    return std::lower_bound(members_.begin(), members_.end(), key, keyLess);
}

Object::const_iterator Object::find(std::string_view key) const
{
    auto at = lowerBound(key);
    return at != members_.end() && at->first == key ? at : members_.end();
}

Object::iterator Object::find(std::string_view key)
{
    return members_.begin() + (std::as_const(*this).find(key) - members_.cbegin());
}

Value& Object::operator[](std::string_view key)
{
    return emplace(std::string(key), Value()).first->second;
}

std::pair<Object::iterator, bool> Object::emplace(std::string key, Value value)
{
    // The insertion point is found first, as the key is moved away below. Adding shifts later
    // members and may reallocate, so iterators and references taken earlier, including those from
    // operator[], must not be used afterwards.
    auto at = members_.begin() + (lowerBound(key) - members_.cbegin());
    if (at != members_.end() && at->first == key)
        return {at, false};
    return {members_.emplace(at, std::move(key), std::move(value)), true};
}

std::pair<Object::iterator, bool> Object::insert_or_assign(std::string key, Value value)
{
    // Adds a null first, because emplace would use up the value even when the key exists; the
    // assignment then serves both cases.
    auto [at, added] = emplace(std::move(key), Value());
    at->second = std::move(value);
    return {at, added};
}

std::size_t Object::erase(std::string_view key)
{
    auto at = find(key);
    if (at == members_.end())
        return 0;
    members_.erase(at);
    return 1;
}

} // namespace qx::plugin::json
