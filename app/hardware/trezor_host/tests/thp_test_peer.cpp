#include "thp_test_peer.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

namespace thptestpeer {

namespace {

constexpr std::size_t kTag = 16;

void putU16(Buffer& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint16_t getU16(const Buffer& in, std::size_t at) {
    return static_cast<std::uint16_t>((in.at(at) << 8) | in.at(at + 1));
}

std::array<std::uint8_t, 12> iv(std::uint64_t nonce) {
    std::array<std::uint8_t, 12> out{};
    for (int i = 0; i < 8; ++i)
        out[11 - i] = static_cast<std::uint8_t>(nonce >> (8 * i));
    return out;
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Ctx cipher(const Buffer& key, std::uint64_t nonce, bool encrypt) {
    if (key.size() != 32)
        throw PeerError("peer key must be 32 bytes");
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const auto ivBytes = iv(nonce);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), ivBytes.data(),
                                  encrypt ? 1 : 0) != 1)
        throw PeerError("peer cipher set-up failed");
    return ctx;
}

} // namespace

std::uint32_t crc32(const Buffer& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const auto byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

Frame parseFrame(const Buffer& frame) {
    if (frame.size() < 9)
        throw PeerError("frame shorter than header and CRC");
    const std::uint16_t length = getU16(frame, 3);
    if (length < 4 || frame.size() != 5u + length)
        throw PeerError("frame length field disagrees with its size");
    const Buffer covered(frame.begin(), frame.end() - 4);
    std::uint32_t received = 0;
    for (std::size_t i = frame.size() - 4; i < frame.size(); ++i)
        received = (received << 8) | frame[i];
    if (crc32(covered) != received)
        throw PeerError("frame CRC is wrong");
    return Frame{frame[0], getU16(frame, 1), Buffer(frame.begin() + 5, frame.end() - 4)};
}

Buffer buildFrame(std::uint8_t control, std::uint16_t channel, const Buffer& payload) {
    Buffer out{control};
    putU16(out, channel);
    putU16(out, static_cast<std::uint16_t>(payload.size() + 4));
    out.insert(out.end(), payload.begin(), payload.end());
    const std::uint32_t crc = crc32(out);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
    return out;
}

Buffer seal(const Buffer& key, std::uint64_t nonce, const Buffer& plaintext) {
    auto ctx = cipher(key, nonce, true);
    Buffer out(plaintext.size() + kTag);
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                         static_cast<int>(plaintext.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, out.data() + plaintext.size()) != 1)
        throw PeerError("peer encryption failed");
    return out;
}

Buffer open(const Buffer& key, std::uint64_t nonce, const Buffer& sealed) {
    if (sealed.size() < kTag)
        throw PeerError("sealed data shorter than its tag");
    auto ctx = cipher(key, nonce, false);
    const std::size_t size = sealed.size() - kTag;
    Buffer out(size);
    Buffer tag(sealed.end() - kTag, sealed.end());
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, sealed.data(), static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        throw PeerError("peer decryption failed: tag does not authenticate");
    return out;
}

Buffer randomBuffer(std::size_t size) {
    if (sodium_init() < 0)
        throw PeerError("libsodium did not start");
    Buffer out(size);
    randombytes_buf(out.data(), out.size());
    return out;
}

ThpTestPeer::ThpTestPeer(std::uint16_t channel, Buffer hostToDeviceKey, Buffer deviceToHostKey)
    : channel_(channel), hostToDeviceKey_(std::move(hostToDeviceKey)),
      deviceToHostKey_(std::move(deviceToHostKey)) {}

Message ThpTestPeer::readEncrypted(const Buffer& frame) {
    const Frame parsed = parseFrame(frame);
    if (parsed.control != (0x04 | (recvBit_ << 4)))
        throw PeerError("unexpected control byte " + std::to_string(parsed.control));
    if (parsed.channel != channel_)
        throw PeerError("frame for another channel");
    const Buffer plain = open(hostToDeviceKey_, recvNonce_, parsed.payload);
    if (plain.size() < 3)
        throw PeerError("plaintext shorter than session id and type");
    ++recvNonce_;
    recvBit_ ^= 1;
    return Message{plain[0], getU16(plain, 1), Buffer(plain.begin() + 3, plain.end())};
}

Buffer ThpTestPeer::writeEncrypted(const Message& message) {
    Buffer plain{message.sessionId};
    putU16(plain, message.type);
    plain.insert(plain.end(), message.body.begin(), message.body.end());
    const Buffer frame = buildFrame(static_cast<std::uint8_t>(0x04 | (sendBit_ << 4)), channel_,
                                    seal(deviceToHostKey_, sendNonce_, plain));
    lastSentBit_ = sendBit_;
    ++sendNonce_;
    sendBit_ ^= 1;
    return frame;
}

void ThpTestPeer::readAck(const Buffer& frame) {
    const Frame parsed = parseFrame(frame);
    if (parsed.control != (0x20 | (lastSentBit_ << 3)) || parsed.channel != channel_ ||
        !parsed.payload.empty())
        throw PeerError("acknowledgement does not match the last answer: " + std::to_string(parsed.control));
}

Buffer ThpTestPeer::answerCreateChannel(const Buffer& request, const Buffer& properties) {
    const Frame parsed = parseFrame(request);
    if (parsed.control != 0x40 || parsed.channel != 0xFFFF || parsed.payload.size() != 8)
        throw PeerError("not a channel allocation request");
    Buffer payload = parsed.payload;
    putU16(payload, channel_);
    payload.insert(payload.end(), properties.begin(), properties.end());
    return buildFrame(0x41, 0xFFFF, payload);
}

Buffer ThpTestPeer::answerHandshakeInit(const Buffer& request) {
    const Frame parsed = parseFrame(request);
    if (parsed.control != 0x00 || parsed.channel != channel_ || parsed.payload.size() != 33 ||
        parsed.payload[32] != 0)
        throw PeerError("not a handshake initiation request");
    lastPayload_ = Buffer(parsed.payload.begin(), parsed.payload.begin() + 32);
    lastSentBit_ = 0;
    return buildFrame(0x01, channel_, randomBuffer(32 + 48 + 16));
}

Buffer ThpTestPeer::answerHandshakeCompletion(const Buffer& request, std::uint8_t pairingState) {
    const Frame parsed = parseFrame(request);
    if (parsed.control != 0x12 || parsed.channel != channel_)
        throw PeerError("not a handshake completion request with sequence bit 1");
    lastPayload_ = parsed.payload;
    lastSentBit_ = 1;
    return buildFrame(0x13, channel_, seal(deviceToHostKey_, 0, Buffer{pairingState}));
}

Buffer sha256(const Buffer& data) {
    Buffer out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr) != 1)
        throw PeerError("peer SHA-256 failed");
    out.resize(size);
    return out;
}

} // namespace thptestpeer
