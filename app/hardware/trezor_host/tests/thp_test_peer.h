#pragma once
// Test stand-in for a device's side of a THP channel after its handshake: reads the frames the host
// writes and writes the answers a device sends. Built on OpenSSL and libsodium only (its own CRC-32,
// framing and AES-256-GCM), so that it shares no code with the host it checks.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace thptestpeer {

using Buffer = std::vector<std::uint8_t>;

class PeerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// IEEE 802.3 CRC-32, computed bit by bit.
std::uint32_t crc32(const Buffer& data);

// A THP frame taken apart; the CRC has been checked.
struct Frame {
    std::uint8_t control = 0;
    std::uint16_t channel = 0;
    Buffer payload;
};

// Refuses a frame whose length field disagrees with its size or whose CRC is wrong.
Frame parseFrame(const Buffer& frame);
Buffer buildFrame(std::uint8_t control, std::uint16_t channel, const Buffer& payload);

// AES-256-GCM with the 12-byte IV of a THP nonce (four zero bytes, then the nonce big-endian) and no
// associated data; open fails with PeerError on a bad tag.
Buffer seal(const Buffer& key, std::uint64_t nonce, const Buffer& plaintext);
Buffer open(const Buffer& key, std::uint64_t nonce, const Buffer& sealed);

Buffer randomBuffer(std::size_t size);

struct Message {
    std::uint8_t sessionId = 0;
    std::uint16_t type = 0;
    Buffer body;
};

Buffer sha256(const Buffer& data);

// The device end of a channel, with its own sequence bits and nonces, and the transport keys a
// handshake would have agreed on (no key agreement runs here). Its receive nonce follows the host's
// send nonce; its send nonce starts at 1 because the handshake completion answer used 0.
class ThpTestPeer {
public:
    ThpTestPeer(std::uint16_t channel, Buffer hostToDeviceKey, Buffer deviceToHostKey);

    // The allocation answer on the broadcast channel: the request's nonce, the peer's channel id and
    // the property bytes.
    Buffer answerCreateChannel(const Buffer& request, const Buffer& properties);
    // Takes the host's ephemeral key (kept in lastPayload) and answers 96 random bytes.
    Buffer answerHandshakeInit(const Buffer& request);
    // Takes the completion request (sequence bit 1; its payload kept in lastPayload) and answers the
    // pairing state byte sealed under nonce 0.
    Buffer answerHandshakeCompletion(const Buffer& request, std::uint8_t pairingState);
    const Buffer& lastPayload() const { return lastPayload_; }

    // An encrypted request of the host: control byte 0x04 with the sequence bit the peer expects.
    Message readEncrypted(const Buffer& frame);
    Buffer writeEncrypted(const Message& message);
    // The host's acknowledgement of the peer's last frame: its bit must equal that frame's sequence bit.
    void readAck(const Buffer& frame);

    std::uint64_t sendNonce() const { return sendNonce_; }
    std::uint64_t recvNonce() const { return recvNonce_; }
    std::uint8_t sendBit() const { return sendBit_; }
    std::uint8_t recvBit() const { return recvBit_; }

private:
    std::uint16_t channel_;
    Buffer hostToDeviceKey_;
    Buffer deviceToHostKey_;
    std::uint64_t sendNonce_ = 1;
    std::uint64_t recvNonce_ = 0;
    std::uint8_t sendBit_ = 0;
    std::uint8_t recvBit_ = 0;
    std::uint8_t lastSentBit_ = 0;
    Buffer lastPayload_;
};

} // namespace thptestpeer
