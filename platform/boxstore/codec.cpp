#include "boxstore/codec.h"

#include <bit>
#include <cstring>

namespace qvbox {
namespace {

// Kind tags of the value encoding. They are stored data: never renumber.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagFalse = 1,
    tagTrue = 2,
    tagInt = 3,
    tagDouble = 4,
    tagText = 5,
    tagBytes = 6,
    tagDateTime = 7,
    tagList = 8,
    tagMap = 9,
    tagObject = 10,
};

// Deeper nesting than any record needs is taken as damage, and keeps a hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 64;

std::uint32_t checkedLength(std::size_t n) {
    if (n > 0xFFFFFFFFu)
        throw FormatError("value too large to store");
    return std::uint32_t(n);
}

} // namespace

void BinaryWriter::writeUint32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(std::uint8_t(v >> (8 * i)));
}

void BinaryWriter::writeInt64(std::int64_t v) {
    const auto u = std::uint64_t(v);
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(std::uint8_t(u >> (8 * i)));
}

void BinaryWriter::write(const Value& value) {
    switch (value.kind()) {
    case Kind::null:
        writeByte(tagNull);
        return;
    case Kind::boolean:
        writeByte(value.toBool() ? tagTrue : tagFalse);
        return;
    case Kind::integer:
        writeByte(tagInt);
        writeInt64(value.toInt());
        return;
    case Kind::real:
        writeByte(tagDouble);
        writeInt64(std::bit_cast<std::int64_t>(value.toDouble()));
        return;
    case Kind::text: {
        const std::string& s = value.toText();
        writeByte(tagText);
        writeUint32(checkedLength(s.size()));
        writeRaw(qvcommon::view(s));
        return;
    }
    case Kind::bytes: {
        const Bytes& b = value.toBytes();
        writeByte(tagBytes);
        writeUint32(checkedLength(b.size()));
        writeRaw(b);
        return;
    }
    case Kind::dateTime:
        writeByte(tagDateTime);
        writeInt64(value.toDateTime().msSinceEpoch);
        return;
    case Kind::list: {
        const List& list = value.toList();
        writeByte(tagList);
        writeUint32(checkedLength(list.size()));
        for (const Value& v : list)
            write(v);
        return;
    }
    case Kind::map: {
        const Map& map = value.toMap();
        writeByte(tagMap);
        writeUint32(checkedLength(map.size()));
        for (const auto& [k, v] : map) {
            write(k);
            write(v);
        }
        return;
    }
    case Kind::object: {
        const Object& object = value.toObject();
        const auto adapter = m_registry ? m_registry->adapterFor(object.type) : nullptr;
        if (!adapter)
            throw FormatError(std::string("no adapter registered for ") + object.type.name());
        BinaryWriter inner(m_registry);
        adapter->writeObject(inner, object.pointer.get());
        writeByte(tagObject);
        writeUint32(adapter->typeId());
        writeUint32(checkedLength(inner.bytes().size()));
        writeRaw(inner.bytes());
        return;
    }
    }
}

std::uint8_t BinaryReader::readByte() {
    if (availableBytes() < 1)
        throw RangeError();
    return m_input[m_pos++];
}

std::uint32_t BinaryReader::readUint32() {
    const auto raw = readRaw(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(raw[std::size_t(i)]) << (8 * i);
    return v;
}

std::int64_t BinaryReader::readInt64() {
    const auto raw = readRaw(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(raw[std::size_t(i)]) << (8 * i);
    return std::int64_t(v);
}

qvcommon::ByteView BinaryReader::readRaw(std::size_t n) {
    if (availableBytes() < n)
        throw RangeError();
    const auto out = m_input.subspan(m_pos, n);
    m_pos += n;
    return out;
}

Value BinaryReader::read() {
    return readValue(m_depth);
}

Value BinaryReader::readValue(int depth) {
    if (depth > kMaxDepth)
        throw FormatError("values nested too deeply");
    const std::uint8_t tag = readByte();
    switch (tag) {
    case tagNull:
        return Value();
    case tagFalse:
        return Value(false);
    case tagTrue:
        return Value(true);
    case tagInt:
        return Value(readInt64());
    case tagDouble:
        return Value(std::bit_cast<double>(readInt64()));
    case tagText: {
        const auto raw = readRaw(readUint32());
        return Value(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
    }
    case tagBytes: {
        const auto raw = readRaw(readUint32());
        return Value(Bytes(raw.begin(), raw.end()));
    }
    case tagDateTime:
        return Value(DateTime{readInt64()});
    case tagList: {
        const std::uint32_t count = readUint32();
        // Every element takes at least its tag byte: a count beyond that is short input.
        if (count > availableBytes())
            throw RangeError();
        List list;
        list.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            list.push_back(readValue(depth + 1));
        return Value(std::move(list));
    }
    case tagMap: {
        const std::uint32_t count = readUint32();
        if (count > availableBytes() / 2)
            throw RangeError();
        Map map;
        map.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Value k = readValue(depth + 1);
            Value v = readValue(depth + 1);
            map.emplace_back(std::move(k), std::move(v));
        }
        return Value(std::move(map));
    }
    case tagObject: {
        const std::uint32_t typeId = readUint32();
        const auto payload = readRaw(readUint32());
        const auto adapter = m_registry ? m_registry->adapterFor(typeId) : nullptr;
        if (!adapter)
            throw FormatError("no adapter registered for type id " + std::to_string(typeId));
        // The adapter sees only its own bytes: reading past them is short input, and bytes it leaves
        // (fields of a newer writer) do not disturb what follows.
        BinaryReader inner(payload, m_registry, depth + 1);
        return Value(Object{adapter->readObject(inner), adapter->objectType()});
    }
    default:
        throw FormatError("unknown value tag " + std::to_string(tag));
    }
}

void TypeRegistry::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    if (!adapter)
        throw BoxError("null adapter");
    std::lock_guard lock(m_mutex);
    const std::uint32_t id = adapter->typeId();
    if (m_byId.count(id))
        throw BoxError("an adapter is already registered for type id " + std::to_string(id));
    if (m_byType.count(adapter->objectType()))
        throw BoxError(std::string("an adapter is already registered for ") + adapter->objectType().name());
    m_byId.emplace(id, adapter);
    m_byType.emplace(adapter->objectType(), std::move(adapter));
}

bool TypeRegistry::isAdapterRegistered(std::uint32_t typeId) const {
    std::lock_guard lock(m_mutex);
    return m_byId.count(typeId) != 0;
}

std::shared_ptr<const TypeAdapter> TypeRegistry::adapterFor(std::uint32_t typeId) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_byId.find(typeId);
    return it == m_byId.end() ? nullptr : it->second;
}

std::shared_ptr<const TypeAdapter> TypeRegistry::adapterFor(std::type_index type) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

Fields readFields(BinaryReader& reader) {
    Fields fields;
    const std::uint8_t count = reader.readByte();
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t number = reader.readByte();
        fields[number] = reader.read();
    }
    return fields;
}

void writeFields(BinaryWriter& writer, const std::vector<std::pair<std::uint8_t, Value>>& fields) {
    if (fields.size() > 255)
        throw FormatError("a record holds at most 255 fields");
    writer.writeByte(std::uint8_t(fields.size()));
    for (const auto& [number, value] : fields) {
        writer.writeByte(number);
        writer.write(value);
    }
}

Bytes encodeValue(const Value& value, const TypeRegistry* registry) {
    BinaryWriter writer(registry);
    writer.write(value);
    return writer.take();
}

Value decodeValue(qvcommon::ByteView bytes, const TypeRegistry* registry) {
    BinaryReader reader(bytes, registry);
    Value value = reader.read();
    if (reader.availableBytes() != 0)
        throw FormatError("bytes left after the value");
    return value;
}

} // namespace qvbox
