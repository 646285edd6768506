#include "hardware/trezor_host/thp_control_byte.h"

#include <array>

namespace qvtrezor {

std::optional<THPControlByte> decodeControlByte(std::uint8_t byte)
{
    const std::uint8_t plain = byte & 0xE7;
    if (plain <= 0x04)
        return static_cast<THPControlByte>(plain);
    if ((byte & 0xF7) == 0x20)
        return THPControlByte::ackMessage;
    if (byte >= 0x40 && byte <= 0x44)
        return static_cast<THPControlByte>(byte);
    return std::nullopt;
}

std::string toString(THPControlByte member)
{
    switch (member) {
    case THPControlByte::handshakeInitReq: return "THPControlByte.handshakeInitReq";
    case THPControlByte::handshakeInitRes: return "THPControlByte.handshakeInitRes";
    case THPControlByte::handshakeCompReq: return "THPControlByte.handshakeCompReq";
    case THPControlByte::handshakeCompRes: return "THPControlByte.handshakeCompRes";
    case THPControlByte::encrypted: return "THPControlByte.encrypted";
    case THPControlByte::ackMessage: return "THPControlByte.ackMessage";
    case THPControlByte::channelAllocationReq: return "THPControlByte.channelAllocationReq";
    case THPControlByte::channelAllocationRes: return "THPControlByte.channelAllocationRes";
    case THPControlByte::error: return "THPControlByte.error";
    case THPControlByte::ping: return "THPControlByte.ping";
    case THPControlByte::pong: return "THPControlByte.pong";
    case THPControlByte::continuationPacket: return "THPControlByte.continuationPacket";
    }
    return "THPControlByte.unknown";
}

namespace {

struct ChannelErrorRow {
    TrezorChannelError error;
    std::uint8_t code;
    const char* name;
    const char* message;
};

// The transport-error codes of the published THP definition; this table is the one place that holds them.
constexpr std::array<ChannelErrorRow, 4> kChannelErrors{{
    {TrezorChannelError::busy, 1, "busy", "ThpTransportBusy"},
    {TrezorChannelError::unallocatedChannel, 2, "unallocatedChannel", "ThpUnallocatedChannel"},
    {TrezorChannelError::decryptionFailed, 3, "decryptionFailed", "ThpDecryptionFailed"},
    {TrezorChannelError::deviceLocked, 5, "deviceLocked", "ThpDeviceLocked"},
}};

} // namespace

std::optional<std::uint8_t> code(TrezorChannelError error)
{
    for (const auto& row : kChannelErrors)
        if (row.error == error)
            return row.code;
    return std::nullopt;
}

std::string message(TrezorChannelError error)
{
    for (const auto& row : kChannelErrors)
        if (row.error == error)
            return row.message;
    return "ThpUnknownError";
}

TrezorChannelError channelErrorFromCode(std::uint8_t value)
{
    for (const auto& row : kChannelErrors)
        if (row.code == value)
            return row.error;
    return TrezorChannelError::unknown;
}

std::string toString(TrezorChannelError error)
{
    for (const auto& row : kChannelErrors)
        if (row.error == error)
            return std::string("TrezorChannelError.") + row.name;
    return "TrezorChannelError.unknown";
}

} // namespace qvtrezor
