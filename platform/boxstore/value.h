#pragma once
// The values a box record can hold. Every stored value carries its own kind, so a reader needs no
// schema: null, boolean, integer, double, text, bytes, date-time, list, map, or an object of a
// registered type.

#include <qvcommon/bytes.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace qvbox {

using qvcommon::Bytes;

// A moment as milliseconds since the Unix epoch, in UTC.
struct DateTime {
    std::int64_t msSinceEpoch = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Value;
using List = std::vector<Value>;
// Entries keep the order they were written in; keys may be of any kind (text and integer in practice).
using Map = std::vector<std::pair<Value, Value>>;

// An instance of a registered record type. Two objects are equal only when they are the same instance.
struct Object {
    std::shared_ptr<void> pointer;
    std::type_index type = typeid(void);
    friend bool operator==(const Object& a, const Object& b) { return a.pointer == b.pointer; }
};

enum class Kind { null, boolean, integer, real, text, bytes, dateTime, list, map, object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(std::int64_t(i)) {}
    Value(std::int64_t i) : m_data(i) {}
    Value(double d) : m_data(d) {}
    Value(std::string text) : m_data(std::move(text)) {}
    Value(const char* text) : m_data(std::string(text)) {}
    Value(Bytes bytes) : m_data(std::move(bytes)) {}
    Value(DateTime t) : m_data(t) {}
    Value(List list) : m_data(std::move(list)) {}
    Value(Map map) : m_data(std::move(map)) {}
    Value(Object object) : m_data(std::move(object)) {}

    // A record of a registered type; writing it needs the adapter registered for T.
    template <class T> static Value object(T record) {
        return Value(Object{std::make_shared<T>(std::move(record)), typeid(T)});
    }

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Each accessor throws TypeMismatch when the value is of another kind.
    bool toBool() const;
    std::int64_t toInt() const;
    double toDouble() const;
    const std::string& toText() const;
    const Bytes& toBytes() const;
    DateTime toDateTime() const;
    const List& toList() const;
    const Map& toMap() const;
    const Object& toObject() const;

    // The record when this is an object of type T, else null.
    template <class T> std::shared_ptr<T> as() const {
        const auto* o = std::get_if<Object>(&m_data);
        if (!o || o->type != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(o->pointer);
    }

    friend bool operator==(const Value& a, const Value& b) { return a.m_data == b.m_data; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, DateTime, List, Map, Object>
        m_data;
};

const char* kindName(Kind kind);

} // namespace qvbox
