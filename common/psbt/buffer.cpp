#include "psbt/buffer.h"

#include <algorithm>
#include <cstring>

namespace qvcommon {

namespace {

const char kOutOfBounds[] = "Cannot read slice out of bounds";

} // namespace

void BufferWriter::writeUInt32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BufferWriter::writeUInt64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BufferWriter::writeVarInt(std::uint64_t v) {
    if (v < 0xFD) {
        writeUInt8(static_cast<std::uint32_t>(v));
    } else if (v <= 0xFFFF) {
        writeUInt8(0xFD);
        writeUInt8(static_cast<std::uint32_t>(v));
        writeUInt8(static_cast<std::uint32_t>(v >> 8));
    } else if (v <= 0xFFFFFFFFu) {
        writeUInt8(0xFE);
        writeUInt32(static_cast<std::uint32_t>(v));
    } else {
        writeUInt8(0xFF);
        writeUInt64(v);
    }
}

void BufferWriter::writeSlice(ByteView b) {
    if (b.empty())
        return;
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + b.size());
    std::memcpy(m_bytes.data() + at, b.data(), b.size());
}

void BufferWriter::writeVarSlice(ByteView b) {
    writeVarInt(b.size());
    writeSlice(b);
}

std::uint8_t BufferReader::readUInt8() {
    return readView(1)[0];
}

std::uint32_t BufferReader::readUInt32() {
    return readUint32LE(readView(4));
}

std::uint64_t BufferReader::readUInt64() {
    return static_cast<std::uint64_t>(readUint64LE(readView(8)));
}

ByteView BufferReader::readView(std::uint64_t n) {
    if (n > remaining())
        throw PsbtError(kOutOfBounds);
    ByteView out = m_source.subspan(m_offset, static_cast<std::size_t>(n));
    m_offset += static_cast<std::size_t>(n);
    return out;
}

Bytes BufferReader::readSlice(std::uint64_t n) {
    ByteView v = readView(n);
    return Bytes(v.begin(), v.end());
}

std::uint64_t BufferReader::readVarInt() {
    const std::uint8_t first = readUInt8();
    if (first < 0xFD)
        return first;
    if (first == 0xFD) {
        ByteView v = readView(2);
        return std::uint64_t{v[0]} | (std::uint64_t{v[1]} << 8);
    }
    if (first == 0xFE)
        return readUInt32();
    return readUInt64();
}

Bytes toVarint(std::uint64_t v) {
    BufferWriter w;
    w.writeVarInt(v);
    return w.take();
}

std::uint64_t intFromVarint(ByteView b) {
    BufferReader r(b);
    return r.readVarInt();
}

Bytes toUint8(std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v)};
}

Bytes toUint32LE(std::uint32_t v) {
    BufferWriter w;
    w.writeUInt32(v);
    return w.take();
}

Bytes toUint64LE(std::uint64_t v) {
    BufferWriter w;
    w.writeUInt64(v);
    return w.take();
}

std::uint32_t readUint32LE(ByteView b) {
    if (b.size() < 4)
        throw PsbtError(kOutOfBounds);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

std::int64_t readUint64LE(ByteView b) {
    if (b.size() < 8)
        throw PsbtError(kOutOfBounds);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(v);
}

bool listEquals(ByteView a, ByteView b) {
    return std::ranges::equal(a, b);
}

std::string toHexString(ByteView b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(b.size() * 2);
    for (std::uint8_t c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

} // namespace qvcommon
