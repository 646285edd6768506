#include "hardware/trezor_host/thp/thp_handshake.h"

#include "hardware/trezor_host/client/thp_call.h"
#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/messages/thp_messages.h"
#include "hardware/trezor_host/operations/thp_keys.h"
#include "hardware/trezor_host/operations/trezor_thp_ack_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_completion_operation.h"
#include "qvcommon/encoding.h"

#include <qvreactive/scheduler.h>

#include <algorithm>
#include <coroutine>
#include <stdexcept>

namespace qvtrezor {

namespace {


qvcommon::Bytes sealed(qvcommon::ByteView key, qvcommon::ByteView iv, qvcommon::ByteView associatedData,
                       qvcommon::ByteView plaintext) {
    AesGcm gcm(key, iv, associatedData);
    qvcommon::Bytes out = gcm.encrypt(plaintext);
    const qvcommon::Bytes tag = gcm.finish();
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

struct SchedulerPause {
    qv::reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        scheduler->schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

bool sameEntry(const ThpCredentials& a, const ThpCredentials& b) {
    return a.trezorStaticPublicKey == b.trezorStaticPublicKey && a.credential == b.credential;
}

} // namespace

std::vector<ThpCredentials> findKnownPairingCredentials(const std::vector<ThpCredentials>& credentials,
                                                        qvcommon::ByteView trezorMaskedStaticKey,
                                                        qvcommon::ByteView trezorEphemeralPublicKey) {
    std::vector<ThpCredentials> known;
    for (const ThpCredentials& entry : credentials) {
        qvcommon::Bytes staticKey;
        try {
            staticKey = qvcommon::fromHex(entry.trezorStaticPublicKey);
        } catch (const std::exception&) {
            continue;
        }
        if (staticKey.size() != 32)
            continue;
        const qvcommon::Bytes mask = hashOfTwo(staticKey, trezorEphemeralPublicKey);
        const qvcommon::SecureBytes masked = curve25519(mask, staticKey);
        if (std::equal(masked.begin(), masked.end(), trezorMaskedStaticKey.begin(), trezorMaskedStaticKey.end()))
            known.push_back(entry);
    }
    return known;
}

HandshakeCredentials handleHandshakeInit(const ThpHandshakeInitResponse& response, const KeyPair& hostEphemeralKeyPair,
                                         const std::vector<ThpCredentials>& candidates, const ThpState& state) {
    if (!state.handshakeCredentials || !state.handshakeCredentials->handshakeHash)
        throw ThpStateMissingError();
    const qvcommon::Bytes iv0 = getIvFromNonce(state.sendNonce);
    const qvcommon::Bytes iv1 = getIvFromNonce(state.recvNonce);
    const qvcommon::ByteView deviceEphemeral = response.trezorEphemeralPublicKey;
    const qvcommon::ByteView encryptedStatic = response.trezorEncryptedStaticPublicKey;

    qvcommon::Bytes h = *state.handshakeCredentials->handshakeHash;
    h = hashOfTwo(h, hostEphemeralKeyPair.publicKey);
    h = hashOfTwo(h, qvcommon::Bytes{0x00});
    h = hashOfTwo(h, deviceEphemeral);
    HkdfOutput keys = hkdf(getProtocolName(), curve25519(hostEphemeralKeyPair.privateKey, deviceEphemeral));
    if (encryptedStatic.size() != 48)
        throw std::invalid_argument("the device's encrypted static key must be 48 bytes");
    const qvcommon::SecureBytes maskedStatic =
        AesGcm(keys.second, iv0, h).decrypt(encryptedStatic.first(32), encryptedStatic.last(16));
    h = hashOfTwo(h, encryptedStatic);
    keys = hkdf(keys.first, curve25519(hostEphemeralKeyPair.privateKey, maskedStatic));
    AesGcm(keys.second, iv0, h).decrypt({}, response.tag);
    h = hashOfTwo(h, response.tag);

    HandshakeCredentials result;
    result.trezorEncryptedStaticKey = response.trezorEncryptedStaticPublicKey;
    result.knownCredentials = findKnownPairingCredentials(candidates, maskedStatic, deviceEphemeral);
    const ThpCredentials* first = result.knownCredentials.empty() ? nullptr : &result.knownCredentials.front();
    result.hostStaticPrivateKey = first ? qvcommon::toSecure(qvcommon::fromHex(first->hostStaticKey)) : randomBytes();
    result.hostStaticKeyPair = getCurve25519KeyPair(result.hostStaticPrivateKey);

    result.hostEncryptedStaticKey = sealed(keys.second, iv1, h, result.hostStaticKeyPair.publicKey);
    h = hashOfTwo(h, result.hostEncryptedStaticKey);
    keys = hkdf(keys.first, curve25519(result.hostStaticKeyPair.privateKey, deviceEphemeral));
    ThpHandshakeCompletionReqNoisePayload payload;
    if (first)
        payload.hostPairingCredential = qvcommon::fromHex(first->credential);
    result.encryptedPayload = sealed(keys.second, iv0, h, payload.toBuffer());
    h = hashOfTwo(h, result.encryptedPayload);
    HkdfOutput transport = hkdf(keys.first, {});
    result.hostToDeviceKey = std::move(transport.first);
    result.deviceToHostKey = std::move(transport.second);
    result.handshakeHash = std::move(h);
    return result;
}

QCoro::Task<void> thpPairingEnd(TrezorConnection& connection, std::shared_ptr<ThpState> state) {
    auto end = thpCall(connection, state, ThpEndRequest().toBuffer(), TrezorMessageType::thpEndRequest);
    co_await std::move(end);
    state->phase = ThpPhase::paired;
}

namespace {

ThpHandshakeCredentials toStored(const HandshakeCredentials& result) {
    ThpHandshakeCredentials merged;
    merged.handshakeHash = result.handshakeHash;
    merged.trezorEncryptedStaticKey = result.trezorEncryptedStaticKey;
    merged.hostEncryptedStaticKey = result.hostEncryptedStaticKey;
    merged.hostStaticPrivateKey = result.hostStaticPrivateKey;
    merged.hostStaticPublicKey = result.hostStaticKeyPair.publicKey;
    merged.hostToDeviceKey = result.hostToDeviceKey;
    merged.deviceToHostKey = result.deviceToHostKey;
    return merged;
}

// Known credentials come from the list itself, so only those the list lacks are added: appending them
// again would grow the saved pairings on every connection.
std::vector<ThpCredentials> notYetListed(const ThpState& state, const std::vector<ThpCredentials>& known) {
    std::vector<ThpCredentials> fresh;
    for (const ThpCredentials& entry : known) {
        const auto listed = [&](const ThpCredentials& other) { return sameEntry(entry, other); };
        if (std::none_of(state.credentials.begin(), state.credentials.end(), listed) &&
            std::none_of(fresh.begin(), fresh.end(), listed))
            fresh.push_back(entry);
    }
    return fresh;
}

} // namespace

QCoro::Task<void> thpHandshake(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                               qv::reactive::Scheduler* scheduler) {
    if (!scheduler)
        scheduler = qv::reactive::defaultScheduler();
    if (!scheduler)
        throw std::logic_error("no scheduler for the handshake's pause");

    const KeyPair ephemeral = getCurve25519KeyPair(randomBytes());
    auto init = connection.sendOperation(TrezorThpHandshakeInitOperation(state, ephemeral));
    const ThpHandshakeInitResponse response = co_await std::move(init);
    state->updateSyncBit(ThpDirection::send);
    auto initAck = connection.sendOperation(TrezorThpAckOperation(state));
    co_await std::move(initAck);

    std::vector<ThpCredentials> candidates;
    std::copy_if(state->credentials.begin(), state->credentials.end(), std::back_inserter(candidates),
                 [](const ThpCredentials& entry) { return entry.autoconnect == true; });
    const HandshakeCredentials result = handleHandshakeInit(response, ephemeral, candidates, *state);
    state->updateHandshakeCredentials(toStored(result));
    const std::vector<ThpCredentials> fresh = notYetListed(*state, result.knownCredentials);
    if (!fresh.empty())
        state->setPairingCredentials(fresh);

    SchedulerPause pause{scheduler, kHandshakeCompletionPause};
    co_await pause;

    auto completion = connection.sendOperation(
        TrezorThpHandshakeCompletionOperation(state, result.hostEncryptedStaticKey, result.encryptedPayload));
    const int pairingState = co_await std::move(completion);
    state->updateSyncBit(ThpDirection::send);
    state->updateAckBit(ThpDirection::receive);
    auto completionAck = connection.sendOperation(TrezorThpAckOperation(state));
    co_await std::move(completionAck);

    state->paired = pairingState != 0;
    state->phase = ThpPhase::pairing;
    const bool firstAutoconnect = !state->credentials.empty() && state->credentials.front().autoconnect == true;
    if ((state->paired && firstAutoconnect) || pairingState == 2) {
        auto end = thpPairingEnd(connection, state);
        co_await std::move(end);
    }
}

} // namespace qvtrezor
