#include "fake_trezor_device.h"

#include "fake_trezor_crypto.h"

#include <trezor_messages/messages_common.pb.h>
#include <trezor_messages/messages_thp.pb.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <tuple>

namespace qvfaketrezor {

namespace thp = hw::trezor::messages::thp;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string stringOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes concat(std::initializer_list<ByteView> parts)
{
    Bytes out;
    for (const auto part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t size)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + size));
}

bool equalBytes(const Bytes& a, const Bytes& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

template <class Message> bool parse(Message& message, const Bytes& body)
{
    return message.ParsePartialFromArray(body.data(), static_cast<int>(body.size()));
}

template <class Message> Reply reply(std::uint16_t type, const Message& message)
{
    return {type, bytesOf(message.SerializePartialAsString())};
}

// FailureType numbers the device answers with.
constexpr int kUnexpectedMessage = 1, kDataError = 3, kUnallocatedSession = 16, kInvalidProtocol = 17;

std::string codeFrom(const Bytes& digest)
{
    std::uint32_t value = 0;
    for (const std::uint8_t b : digest)
        value = static_cast<std::uint32_t>((std::uint64_t{value} * 256 + b) % 1000000);
    char text[8];
    std::snprintf(text, sizeof text, "%06u", value);
    return text;
}

} // namespace

struct FakeTrezorThpDevice::Channel {
    enum class Stage { allocated, initAnswered, transport };
    std::uint16_t id = 0;
    Stage stage = Stage::allocated;
    Bytes h, ck, k;
    Bytes ephemeralPrivate, ephemeralPublic, hostStaticPublic;
    Bytes hostToDevice, deviceToHost;
    std::uint64_t sendNonce = 0, recvNonce = 0;
    std::uint8_t sendSeq = 0, recvSeq = 0, lastSentSeq = 0;
    bool sentAny = false;
    bool knownHost = false;
    bool codeEntryPassed = false;
    bool paired = false;
    bool pairingRequested = false;
    Bytes codeSecret, revealedSecret, cpacePrivate;
    bool commitmentSent = false;
    std::set<std::uint8_t> sessions;
    PendingPrompts prompts;

    Bytes frame(std::uint8_t base, const Bytes& payload)
    {
        const auto control = static_cast<std::uint8_t>(base | (sendSeq << 4));
        lastSentSeq = sendSeq;
        sentAny = true;
        sendSeq ^= 1;
        return thpFrame(control, id, payload);
    }
};

FakeTrezorThpDevice::FakeTrezorThpDevice(ThpDeviceOptions options) : m_options(std::move(options))
{
    if (m_options.identity && m_options.identity->size() != 64)
        throw std::invalid_argument("a device identity is 64 bytes");
    m_staticPrivate = m_options.identity ? Bytes(m_options.identity->begin(), m_options.identity->begin() + 32)
                                         : randomBytes(32);
    m_staticPublic = x25519Base(m_staticPrivate);
    m_credentialKey = m_options.identity ? Bytes(m_options.identity->begin() + 32, m_options.identity->end())
                                         : randomBytes(32);
    thp::ThpDeviceProperties properties;
    properties.set_internal_model(m_options.internalModel);
    properties.set_model_variant(m_options.modelVariant);
    properties.set_protocol_version_major(m_options.protocolVersionMajor);
    properties.set_protocol_version_minor(m_options.protocolVersionMinor);
    for (const int method : m_options.pairingMethods)
        properties.add_pairing_methods(static_cast<thp::ThpPairingMethod>(method));
    m_propertiesBytes = bytesOf(properties.SerializePartialAsString());
}

FakeTrezorThpDevice::~FakeTrezorThpDevice() = default;

void FakeTrezorThpDevice::forgetChannels() { m_channels.clear(); }

std::vector<std::uint16_t> FakeTrezorThpDevice::messageTypes() const
{
    std::vector<std::uint16_t> out;
    for (const auto& r : m_received)
        if (r.messageType && r.control != 0x3F)
            out.push_back(*r.messageType);
    return out;
}

std::vector<Bytes> FakeTrezorThpDevice::feed(ByteView packet)
{
    if (m_linkDropped) {
        m_notes.push_back("packet while the link is down dropped");
        return {};
    }
    auto message = m_assembler.take(packet, m_notes);
    if (!message)
        return {};
    return message->v1 ? handleV1(*message->v1) : handleThp(*message->thp);
}

std::vector<Bytes> FakeTrezorThpDevice::handleV1(const V1Message& message)
{
    m_received.push_back({0x3F, 0, message.type, 0});
    Script script;
    if (!m_scripts.empty()) {
        script = std::move(m_scripts.front());
        m_scripts.pop_front();
    }
    if (script.silence) {
        m_notes.push_back("request silenced");
        return {};
    }
    // A device that speaks only THP refuses the older protocol.
    auto frame = v1Frame(type::failure, encodeFailure({kInvalidProtocol, "Invalid protocol"}));
    return packetsOf({std::move(frame)}, kUsbPacketSize, v1Packets, script, m_linkDropped);
}

std::vector<Bytes> FakeTrezorThpDevice::handleThp(const ThpFrame& f)
{
    if (!f.crcMatches) {
        m_notes.push_back("frame with a bad CRC dropped");
        return {};
    }
    m_received.push_back({f.control, f.channel, std::nullopt, 0});
    const auto found = m_channels.find(f.channel);
    Channel* channel = found == m_channels.end() ? nullptr : found->second.get();

    if ((f.control & 0xF7) == 0x20) {
        const int bit = (f.control >> 3) & 1;
        if (!channel || !channel->sentAny)
            m_notes.push_back("acknowledgement with nothing to acknowledge on channel " + std::to_string(f.channel));
        else if (bit != channel->lastSentSeq)
            m_notes.push_back("acknowledgement bit " + std::to_string(bit) + " for a frame with sequence bit " +
                              std::to_string(channel->lastSentSeq));
        if (!f.payload.empty())
            m_notes.push_back("acknowledgement with a payload");
        return {};
    }

    Script script;
    if (!m_scripts.empty()) {
        script = std::move(m_scripts.front());
        m_scripts.pop_front();
    }
    if (script.silence) {
        m_notes.push_back("request silenced");
        return {};
    }
    std::vector<Bytes> frames;
    const auto ackBit = static_cast<std::uint8_t>(f.control == 0x40 ? 0 : (f.control >> 4) & 1);
    for (int i = 0; i < script.acksBefore; ++i)
        frames.push_back(thpFrame(static_cast<std::uint8_t>(0x20 | (ackBit << 3)), f.channel, {}));

    const auto base = static_cast<std::uint8_t>(f.control & 0xE7);
    if ((script.failure || !script.prompts.empty()) && base != 0x04)
        m_notes.push_back("a Failure or prompt answers only an encrypted message; script ignored");
    std::optional<Bytes> answer;
    if (script.transportError)
        answer = errorFrame(f.channel, *script.transportError);
    else if (f.control == 0x40)
        answer = allocate(f, script);
    else if (!channel)
        answer = errorFrame(f.channel, TransportError::unallocatedChannel);
    else if (m_locked && base <= 0x04)
        answer = errorFrame(f.channel, TransportError::deviceLocked);
    else if (base == 0x00)
        answer = handshakeInit(*channel, f);
    else if (base == 0x02)
        answer = handshakeCompletion(*channel, f);
    else if (base == 0x04)
        answer = encrypted(*channel, f, script);
    else
        m_notes.push_back("frame with control byte " + std::to_string(f.control) + " ignored");
    if (!answer || answer->empty())
        return {};
    frames.push_back(std::move(*answer));
    return deliver(std::move(frames), script);
}

Bytes FakeTrezorThpDevice::allocate(const ThpFrame& f, const Script& script)
{
    if (f.channel != kBroadcastChannel)
        m_notes.push_back("channel allocation on channel " + std::to_string(f.channel));
    if (f.payload.size() != 8)
        m_notes.push_back("channel allocation nonce of " + std::to_string(f.payload.size()) + " bytes");
    Bytes nonce = f.payload;
    if (script.wrongAllocationNonce) {
        if (nonce.empty())
            nonce.push_back(0);
        nonce[0] ^= 0xFF;
    }
    if (m_nextChannel == kBroadcastChannel)
        m_nextChannel = 1;
    const std::uint16_t id = m_nextChannel++;
    auto channel = std::make_unique<Channel>();
    channel->id = id;
    m_channels[id] = std::move(channel);
    m_lastChannel = id;
    const Bytes payload = concat({nonce, Bytes{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)},
                                  m_propertiesBytes});
    return thpFrame(0x41, kBroadcastChannel, payload);
}

Bytes FakeTrezorThpDevice::handshakeInit(Channel& channel, const ThpFrame& f)
{
    if (f.payload.size() != 33) {
        m_notes.push_back("handshake initiation with " + std::to_string(f.payload.size()) + " payload bytes");
        return {};
    }
    if (f.payload[32] != 0x00)
        m_notes.push_back("handshake initiation ends in byte " + std::to_string(f.payload[32]));
    const std::uint16_t id = channel.id;
    channel = Channel{};
    channel.id = id;
    const Bytes hostEphemeral = slice(f.payload, 0, 32);
    const Bytes name = protocolName();
    channel.h = sha256({name, m_propertiesBytes});
    channel.h = sha256({channel.h, hostEphemeral});
    channel.h = sha256({channel.h, slice(f.payload, 32, 1)});
    channel.ephemeralPrivate = randomBytes(32);
    channel.ephemeralPublic = x25519Base(channel.ephemeralPrivate);
    channel.h = sha256({channel.h, channel.ephemeralPublic});
    std::tie(channel.ck, channel.k) = hkdf(name, x25519(channel.ephemeralPrivate, hostEphemeral));
    // The static key travels masked by a scalar both ends derive from it and the ephemeral key.
    const Bytes mask = sha256({m_staticPublic, channel.ephemeralPublic});
    const Bytes maskedStatic = x25519(mask, m_staticPublic);
    const Bytes encryptedStatic = aesGcmSeal(channel.k, ivFromNonce(0), channel.h, maskedStatic);
    channel.h = sha256({channel.h, encryptedStatic});
    std::tie(channel.ck, channel.k) = hkdf(channel.ck, x25519(m_staticPrivate, x25519(mask, hostEphemeral)));
    const Bytes tag = aesGcmSeal(channel.k, ivFromNonce(0), channel.h, {});
    channel.h = sha256({channel.h, tag});
    channel.stage = Channel::Stage::initAnswered;
    channel.recvSeq = 1;
    return channel.frame(0x01, concat({channel.ephemeralPublic, encryptedStatic, tag}));
}

Bytes FakeTrezorThpDevice::handshakeCompletion(Channel& channel, const ThpFrame& f)
{
    if (channel.stage != Channel::Stage::initAnswered) {
        m_notes.push_back("handshake completion without a handshake initiation");
        return {};
    }
    const int seq = (f.control >> 4) & 1;
    if (seq != channel.recvSeq)
        m_notes.push_back("handshake completion with sequence bit " + std::to_string(seq));
    if (f.payload.size() < 48 + 16) {
        m_notes.push_back("handshake completion with " + std::to_string(f.payload.size()) + " payload bytes");
        return errorFrame(channel.id, TransportError::decryptionFailed);
    }
    const Bytes hostEncryptedStatic = slice(f.payload, 0, 48);
    const Bytes encryptedPayload = slice(f.payload, 48, f.payload.size() - 48);
    const auto hostStatic = aesGcmOpen(channel.k, ivFromNonce(1), channel.h, hostEncryptedStatic);
    if (!hostStatic)
        return errorFrame(channel.id, TransportError::decryptionFailed);
    Bytes h = sha256({channel.h, hostEncryptedStatic});
    auto [ck, k] = hkdf(channel.ck, x25519(channel.ephemeralPrivate, *hostStatic));
    const auto payload = aesGcmOpen(k, ivFromNonce(0), h, encryptedPayload);
    if (!payload)
        return errorFrame(channel.id, TransportError::decryptionFailed);
    channel.h = sha256({h, encryptedPayload});
    std::tie(channel.hostToDevice, channel.deviceToHost) = hkdf(ck, {});
    channel.hostStaticPublic = *hostStatic;
    thp::ThpHandshakeCompletionReqNoisePayload noise;
    if (!parse(noise, *payload))
        m_notes.push_back("handshake payload does not parse");
    std::uint8_t pairingState = 0;
    if (noise.has_host_pairing_credential()) {
        if (const auto autoconnect = checkCredential(bytesOf(noise.host_pairing_credential()), *hostStatic)) {
            channel.knownHost = true;
            pairingState = *autoconnect ? 2 : 1;
        }
    }
    m_lastPairingState = pairingState;
    channel.recvSeq ^= 1;
    channel.stage = Channel::Stage::transport;
    channel.sendNonce = 1;
    channel.recvNonce = 0;
    return channel.frame(0x03, aesGcmSeal(channel.deviceToHost, ivFromNonce(0), {}, Bytes{pairingState}));
}

Bytes FakeTrezorThpDevice::encrypted(Channel& channel, const ThpFrame& f, const Script& script)
{
    if (channel.stage != Channel::Stage::transport) {
        m_notes.push_back("encrypted message before the handshake finished");
        return {};
    }
    const int seq = (f.control >> 4) & 1;
    if (seq != channel.recvSeq)
        m_notes.push_back("encrypted message with sequence bit " + std::to_string(seq));
    const auto plain = aesGcmOpen(channel.hostToDevice, ivFromNonce(channel.recvNonce), {}, f.payload);
    if (!plain)
        return errorFrame(channel.id, TransportError::decryptionFailed);
    ++channel.recvNonce;
    channel.recvSeq ^= 1;
    if (plain->size() < 3) {
        m_notes.push_back("encrypted message of " + std::to_string(plain->size()) + " bytes");
        return {};
    }
    const std::uint8_t sessionId = (*plain)[0];
    const auto messageType = static_cast<std::uint16_t>(((*plain)[1] << 8) | (*plain)[2]);
    const Bytes body(plain->begin() + 3, plain->end());
    m_received.back().messageType = messageType;
    m_received.back().sessionId = sessionId;

    Reply answer;
    if (script.failure)
        answer = {type::failure, encodeFailure(*script.failure)};
    else if (channel.prompts.active() && (messageType == type::buttonAck || messageType == type::passphraseAck))
        answer = channel.prompts.acknowledge(messageType, body, m_passphraseAcks);
    else {
        channel.prompts.cancel();
        answer = dispatch(channel, sessionId, messageType, body);
    }
    if (!script.prompts.empty() && !script.failure)
        answer = channel.prompts.start(script.prompts, std::move(answer));
    const Bytes plaintext = concat({Bytes{sessionId, static_cast<std::uint8_t>(answer.first >> 8),
                                          static_cast<std::uint8_t>(answer.first)},
                                    answer.second});
    const Bytes sealed = aesGcmSeal(channel.deviceToHost, ivFromNonce(channel.sendNonce++), {}, plaintext);
    return channel.frame(0x04, sealed);
}

Reply FakeTrezorThpDevice::dispatch(Channel& channel, std::uint8_t sessionId, std::uint16_t messageType,
                                    const Bytes& body)
{
    const bool proven = channel.knownHost || channel.codeEntryPassed;
    switch (messageType) {
    case type::thpPairingRequest: {
        thp::ThpPairingRequest request;
        if (!parse(request, body))
            return failureReply(kDataError, "Malformed message");
        m_pairingRequest = std::make_pair(request.host_name(), request.app_name());
        channel.pairingRequested = true;
        return {type::thpPairingRequestApproved, {}};
    }
    case type::thpSelectMethod: {
        thp::ThpSelectMethod request;
        const int method = parse(request, body) && request.has_selected_pairing_method()
                               ? static_cast<int>(request.selected_pairing_method())
                               : 0;
        const bool offered =
            std::find(m_options.pairingMethods.begin(), m_options.pairingMethods.end(), method) !=
            m_options.pairingMethods.end();
        if (!channel.pairingRequested)
            return failureReply(kUnexpectedMessage, "No pairing request");
        if (method != 2 || !offered)
            return failureReply(kDataError, "Unsupported pairing method");
        if (channel.knownHost || m_skipCodeEntry) {
            channel.paired = true;
            return {type::thpEndResponse, {}};
        }
        channel.codeSecret = randomBytes(32);
        channel.revealedSecret = m_revealOtherSecret ? randomBytes(32) : channel.codeSecret;
        thp::ThpCodeEntryCommitment commitment;
        commitment.set_commitment(stringOf(sha256({m_forgedCommitment ? randomBytes(32) : channel.revealedSecret})));
        channel.commitmentSent = true;
        return reply(type::thpCodeEntryCommitment, commitment);
    }
    case type::thpCodeEntryChallenge: {
        thp::ThpCodeEntryChallenge request;
        if (!channel.commitmentSent || !parse(request, body) || !request.has_challenge())
            return failureReply(kUnexpectedMessage, "No code entry under way");
        const Bytes challenge = bytesOf(request.challenge());
        m_shownCode = codeFrom(sha256({Bytes{0x02}, channel.h, channel.codeSecret, challenge}));
        const CpaceKeys keys = cpaceKeys(*m_shownCode, channel.h);
        channel.cpacePrivate = keys.privateKey;
        thp::ThpCodeEntryCpaceTrezor answer;
        answer.set_cpace_trezor_public_key(stringOf(keys.publicKey));
        return reply(type::thpCodeEntryCpaceTrezor, answer);
    }
    case type::thpCodeEntryCpaceHostTag: {
        thp::ThpCodeEntryCpaceHostTag request;
        if (channel.cpacePrivate.empty() || !parse(request, body))
            return failureReply(kUnexpectedMessage, "No code entry under way");
        const Bytes hostKey = bytesOf(request.cpace_host_public_key());
        bool matches = false;
        try {
            matches = hostKey.size() == 32 &&
                      equalBytes(sha256({x25519(channel.cpacePrivate, hostKey)}), bytesOf(request.tag()));
        } catch (const FakeCryptoError&) {
        }
        if (!matches)
            return failureReply(kDataError, "Code entry tag mismatch");
        channel.codeEntryPassed = true;
        thp::ThpCodeEntrySecret answer;
        answer.set_secret(stringOf(channel.revealedSecret));
        return reply(type::thpCodeEntrySecret, answer);
    }
    case type::thpCredentialRequest: {
        thp::ThpCredentialRequest request;
        if (!parse(request, body))
            return failureReply(kDataError, "Malformed message");
        CredentialRequestRecord record{bytesOf(request.host_static_public_key()), std::nullopt, std::nullopt, false};
        if (request.has_autoconnect())
            record.autoconnect = request.autoconnect();
        if (request.has_credential())
            record.credential = bytesOf(request.credential());
        m_credentialRequests.push_back(record);
        if (!proven)
            return failureReply(kUnexpectedMessage, "Host not paired");
        if (!equalBytes(record.hostStaticPublicKey, channel.hostStaticPublic))
            return failureReply(kDataError, "Host static key differs from the handshake's");
        if (record.credential && !checkCredential(*record.credential, channel.hostStaticPublic))
            return failureReply(kDataError, "Invalid credential");
        m_credentialRequests.back().issued = true;
        thp::ThpCredentialResponse answer;
        answer.set_trezor_static_public_key(stringOf(m_staticPublic));
        answer.set_credential(stringOf(issueCredential(channel.hostStaticPublic, request.autoconnect())));
        return reply(type::thpCredentialResponse, answer);
    }
    case type::thpEndRequest:
        if (!proven)
            return failureReply(kUnexpectedMessage, "Host not paired");
        channel.paired = true;
        return {type::thpEndResponse, {}};
    case type::thpCreateNewSession: {
        thp::ThpCreateNewSession request;
        if (!channel.paired)
            return failureReply(kUnexpectedMessage, "Channel not paired");
        if (!parse(request, body) || sessionId == 0)
            return failureReply(kDataError, "Invalid session");
        SessionRecord record{sessionId, std::nullopt, std::nullopt, std::nullopt};
        if (request.has_passphrase())
            record.passphrase = request.passphrase();
        if (request.has_on_device())
            record.onDevice = request.on_device();
        if (request.has_derive_cardano())
            record.deriveCardano = request.derive_cardano();
        m_sessions.push_back(record);
        channel.sessions.insert(sessionId);
        return {type::success, {}};
    }
    case type::getFeatures:
        if (!channel.paired)
            return failureReply(kUnexpectedMessage, "Channel not paired");
        if (sessionId != 0 && !channel.sessions.contains(sessionId))
            return failureReply(kUnallocatedSession, "Unallocated session");
        return {type::features, encodeFeatures(m_options.internalModel, m_options.passphraseAlwaysOnDevice, std::nullopt)};
    default:
        if (m_app && channel.paired && channel.sessions.contains(sessionId))
            if (auto reply = m_app->answer(messageType, body))
                return *reply;
        return failureReply(kUnexpectedMessage, "Unexpected message");
    }
}

Bytes FakeTrezorThpDevice::errorFrame(std::uint16_t channel, TransportError error) const
{
    return thpFrame(0x42, channel, Bytes{static_cast<std::uint8_t>(error)});
}

// A credential is the autoconnect flag and a MAC binding it to the host's static key under a key only
// this device holds, so another device never recognises it.
Bytes FakeTrezorThpDevice::issueCredential(const Bytes& hostStaticPublicKey, bool autoconnect) const
{
    const Bytes flag{static_cast<std::uint8_t>(autoconnect ? 1 : 0)};
    return concat({flag, hmacSha256(m_credentialKey, concat({flag, hostStaticPublicKey}))});
}

std::optional<bool> FakeTrezorThpDevice::checkCredential(const Bytes& credential, const Bytes& hostStaticPublicKey) const
{
    if (credential.size() != 33 || credential[0] > 1)
        return std::nullopt;
    if (!equalBytes(credential, issueCredential(hostStaticPublicKey, credential[0] == 1)))
        return std::nullopt;
    return credential[0] == 1;
}

std::vector<Bytes> FakeTrezorThpDevice::deliver(std::vector<Bytes> frames, const Script& script)
{
    if (frames.empty())
        return {};
    if (script.badCrc)
        frames.back().back() ^= 0xFF;
    return packetsOf(std::move(frames), m_options.packetSize, thpPackets, script, m_linkDropped);
}

} // namespace qvfaketrezor
