#pragma once
// Byte tools of the PSBT and device code: an append-only writer, a bounds-checked cursor, Bitcoin
// compact-size integers, little-endian integers and hexadecimal text.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qvcommon {

// Every PSBT failure: malformed bytes, a missing required entry (its key text is the message) or a
// value the operation cannot use.
class PsbtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BufferWriter {
public:
    void writeUInt8(std::uint32_t v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    void writeUInt32(std::uint32_t v);
    void writeUInt64(std::uint64_t v);
    void writeVarInt(std::uint64_t v);
    void writeSlice(ByteView b);
    void writeVarSlice(ByteView b);
    // Room for n bytes in all, so that a writer that knows its size grows its buffer once.
    void reserve(std::size_t n) { m_bytes.reserve(n); }
    const Bytes& buffer() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// Reads never go past the end: every length is compared with the bytes left before anything is
// copied or allocated, and a short input fails with "Cannot read slice out of bounds".
class BufferReader {
public:
    explicit BufferReader(ByteView source) : m_source(source) {}

    std::uint8_t readUInt8();
    std::uint32_t readUInt32();
    std::uint64_t readUInt64();
    Bytes readSlice(std::uint64_t n);
    ByteView readView(std::uint64_t n);
    std::uint64_t readVarInt();
    Bytes readVarSlice() { return readSlice(readVarInt()); }
    ByteView readVarView() { return readView(readVarInt()); }

    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_source.size() - m_offset; }

private:
    ByteView m_source;
    std::size_t m_offset = 0;
};

Bytes toVarint(std::uint64_t v);
// The compact-size integer at the start of b.
std::uint64_t intFromVarint(ByteView b);
Bytes toUint8(std::uint32_t v);
Bytes toUint32LE(std::uint32_t v);
Bytes toUint64LE(std::uint64_t v);
// The first 4 or 8 bytes of b, little-endian; shorter input fails like a reader.
std::uint32_t readUint32LE(ByteView b);
std::int64_t readUint64LE(ByteView b);
bool listEquals(ByteView a, ByteView b);
std::string toHexString(ByteView b);

} // namespace qvcommon
