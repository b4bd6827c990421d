#include "cli/json/value.h"

#include <cmath>
#include <limits>

namespace qx::plugin::json {

namespace {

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

}  // namespace

Value::Value(Array elements) : kind_(Kind::Array), array_(std::make_shared<const Array>(std::move(elements))) {}

Value::Value(Object members) : kind_(Kind::Object), object_(std::make_shared<const Object>(std::move(members))) {}

const Value& Value::get(std::string_view key) const
{
    if (kind_ != Kind::Object)
        return sharedNull();
    auto it = object_->find(key);
    return it == object_->end() ? sharedNull() : it->second;
}

bool Value::contains(std::string_view key) const
{
    return kind_ == Kind::Object && object_->find(key) != object_->end();
}

std::int64_t Value::asInt(std::int64_t fallback) const
{
    if (kind_ != Kind::Number || std::isnan(number_))
        return fallback;
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (number_ >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (number_ < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number_);
}

const std::string& Value::asString() const
{
    return kind_ == Kind::String ? string_ : sharedEmptyString();
}

const Array& Value::asArray() const
{
    return kind_ == Kind::Array ? *array_ : sharedEmptyArray();
}

const Object& Value::asObject() const
{
    return kind_ == Kind::Object ? *object_ : sharedEmptyObject();
}

}  // namespace qx::plugin::json
