#pragma once
// What the decoding of one or more received packets gives: the first packet of a version-1 or THP
// message (with what its header announces) or a later packet of one, each with its data bytes.

#include "hardware/trezor_host/thp_control_byte.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace qvtrezor {

// The 5-byte head of a THP frame; `length` counts the payload and the 4 CRC bytes.
struct ThpHeaders {
    std::uint8_t rawControlByte = 0;
    std::uint16_t channel = 0;
    std::uint16_t length = 0;

    // Reads control byte, channel and length; fewer than 5 bytes left is a `ByteReaderError`.
    static ThpHeaders read(ByteReader& reader);
    std::optional<THPControlByte> controlByte() const { return decodeControlByte(rawControlByte); }
    qvcommon::Bytes asUint8List() const;
    void writeTo(ByteWriter& writer) const;

    bool operator==(const ThpHeaders&) const = default;
};

struct TrezorPackageV1 {
    std::uint16_t messageType = 0;
    std::uint32_t declaredLength = 0;
    qvcommon::Bytes data;

    bool isComplete() const { return data.size() >= declaredLength; }
    // The 9-byte version-1 header, then the data.
    qvcommon::Bytes asUint8List() const;
    bool operator==(const TrezorPackageV1&) const = default;
};

struct TrezorContinuationPacketPackageV1 {
    qvcommon::Bytes data;
    bool operator==(const TrezorContinuationPacketPackageV1&) const = default;
};

struct TrezorPackageV2 {
    ThpHeaders headers;
    // Absent until the whole frame is there.
    std::optional<std::uint32_t> crc;
    qvcommon::Bytes data;

    bool isComplete() const { return crc.has_value(); }
    // The 5 header bytes, the data and, when present, the 4 CRC bytes.
    qvcommon::Bytes asUint8List() const;
    bool operator==(const TrezorPackageV2&) const = default;
};

struct TrezorContinuationPacketPackageV2 {
    qvcommon::Bytes data;
    bool operator==(const TrezorContinuationPacketPackageV2&) const = default;
};

using TrezorPackage = std::variant<TrezorPackageV1, TrezorContinuationPacketPackageV1, TrezorPackageV2,
                                   TrezorContinuationPacketPackageV2>;

const qvcommon::Bytes& packageData(const TrezorPackage& package);
// A first version-1 packet holding its declared length, or a THP first packet with its CRC; a
// continuation on its own is never complete.
bool isComplete(const TrezorPackage& package);

} // namespace qvtrezor
