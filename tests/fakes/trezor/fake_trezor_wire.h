#pragma once
// The device end of the Trezor framing for the fake devices: its own CRC-32, THP and version-1 frames,
// their cutting into padded packets and the reassembly of what a host writes. Shares no code with the
// host's wire layer, so that each checks the other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvfaketrezor {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kBlePacketSize = 244;
inline constexpr std::size_t kUsbPacketSize = 64;
inline constexpr std::uint16_t kBroadcastChannel = 0xFFFF;

// IEEE 802.3 CRC-32 (reflected, preset and result inverted), computed bit by bit.
std::uint32_t crc32(ByteView data);

// control byte, channel, L = payload size + 4, payload, CRC-32 of all of it: big-endian.
Bytes thpFrame(std::uint8_t control, std::uint16_t channel, ByteView payload);
// 0x3F 0x23 0x23, message type, payload length, payload.
Bytes v1Frame(std::uint16_t messageType, ByteView payload);

// Packets of `packetSize` bytes, the last zero-padded unless `pad` is false. A THP continuation carries
// 0x80 and the channel; a version-1 continuation carries 0x3F.
std::vector<Bytes> thpPackets(const Bytes& frame, std::size_t packetSize, bool pad = true);
std::vector<Bytes> v1Packets(const Bytes& frame, std::size_t packetSize, bool pad = true);

struct ThpFrame {
    std::uint8_t control = 0;
    std::uint16_t channel = 0;
    Bytes payload;
    bool crcMatches = false;
};

struct V1Message {
    std::uint16_t type = 0;
    Bytes payload;
};

// What a host wrote, whole: a THP frame or a version-1 message.
struct HostMessage {
    std::optional<ThpFrame> thp;
    std::optional<V1Message> v1;
};

// Collects packets (a whole frame in one packet, or a first packet and continuations, padding
// ignored) into messages. A packet that cannot belong anywhere is dropped with a note.
class PacketAssembler {
public:
    std::optional<HostMessage> take(ByteView packet, std::vector<std::string>& notes);

private:
    enum class Kind { none, thp, v1 };
    Kind m_kind = Kind::none;
    Bytes m_bytes;
    std::size_t m_needed = 0;
    std::uint16_t m_channel = 0;

    std::optional<HostMessage> finishIfComplete();
};

std::string hex(ByteView bytes);

} // namespace qvfaketrezor
