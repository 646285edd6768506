#include "host_side.h"

#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <algorithm>
#include <set>

using namespace qvtrezor;

namespace hostside {

namespace {

Bytes join(Bytes a, qvcommon::ByteView b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes plain(const qvcommon::SecureBytes& b) { return Bytes(b.begin(), b.end()); }

Bytes sealed(const Bytes& key, const Bytes& iv, const Bytes& ad, const Bytes& plaintext)
{
    AesGcm gcm(key, iv, ad);
    Bytes out = gcm.encrypt(plaintext);
    return join(std::move(out), gcm.finish());
}

} // namespace

Bytes collectAnswer(const std::vector<Bytes>& packets)
{
    std::vector<TrezorPackage> parts;
    std::set<Bytes> taken;
    for (const auto& packet : packets) {
        const auto package = TrezorDecoder::decodePackage(packet);
        const auto* first = std::get_if<TrezorPackageV2>(&package);
        if (first && first->headers.controlByte() == THPControlByte::ackMessage)
            continue;
        if (!taken.insert(packet).second)
            continue;
        parts.push_back(package);
        if (parts.size() == 1 && first && first->isComplete())
            return CrcValidator().onTransform({first->asUint8List()});
        if (parts.size() > 1) {
            const auto merged = TrezorDecoder::reconstructV2Payload(parts);
            if (merged.isComplete())
                return CrcValidator().onTransform({merged.asUint8List()});
            parts = {merged};
        }
    }
    throw std::runtime_error("no whole answer among " + std::to_string(packets.size()) + " packets");
}

Host::Host(qvfaketrezor::FakeTrezorThpDevice& d, std::shared_ptr<ThpState> s)
    : device(d), state(s ? std::move(s) : std::make_shared<ThpState>())
{
}

void Host::ack()
{
    TrezorThpAckOperation operation(state);
    ByteWriter writer;
    if (!device.feed(operation.write(writer)).empty())
        throw std::runtime_error("the device answered an acknowledgement");
}

void Host::createChannel()
{
    state->channel = ThpState::kBroadcastChannel;
    TrezorThpCreateChannelOperation operation(state);
    send(operation);
}

int Host::handshake()
{
    createChannel();
    const KeyPair ephemeral = getCurve25519KeyPair(randomBytes());
    TrezorThpHandshakeInitOperation init(state, ephemeral);
    const ThpHandshakeInitResponse response = send(init);
    state->updateSyncBit(ThpDirection::send);
    ack();

    // The key schedule, step by step.
    const Bytes iv0 = getIvFromNonce(state->sendNonce), iv1 = getIvFromNonce(state->recvNonce);
    Bytes h = *state->handshakeCredentials->handshakeHash;
    h = hashOfTwo(h, ephemeral.publicKey);
    h = hashOfTwo(h, Bytes{0x00});
    h = hashOfTwo(h, response.trezorEphemeralPublicKey);
    auto keys = hkdf(getProtocolName(), curve25519(ephemeral.privateKey, response.trezorEphemeralPublicKey));
    const Bytes& encryptedStatic = response.trezorEncryptedStaticPublicKey;
    const Bytes masked = plain(AesGcm(keys.second, iv0, h)
                                   .decrypt(qvcommon::ByteView(encryptedStatic).first(32),
                                            qvcommon::ByteView(encryptedStatic).last(16)));
    h = hashOfTwo(h, encryptedStatic);
    keys = hkdf(keys.first, curve25519(ephemeral.privateKey, masked));
    AesGcm(keys.second, iv0, h).decrypt({}, response.tag);
    h = hashOfTwo(h, response.tag);

    std::optional<ThpCredentials> known;
    for (const auto& c : state->credentials) {
        if (c.autoconnect != true)
            continue;
        const Bytes s = qvcommon::fromHex(c.trezorStaticPublicKey);
        if (plain(curve25519(hashOfTwo(s, response.trezorEphemeralPublicKey), s)) == masked) {
            known = c;
            break;
        }
    }
    const Bytes staticSeed = known ? qvcommon::fromHex(known->hostStaticKey) : plain(randomBytes());
    const KeyPair hostStatic = getCurve25519KeyPair(staticSeed);
    const Bytes hostEncryptedStatic = sealed(plain(keys.second), iv1, h, hostStatic.publicKey);
    h = hashOfTwo(h, hostEncryptedStatic);
    keys = hkdf(keys.first, curve25519(hostStatic.privateKey, response.trezorEphemeralPublicKey));
    ThpHandshakeCompletionReqNoisePayload payload;
    if (known)
        payload.hostPairingCredential = qvcommon::fromHex(known->credential);
    const Bytes encryptedPayload = sealed(plain(keys.second), iv0, h, payload.toBuffer());
    h = hashOfTwo(h, encryptedPayload);
    const auto transport = hkdf(keys.first, {});

    ThpHandshakeCredentials merged;
    merged.handshakeHash = h;
    merged.trezorEncryptedStaticKey = encryptedStatic;
    merged.hostEncryptedStaticKey = hostEncryptedStatic;
    merged.hostStaticPrivateKey = qvcommon::toSecure(staticSeed);
    merged.hostStaticPublicKey = hostStatic.publicKey;
    merged.hostToDeviceKey = transport.first;
    merged.deviceToHostKey = transport.second;
    state->updateHandshakeCredentials(merged);

    TrezorThpHandshakeCompletionOperation completion(state, hostEncryptedStatic, encryptedPayload);
    const int pairingState = send(completion);
    state->updateSyncBit(ThpDirection::send);
    state->updateAckBit(ThpDirection::receive);
    ack();
    state->paired = pairingState != 0;
    state->phase = ThpPhase::pairing;
    return pairingState;
}

TrezorThpEncryptedResponse Host::call(TrezorMessageType type, const Bytes& message)
{
    TrezorThpEncryptedOperation operation(state, type, message);
    const TrezorThpEncryptedResponse answer = send(operation);
    ack();
    if (answer.rawMessageType == static_cast<std::uint16_t>(TrezorMessageType::failure))
        throw TrezorFailureException(Failure::fromBuffer(answer.message));
    return answer;
}

KeyPair cpaceHostKeys(const std::string& code, const Bytes& handshakeHash)
{
    Bytes input{0x08, 'C', 'P', 'a', 'c', 'e', '2', '5', '5', 0x06};
    input.insert(input.end(), code.begin(), code.end());
    input.push_back(0x6F);
    input.insert(input.end(), 111, 0x00);
    input.push_back(0x20);
    input = join(input, handshakeHash);
    input.push_back(0x00);
    const auto digest = qvcommon::sha512(input);
    const auto generator = elligator2(qvcommon::ByteView(digest).first(32));
    KeyPair keys;
    keys.privateKey = randomBytes();
    keys.publicKey = plain(curve25519(keys.privateKey, generator));
    return keys;
}

void Host::pairWithCode(const std::function<std::string(const std::string&)>& code)
{
    call(TrezorMessageType::thpPairingRequest, ThpPairingRequest{"Computer", "Corvane Wallet"}.toBuffer());
    const auto selected = call(TrezorMessageType::thpSelectMethod, ThpSelectMethod{ThpPairingMethod::CodeEntry}.toBuffer());
    if (selected.rawMessageType == static_cast<std::uint16_t>(TrezorMessageType::thpEndResponse)) {
        state->paired = true;
        state->phase = ThpPhase::paired;
        return;
    }
    const Bytes commitment = *ThpCodeEntryCommitment::fromBuffer(selected.message).commitment;
    const Bytes challenge = plain(randomBytes());
    const auto cpace = call(TrezorMessageType::thpCodeEntryChallenge, ThpCodeEntryChallenge{challenge}.toBuffer());
    const Bytes trezorKey = *ThpCodeEntryCpaceTrezor::fromBuffer(cpace.message).cpaceTrezorPublicKey;

    const std::string shown = device.shownCode().value();
    const std::string typed = code ? code(shown) : shown;
    const Bytes handshakeHash = *state->handshakeCredentials->handshakeHash;
    const KeyPair hostKeys = cpaceHostKeys(typed, handshakeHash);
    const auto shared = curve25519(hostKeys.privateKey, trezorKey);
    const auto tagHash = qvcommon::sha256(shared);
    const Bytes tag(tagHash.begin(), tagHash.end());
    const auto revealed = call(TrezorMessageType::thpCodeEntryCpaceHostTag,
                               ThpCodeEntryCpaceHostTag{hostKeys.publicKey, tag}.toBuffer());
    const Bytes secret = *ThpCodeEntrySecret::fromBuffer(revealed.message).secret;

    const auto secretHash = qvcommon::sha256(secret);
    if (Bytes(secretHash.begin(), secretHash.end()) != commitment)
        throw std::runtime_error("commitment mismatch");
    Bytes input{0x02};
    input = join(join(join(input, handshakeHash), secret), challenge);
    std::uint32_t value = 0;
    for (const std::uint8_t b : qvcommon::sha256(input))
        value = static_cast<std::uint32_t>((std::uint64_t{value} * 256 + b) % 1000000);
    if (std::stoul(typed) != value)
        throw std::runtime_error("code mismatch");

    state->setPairingCredentials({requestCredentials(false, std::nullopt)});
    state->paired = true;
    call(TrezorMessageType::thpEndRequest, ThpEndRequest{}.toBuffer());
    state->phase = ThpPhase::paired;
}

ThpCredentials Host::requestCredentials(bool autoconnect, const std::optional<Bytes>& credential)
{
    ThpCredentialRequest request;
    request.hostStaticPublicKey = state->handshakeCredentials->hostStaticPublicKey;
    request.autoconnect = autoconnect;
    request.credential = credential;
    const auto answer = call(TrezorMessageType::thpCredentialRequest, request.toBuffer());
    const auto response = ThpCredentialResponse::fromBuffer(answer.message);
    return {qvcommon::toHex(*response.trezorStaticPublicKey), qvcommon::toHex(*response.credential),
            qvcommon::toHex(*state->handshakeCredentials->hostStaticPrivateKey), autoconnect};
}

} // namespace hostside
