#include "hardware/trezor_host/wire/byte_io.h"

namespace qvtrezor {

void ByteReader::require(std::size_t count, const char* what) const
{
    if (count > remaining())
        throw ByteReaderError(std::string("Not enough bytes to read ") + what + ": " + std::to_string(count) +
                              " wanted, " + std::to_string(remaining()) + " left");
}

std::uint8_t ByteReader::readUint8()
{
    require(1, "a byte");
    return data_[offset_++];
}

std::uint16_t ByteReader::readUint16()
{
    require(2, "a 16-bit integer");
    const auto value = static_cast<std::uint16_t>((data_[offset_] << 8) | data_[offset_ + 1]);
    offset_ += 2;
    return value;
}

std::uint32_t ByteReader::readUint32()
{
    require(4, "a 32-bit integer");
    const std::uint32_t value = (std::uint32_t(data_[offset_]) << 24) | (std::uint32_t(data_[offset_ + 1]) << 16) |
                                (std::uint32_t(data_[offset_ + 2]) << 8) | std::uint32_t(data_[offset_ + 3]);
    offset_ += 4;
    return value;
}

qvcommon::Bytes ByteReader::readBytes(std::size_t count)
{
    require(count, "bytes");
    qvcommon::Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(offset_),
                        data_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
    offset_ += count;
    return out;
}

qvcommon::Bytes ByteReader::readRest()
{
    return readBytes(remaining());
}

void ByteReader::skip(std::size_t count)
{
    require(count, "bytes to skip");
    offset_ += count;
}

void ByteWriter::writeUint16(std::uint16_t value)
{
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
}

void ByteWriter::writeUint32(std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace qvtrezor
