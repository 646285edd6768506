#include "boxstore/value.h"

#include "boxstore/errors.h"

namespace qvbox {
namespace {

template <class T> const T& expect(const auto& data, Kind kind) {
    const T* p = std::get_if<T>(&data);
    if (!p)
        throw TypeMismatch(std::string("expected ") + kindName(kind) + ", found " +
                           kindName(Kind(data.index())));
    return *p;
}

} // namespace

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "boolean";
    case Kind::integer:
        return "integer";
    case Kind::real:
        return "double";
    case Kind::text:
        return "text";
    case Kind::bytes:
        return "bytes";
    case Kind::dateTime:
        return "date-time";
    case Kind::list:
        return "list";
    case Kind::map:
        return "map";
    case Kind::object:
        return "object";
    }
    return "unknown";
}

bool Value::toBool() const {
    return expect<bool>(m_data, Kind::boolean);
}
std::int64_t Value::toInt() const {
    return expect<std::int64_t>(m_data, Kind::integer);
}
double Value::toDouble() const {
    return expect<double>(m_data, Kind::real);
}
const std::string& Value::toText() const {
    return expect<std::string>(m_data, Kind::text);
}
const Bytes& Value::toBytes() const {
    return expect<Bytes>(m_data, Kind::bytes);
}
DateTime Value::toDateTime() const {
    return expect<DateTime>(m_data, Kind::dateTime);
}
const List& Value::toList() const {
    return expect<List>(m_data, Kind::list);
}
const Map& Value::toMap() const {
    return expect<Map>(m_data, Kind::map);
}
const Object& Value::toObject() const {
    return expect<Object>(m_data, Kind::object);
}

} // namespace qvbox
