#include "hardware/trezor_host/wire/trezor_decoder.h"

#include <algorithm>

namespace qvtrezor {

namespace {

constexpr std::uint8_t kV1Marker = 0x3F;
constexpr std::uint8_t kV1Magic = 0x23;
constexpr std::uint8_t kThpContinuation = 0x80;
constexpr std::size_t kCrcSize = 4;

// L counts the CRC; a smaller one announces a negative payload.
std::size_t payloadSize(std::uint16_t length) {
    if (length < kCrcSize)
        throw ByteReaderError("THP length " + std::to_string(length) + " is shorter than its CRC");
    return length - kCrcSize;
}

std::uint32_t bigEndian32(qvcommon::ByteView bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

} // namespace

TrezorPackage TrezorDecoder::decodePackage(qvcommon::ByteView packet) {
    ByteReader reader(packet);
    const std::uint8_t first = reader.readUint8();
    if (first == kV1Marker) {
        if (packet.size() >= 3 && packet[1] == kV1Magic && packet[2] == kV1Magic) {
            reader.skip(2);
            TrezorPackageV1 package;
            package.messageType = reader.readUint16();
            package.declaredLength = reader.readUint32();
            package.data =
                reader.readBytes(std::min<std::size_t>(package.declaredLength, reader.remaining()));
            return package;
        }
        return TrezorContinuationPacketPackageV1{reader.readRest()};
    }
    if (first == kThpContinuation) {
        reader.skip(2);
        return TrezorContinuationPacketPackageV2{reader.readRest()};
    }
    TrezorPackageV2 package;
    package.headers.rawControlByte = first;
    package.headers.channel = reader.readUint16();
    package.headers.length = reader.readUint16();
    const std::size_t payload = payloadSize(package.headers.length);
    if (reader.remaining() < package.headers.length) {
        package.data = reader.readRest();
        return package;
    }
    package.data = reader.readBytes(payload);
    package.crc = reader.readUint32();
    return package;
}

TrezorPackageV1 TrezorDecoder::reconstructV1Payload(std::span<const TrezorPackage> packages) {
    TrezorPackageV1 result;
    if (!packages.empty())
        if (const auto* first = std::get_if<TrezorPackageV1>(&packages.front())) {
            result.messageType = first->messageType;
            result.declaredLength = first->declaredLength;
        }
    for (const auto& package : packages) {
        const auto& data = packageData(package);
        result.data.insert(result.data.end(), data.begin(), data.end());
    }
    return result;
}

TrezorPackageV2 TrezorDecoder::reconstructV2Payload(std::span<const TrezorPackage> packages) {
    const TrezorPackageV2* last = nullptr;
    qvcommon::Bytes joined;
    for (const auto& package : packages) {
        if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
            last = v2;
        const auto& data = packageData(package);
        joined.insert(joined.end(), data.begin(), data.end());
    }
    if (!last)
        throw TrezorReassemblyError("No THP first packet among the packets to join");
    TrezorPackageV2 result;
    result.headers = last->headers;
    const std::size_t payload = payloadSize(result.headers.length);
    if (joined.size() < result.headers.length) {
        result.data = std::move(joined);
        return result;
    }
    result.data.assign(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(payload));
    result.crc = bigEndian32(qvcommon::ByteView(joined).subspan(payload, kCrcSize));
    return result;
}

} // namespace qvtrezor
