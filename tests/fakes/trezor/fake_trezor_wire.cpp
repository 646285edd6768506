#include "fake_trezor_wire.h"

#include <algorithm>

namespace qvfaketrezor {

namespace {

void putU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint16_t u16At(ByteView b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }

std::uint32_t u32At(ByteView b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

std::vector<Bytes> cut(const Bytes& frame, std::size_t packetSize, const Bytes& continuationHead, bool pad)
{
    std::vector<Bytes> packets;
    std::size_t at = std::min(frame.size(), packetSize);
    packets.emplace_back(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(at));
    while (at < frame.size()) {
        Bytes packet = continuationHead;
        const std::size_t take = std::min(frame.size() - at, packetSize - continuationHead.size());
        packet.insert(packet.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                      frame.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        packets.push_back(std::move(packet));
    }
    if (pad)
        for (auto& packet : packets)
            packet.resize(packetSize, 0);
    return packets;
}

bool isV1Start(ByteView p) { return p.size() >= 3 && p[0] == 0x3F && p[1] == 0x23 && p[2] == 0x23; }

} // namespace

std::uint32_t crc32(ByteView data)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    for (const std::uint8_t byte : data) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

Bytes thpFrame(std::uint8_t control, std::uint16_t channel, ByteView payload)
{
    Bytes out{control};
    putU16(out, channel);
    putU16(out, static_cast<std::uint16_t>(payload.size() + 4));
    out.insert(out.end(), payload.begin(), payload.end());
    putU32(out, crc32(out));
    return out;
}

Bytes v1Frame(std::uint16_t messageType, ByteView payload)
{
    Bytes out{0x3F, 0x23, 0x23};
    putU16(out, messageType);
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<Bytes> thpPackets(const Bytes& frame, std::size_t packetSize, bool pad)
{
    return cut(frame, packetSize, Bytes{0x80, frame.at(1), frame.at(2)}, pad);
}

std::vector<Bytes> v1Packets(const Bytes& frame, std::size_t packetSize, bool pad)
{
    return cut(frame, packetSize, Bytes{0x3F}, pad);
}

std::optional<HostMessage> PacketAssembler::take(ByteView packet, std::vector<std::string>& notes)
{
    if (packet.empty()) {
        notes.push_back("empty packet dropped");
        return std::nullopt;
    }
    const bool continuation = (packet[0] == 0x80) || (packet[0] == 0x3F && !isV1Start(packet));
    if (continuation) {
        const std::size_t head = packet[0] == 0x80 ? 3 : 1;
        const bool fits = (packet[0] == 0x80) ? m_kind == Kind::thp : m_kind == Kind::v1;
        if (!fits || packet.size() < head || (head == 3 && u16At(packet, 1) != m_channel)) {
            notes.push_back("continuation without an open message dropped: " + hex(packet));
            return std::nullopt;
        }
        m_bytes.insert(m_bytes.end(), packet.begin() + static_cast<std::ptrdiff_t>(head), packet.end());
        return finishIfComplete();
    }
    if (m_kind != Kind::none)
        notes.push_back("unfinished message abandoned for a new one");
    m_kind = Kind::none;
    m_bytes.assign(packet.begin(), packet.end());
    if (isV1Start(packet)) {
        if (packet.size() < 9) {
            notes.push_back("short version-1 packet dropped: " + hex(packet));
            return std::nullopt;
        }
        m_kind = Kind::v1;
        m_needed = 9 + std::size_t{u32At(packet, 5)};
    } else {
        if (packet.size() < 5) {
            notes.push_back("short THP packet dropped: " + hex(packet));
            return std::nullopt;
        }
        m_kind = Kind::thp;
        m_channel = u16At(packet, 1);
        m_needed = 5 + std::size_t{u16At(packet, 3)};
    }
    return finishIfComplete();
}

std::optional<HostMessage> PacketAssembler::finishIfComplete()
{
    if (m_bytes.size() < m_needed)
        return std::nullopt;
    const ByteView b(m_bytes.data(), m_needed);
    HostMessage message;
    if (m_kind == Kind::v1) {
        message.v1 = V1Message{u16At(b, 3), Bytes(b.begin() + 9, b.end())};
    } else {
        ThpFrame frame;
        frame.control = b[0];
        frame.channel = u16At(b, 1);
        const std::size_t length = u16At(b, 3);
        if (length >= 4) {
            frame.payload.assign(b.begin() + 5, b.begin() + static_cast<std::ptrdiff_t>(1 + length));
            frame.crcMatches = crc32(b.first(1 + length)) == u32At(b, 1 + length);
        }
        message.thp = std::move(frame);
    }
    m_kind = Kind::none;
    m_bytes.clear();
    return message;
}

std::string hex(ByteView bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

} // namespace qvfaketrezor
