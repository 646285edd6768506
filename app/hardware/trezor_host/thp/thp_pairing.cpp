#include "hardware/trezor_host/thp/thp_pairing.h"

#include "hardware/trezor_host/client/thp_call.h"
#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/messages/thp_messages.h"
#include "hardware/trezor_host/operations/trezor_thp_create_channel_operation.h"
#include "hardware/trezor_host/thp/thp_handshake.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <algorithm>
#include <variant>

namespace qvtrezor {

namespace {

qvcommon::Bytes plain(const qvcommon::SecureBytes& bytes) { return qvcommon::Bytes(bytes.begin(), bytes.end()); }

template <class Digest> qvcommon::Bytes bytesOf(const Digest& digest) {
    return qvcommon::Bytes(digest.begin(), digest.end());
}

const ThpHandshakeCredentials& requireCredentials(const ThpState& state) {
    if (!state.handshakeCredentials)
        throw ThpDeviceStateMissingError();
    return *state.handshakeCredentials;
}

bool holdsBytes(const std::string& hex, qvcommon::ByteView bytes) {
    try {
        const qvcommon::Bytes decoded = qvcommon::fromHex(hex);
        return std::equal(decoded.begin(), decoded.end(), bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return false;
    }
}

// A host static key is drawn per device, or taken from that device's own credential, so the entries
// made with the channel's key are this device's. The handshake offers only autoconnect entries, so one
// of those is the one it found; otherwise the entry this pairing appended.
const ThpCredentials* thisDeviceCredential(const ThpState& state) {
    const auto& key = state.handshakeCredentials->hostStaticPrivateKey;
    if (!key || key->empty())
        return nullptr;
    const ThpCredentials* obtained = nullptr;
    for (const ThpCredentials& entry : state.credentials) {
        if (!holdsBytes(entry.hostStaticKey, *key))
            continue;
        if (entry.autoconnect == true)
            return &entry;
        if (!obtained)
            obtained = &entry;
    }
    return obtained;
}

struct SessionRequest {
    ThpCreateNewSession operator()(const TrezorPassphraseValue& value) const { return {value.text, {}, false}; }
    ThpCreateNewSession operator()(const TrezorPassphraseOnDevice&) const { return {{}, true, false}; }
    ThpCreateNewSession operator()(const TrezorPassphraseEmpty&) const { return {std::string(), {}, false}; }
    ThpCreateNewSession operator()(const TrezorPassphraseConsumed&) const {
        throw std::invalid_argument("a consumed passphrase opens no session");
    }
};

ThpPairingRequest pairingRequest(const std::string& hostName) {
    ThpPairingRequest request;
    request.hostName = hostName;
    request.appName = kThpAppName;
    return request;
}

} // namespace

QCoro::Task<bool> getThpChannel(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                std::string hostName, ThpCodeEntryCallback codeEntry,
                                qv::reactive::Scheduler* scheduler) {
    if (state->phase == ThpPhase::handshake) {
        auto allocation = createThpChannel(connection, state);
        co_await std::move(allocation);
        auto handshake = thpHandshake(connection, state, scheduler);
        co_await std::move(handshake);
        if (state->phase == ThpPhase::pairing) {
            auto pairing = thpPairing(connection, state, std::move(hostName), std::move(codeEntry));
            co_await std::move(pairing);
        }
    }
    co_return state->phase == ThpPhase::paired;
}

QCoro::Task<void> createThpChannel(TrezorConnection& connection, std::shared_ptr<ThpState> state) {
    state->channel = ThpState::kBroadcastChannel;
    auto allocation = connection.sendOperation(TrezorThpCreateChannelOperation(state));
    co_await std::move(allocation);
}

QCoro::Task<void> thpPairing(TrezorConnection& connection, std::shared_ptr<ThpState> state, std::string hostName,
                             ThpCodeEntryCallback codeEntry) {
    auto request = thpCall(connection, state, pairingRequest(hostName).toBuffer(), TrezorMessageType::thpPairingRequest);
    co_await std::move(request);
    auto select = thpCall(connection, state, ThpSelectMethod{ThpPairingMethod::CodeEntry}.toBuffer(),
                          TrezorMessageType::thpSelectMethod);
    const ThpCallResponse selected = co_await std::move(select);

    if (selected.messageType == TrezorMessageType::thpEndResponse) {
        state->paired = true;
        state->phase = ThpPhase::paired;
        co_return;
    }
    if (selected.messageType == TrezorMessageType::thpCodeEntryCommitment) {
        ThpHandshakeCredentials commitment;
        commitment.codeCommitment = ThpCodeEntryCommitment::fromBuffer(selected.payload).commitment.value_or(qvcommon::Bytes{});
        commitment.codeChallenge = plain(randomBytes());
        state->updateHandshakeCredentials(commitment);

        auto challenge = thpCall(connection, state, ThpCodeEntryChallenge{commitment.codeChallenge}.toBuffer(),
                                 TrezorMessageType::thpCodeEntryChallenge);
        const ThpCallResponse cpace = co_await std::move(challenge);
        ThpHandshakeCredentials trezorKey;
        trezorKey.cpaceTrezorPublicKey =
            ThpCodeEntryCpaceTrezor::fromBuffer(cpace.payload).cpaceTrezorPublicKey.value_or(qvcommon::Bytes{});
        state->updateHandshakeCredentials(trezorKey);

        auto typed = codeEntry();
        std::string code = co_await std::move(typed);
        auto entry = processCodeEntry(connection, state, std::move(code));
        co_await std::move(entry);
        auto issue = getThpCredentials(connection, state, false);
        const ThpCredentials credentials = co_await std::move(issue);
        state->setPairingCredentials({credentials});
        state->paired = true;
    }
    auto end = thpPairingEnd(connection, state);
    co_await std::move(end);
}

QCoro::Task<void> processCodeEntry(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                   std::string code) {
    const ThpHandshakeCredentials& stored = requireCredentials(*state);
    const KeyPair hostKeys = getCpaceHostKeys(code, stored.handshakeHash.value_or(qvcommon::Bytes{}));
    ThpCodeEntryCpaceHostTag hostTag;
    hostTag.cpaceHostPublicKey = hostKeys.publicKey;
    hostTag.tag = getSharedSecret(stored.cpaceTrezorPublicKey.value_or(qvcommon::Bytes{}), hostKeys.privateKey);
    auto exchange = thpCall(connection, state, hostTag.toBuffer(), TrezorMessageType::thpCodeEntryCpaceHostTag);
    const ThpCallResponse answer = co_await std::move(exchange);
    const qvcommon::Bytes secret = ThpCodeEntrySecret::fromBuffer(answer.payload).secret.value_or(qvcommon::Bytes{});
    validateCodeEntryTag(*state->handshakeCredentials, code, secret);
}

qvcommon::Bytes cpaceGeneratorInput(const std::string& code, qvcommon::ByteView handshakeHash) {
    qvcommon::Bytes input{0x08, 'C', 'P', 'a', 'c', 'e', '2', '5', '5'};
    // The lengths are constants: a code is six characters and a handshake hash 32 bytes.
    input.push_back(0x06);
    input.insert(input.end(), code.begin(), code.end());
    input.push_back(0x6F);
    input.insert(input.end(), 111, 0x00);
    input.push_back(0x20);
    input.insert(input.end(), handshakeHash.begin(), handshakeHash.end());
    input.push_back(0x00);
    return input;
}

KeyPair getCpaceHostKeys(const std::string& code, qvcommon::ByteView handshakeHash) {
    const auto digest = qvcommon::sha512(cpaceGeneratorInput(code, handshakeHash));
    const qvcommon::SecureBytes generator = elligator2(qvcommon::ByteView(digest).first(32));
    KeyPair keys;
    keys.privateKey = randomBytes();
    keys.publicKey = plain(curve25519(keys.privateKey, generator));
    return keys;
}

qvcommon::Bytes getSharedSecret(qvcommon::ByteView trezorCpacePublicKey, qvcommon::ByteView hostPrivateKey) {
    return bytesOf(qvcommon::sha256(curve25519(hostPrivateKey, trezorCpacePublicKey)));
}

BigInt bigEndianBytesToBigInt(qvcommon::ByteView bytes) {
    BigInt value(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!value)
        throw std::bad_alloc();
    return value;
}

void validateCodeEntryTag(const ThpHandshakeCredentials& credentials, const std::string& code,
                          qvcommon::ByteView secret) {
    const qvcommon::Bytes commitment = credentials.codeCommitment.value_or(qvcommon::Bytes{});
    const qvcommon::Bytes secretHash = bytesOf(qvcommon::sha256(secret));
    if (secretHash != commitment)
        throw ThpCodeEntryError("HP5: commitment mismatch " + qvcommon::toHex(commitment) +
                                " != " + qvcommon::toHex(secretHash));

    qvcommon::Bytes input{0x02}; // the number of the code-entry method
    const qvcommon::Bytes hash = credentials.handshakeHash.value_or(qvcommon::Bytes{});
    const qvcommon::Bytes challenge = credentials.codeChallenge.value_or(qvcommon::Bytes{});
    input.insert(input.end(), hash.begin(), hash.end());
    input.insert(input.end(), secret.begin(), secret.end());
    input.insert(input.end(), challenge.begin(), challenge.end());
    const BigInt number = bigEndianBytesToBigInt(qvcommon::sha256(input));
    const BN_ULONG value = BN_mod_word(number.get(), 1000000);
    if (value == static_cast<BN_ULONG>(-1))
        throw std::runtime_error("the code's value could not be computed");

    // Compared as numbers, so typed leading zeros count for nothing.
    const bool digits = !code.empty() && code.size() <= 18 &&
                        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The code the device derived stays out of the text: the text is shown and logged.
    if (!digits || std::stoull(code) != value)
        throw ThpCodeEntryError("HP5: code mismatch " + code);
}

QCoro::Task<ThpCredentials> getThpCredentials(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                              bool autoconnect) {
    const ThpHandshakeCredentials& stored = requireCredentials(*state);
    ThpCredentialRequest request;
    request.hostStaticPublicKey = stored.hostStaticPublicKey.value_or(qvcommon::Bytes{});
    request.autoconnect = autoconnect;
    if (const ThpCredentials* own = thisDeviceCredential(*state))
        request.credential = qvcommon::fromHex(own->credential);
    auto exchange = thpCall(connection, state, request.toBuffer(), TrezorMessageType::thpCredentialRequest);
    const ThpCallResponse answer = co_await std::move(exchange);
    const ThpCredentialResponse response = ThpCredentialResponse::fromBuffer(answer.payload);
    ThpCredentials credentials;
    credentials.trezorStaticPublicKey = qvcommon::toHex(response.trezorStaticPublicKey.value_or(qvcommon::Bytes{}));
    credentials.credential = qvcommon::toHex(response.credential.value_or(qvcommon::Bytes{}));
    credentials.hostStaticKey =
        qvcommon::toHex(state->handshakeCredentials->hostStaticPrivateKey.value_or(qvcommon::SecureBytes{}));
    credentials.autoconnect = autoconnect;
    co_return credentials;
}

QCoro::Task<TrezorSessionInfo> thpCreateSession(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                                TrezorPassphrase passphrase) {
    const ThpCreateNewSession request = std::visit(SessionRequest{}, passphrase);
    state->createNewSessionId();
    auto exchange = thpCall(connection, state, request.toBuffer(), TrezorMessageType::thpCreateNewSession);
    co_await std::move(exchange);
    co_return TrezorSessionInfo{};
}

} // namespace qvtrezor
