#pragma once
// The THP control byte (its base values, sequence and acknowledgement bits) and the transport errors a
// device answers with in an error frame.

#include <cstdint>
#include <optional>
#include <string>

namespace qvtrezor {

enum class THPControlByte : std::uint8_t {
    handshakeInitReq = 0x00,
    handshakeInitRes = 0x01,
    handshakeCompReq = 0x02,
    handshakeCompRes = 0x03,
    encrypted = 0x04,
    ackMessage = 0x20,
    channelAllocationReq = 0x40,
    channelAllocationRes = 0x41,
    error = 0x42,
    ping = 0x43,
    pong = 0x44,
    continuationPacket = 0x80,
};

// Sequence bit 4 and acknowledgement bit 3 are cleared before the base value is looked up; 0x80 (a
// continuation) and every other byte give nothing.
std::optional<THPControlByte> decodeControlByte(std::uint8_t byte);
// "THPControlByte.<member>"
std::string toString(THPControlByte member);

enum class TrezorChannelError { busy, unallocatedChannel, decryptionFailed, deviceLocked, unknown };

// The code a device sends as the first payload byte of an error frame; `unknown` has none.
std::optional<std::uint8_t> code(TrezorChannelError error);
// "ThpTransportBusy", "ThpUnallocatedChannel", "ThpDecryptionFailed", "ThpDeviceLocked", "ThpUnknownError"
std::string message(TrezorChannelError error);
// The member carrying `code`, else `unknown`.
TrezorChannelError channelErrorFromCode(std::uint8_t code);
// "TrezorChannelError.<member>"
std::string toString(TrezorChannelError error);

} // namespace qvtrezor
