#pragma once
// Big-endian reading and writing of Trezor frames. Device answers are hostile input: every read checks
// the bytes left first and fails with `ByteReaderError`, never reading past the end.

#include "qvcommon/bytes.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qvtrezor {

class ByteReaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    explicit ByteReader(qvcommon::ByteView data) : data_(data) {}

    std::size_t remaining() const { return data_.size() - offset_; }
    std::size_t offset() const { return offset_; }

    std::uint8_t readUint8();
    std::uint16_t readUint16();
    std::uint32_t readUint32();
    // Exactly `count` bytes, or a `ByteReaderError` when fewer are left.
    qvcommon::Bytes readBytes(std::size_t count);
    // Everything that is left.
    qvcommon::Bytes readRest();
    void skip(std::size_t count);

private:
    void require(std::size_t count, const char* what) const;

    qvcommon::ByteView data_;
    std::size_t offset_ = 0;
};

class ByteWriter {
public:
    void writeUint8(std::uint8_t value) { bytes_.push_back(value); }
    void writeUint16(std::uint16_t value);
    void writeUint32(std::uint32_t value);
    void writeBytes(qvcommon::ByteView data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    const qvcommon::Bytes& bytes() const { return bytes_; }
    qvcommon::Bytes take() { return std::move(bytes_); }

private:
    qvcommon::Bytes bytes_;
};

} // namespace qvtrezor
