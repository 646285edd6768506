#pragma once
// The byte form of values and the registry of record types. A record type is written by its adapter
// through a BinaryWriter and read back through a BinaryReader; the value encoding wraps each object
// with its type id and length, so a reader always knows which adapter to call and where it ends.

#include "boxstore/errors.h"
#include "boxstore/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvbox {

class TypeRegistry;

class BinaryWriter {
public:
    // Objects can be written only when a registry is given.
    explicit BinaryWriter(const TypeRegistry* registry = nullptr) : m_registry(registry) {}

    void writeByte(std::uint8_t b) { m_bytes.push_back(b); }
    void writeUint32(std::uint32_t v);
    void writeInt64(std::int64_t v);
    void writeRaw(qvcommon::ByteView bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // The self-describing form: a kind tag, then the value.
    void write(const Value& value);

    const Bytes& bytes() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    const TypeRegistry* m_registry;
    Bytes m_bytes;
};

// Reads from a borrowed buffer; every read past its end throws RangeError and consumes nothing.
class BinaryReader {
public:
    explicit BinaryReader(qvcommon::ByteView input, const TypeRegistry* registry = nullptr)
        : m_input(input), m_registry(registry) {}

    std::uint8_t readByte();
    std::uint32_t readUint32();
    std::int64_t readInt64();
    qvcommon::ByteView readRaw(std::size_t n);
    Value read();

    std::size_t availableBytes() const { return m_input.size() - m_pos; }
    std::size_t position() const { return m_pos; }

private:
    // An object's own reader starts below the depth of the value that holds it, so that records
    // holding records count toward the same nesting limit as lists do.
    BinaryReader(qvcommon::ByteView input, const TypeRegistry* registry, int depth)
        : m_input(input), m_registry(registry), m_depth(depth) {}

    Value readValue(int depth);

    qvcommon::ByteView m_input;
    const TypeRegistry* m_registry;
    int m_depth = 0;
    std::size_t m_pos = 0;
};

// Reads and writes one record type under a fixed numeric id.
class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    virtual std::uint32_t typeId() const = 0;
    virtual std::type_index objectType() const = 0;
    virtual std::shared_ptr<void> readObject(BinaryReader& reader) const = 0;
    virtual void writeObject(BinaryWriter& writer, const void* object) const = 0;
};

// The usual base of an adapter for the C++ type T.
template <class T> class Adapter : public TypeAdapter {
public:
    virtual T read(BinaryReader& reader) const = 0;
    virtual void write(BinaryWriter& writer, const T& record) const = 0;

    std::type_index objectType() const final { return typeid(T); }
    std::shared_ptr<void> readObject(BinaryReader& reader) const final {
        return std::make_shared<T>(read(reader));
    }
    void writeObject(BinaryWriter& writer, const void* object) const final {
        write(writer, *static_cast<const T*>(object));
    }
};

// Adapters by type id and by C++ type. Registration is for the life of the registry.
class TypeRegistry {
public:
    // Throws BoxError when the id or the C++ type already has an adapter.
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    bool isAdapterRegistered(std::uint32_t typeId) const;
    // Null when none is registered.
    std::shared_ptr<const TypeAdapter> adapterFor(std::uint32_t typeId) const;
    std::shared_ptr<const TypeAdapter> adapterFor(std::type_index type) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, std::shared_ptr<const TypeAdapter>> m_byId;
    std::unordered_map<std::type_index, std::shared_ptr<const TypeAdapter>> m_byType;
};

// The field form of records: one byte with the number of fields, then for each field one byte with
// its number followed by its value. A later field of the same number replaces an earlier one.
using Fields = std::map<std::uint8_t, Value>;
Fields readFields(BinaryReader& reader);
void writeFields(BinaryWriter& writer, const std::vector<std::pair<std::uint8_t, Value>>& fields);

// Encodes one value (with its kind tag) into fresh bytes, and back; decode needs the whole input to
// be one value.
Bytes encodeValue(const Value& value, const TypeRegistry* registry);
Value decodeValue(qvcommon::ByteView bytes, const TypeRegistry* registry);

} // namespace qvbox
