#pragma once
// The stored records' binary form, made and read directly by the tests of their adapters.

#include <boxstore/box.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace qv::test {

// The bytes of a record in the field form, with exactly the given fields.
inline qvbox::Bytes fieldBytes(const std::vector<std::pair<std::uint8_t, qvbox::Value>>& fields) {
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer, fields);
    return writer.take();
}

template <class Adapter> auto readWith(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(bytes);
    return Adapter().read(reader);
}

template <class Adapter, class Record> qvbox::Bytes writeWith(const Record& record) {
    qvbox::BinaryWriter writer;
    Adapter().write(writer, record);
    return writer.take();
}

} // namespace qv::test
