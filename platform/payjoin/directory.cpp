#include "payjoin/directory.h"

#include "qvcommon/bhttp.h"
#include "qvcommon/ellswift.h"
#include "qvcommon/hpke.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>

namespace qvpayjoin {
namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;
namespace hpke = qvcommon::hpke;

constexpr std::string_view kInfoA = "PjV2MsgA";
constexpr std::string_view kInfoB = "PjV2MsgB";
constexpr std::size_t kEllswiftSize = 64;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kPlaintextSize = kMailboxMessageSize - kEllswiftSize - kTagSize; // 7088

const hpke::Suite kSuite{};

Bytes padded(Bytes plaintext) {
    if (plaintext.size() > kPlaintextSize)
        fail(ErrorKind::Input, "the PSBT is too large for a payjoin message");
    plaintext.resize(kPlaintextSize, 0);
    return plaintext;
}

// Text up to the zero padding.
std::string unpad(ByteView plaintext) {
    const auto end = std::find(plaintext.begin(), plaintext.end(), std::uint8_t{0});
    return std::string(plaintext.begin(), end);
}

Bytes wire(const hpke::SenderContext& s, const Bytes& ciphertext) {
    Bytes out = qvcommon::ellswift::encode(s.enc);
    out.insert(out.end(), ciphertext.begin(), ciphertext.end());
    return out;
}

// The HPKE enc (65 bytes uncompressed) behind the ElligatorSwift prefix of a message.
Bytes encOf(ByteView message) {
    if (message.size() != kMailboxMessageSize)
        fail(ErrorKind::Protocol, "a payjoin message must be 7168 bytes");
    return qvcommon::secp256k1::serializePublicKey(
        qvcommon::ellswift::decode(message.subspan(0, kEllswiftSize)), false);
}

Bytes uncompressed(ByteView key) {
    try {
        return qvcommon::secp256k1::serializePublicKey(key, false);
    } catch (const std::exception&) {
        fail(ErrorKind::Input, "not a valid public key");
    }
}

} // namespace

std::string relayUrl(const std::string& relay, const Url& directory) {
    std::string base = relay;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + directory.origin() + "/.well-known/ohttp-gateway";
}

std::string ohttpKeysUrl(const std::string& relay, const std::string& directory) {
    parseUrl(relay);
    return relayUrl(relay, parseUrl(directory));
}

qvcommon::ohttp::KeyConfig parseOhttpKeys(ByteView body) {
    try {
        for (const auto& config : qvcommon::ohttp::decodeKeyConfigs(body)) {
            const bool usable = config.kem == hpke::Kem::Secp256k1Sha256 &&
                                std::find(config.algorithms.begin(), config.algorithms.end(),
                                          qvcommon::ohttp::SymmetricAlgorithm{}) != config.algorithms.end();
            if (usable)
                return config;
        }
    } catch (const qvcommon::CryptoError& e) {
        fail(ErrorKind::Transport, std::string("unreadable OHTTP keys: ") + e.what());
    }
    fail(ErrorKind::Transport, "the directory offers no secp256k1 / ChaCha20-Poly1305 key");
}

std::pair<Request, OhttpContext> mailboxRequest(const std::string& relay,
                                                const qvcommon::ohttp::KeyConfig& keys,
                                                const std::string& method, const std::string& mailboxUrl,
                                                ByteView body) {
    const Url target = parseUrl(mailboxUrl);
    parseUrl(relay);
    qvcommon::bhttp::Request inner;
    inner.method = method;
    inner.scheme = target.scheme;
    inner.authority = target.authority();
    inner.path = target.path;
    inner.content.assign(body.begin(), body.end());
    const Bytes encoded = qvcommon::bhttp::encodeRequest(inner, kBhttpPaddedRequestSize);
    if (encoded.size() != kBhttpPaddedRequestSize)
        fail(ErrorKind::Input, "the request is too large for the directory");
    qvcommon::ohttp::ClientExchange exchange(keys, {}, encoded);
    Request request{relayUrl(relay, target), qvcommon::ohttp::kRequestContentType,
                    exchange.encapsulatedRequest()};
    return {std::move(request), OhttpContext(std::move(exchange))};
}

qvcommon::SecureBytes OhttpContext::open(ByteView body, unsigned& status) const {
    try {
        const qvcommon::SecureBytes plain = m_exchange.openResponse(body);
        const auto response = qvcommon::bhttp::decodeResponse(plain);
        status = response.status;
        return qvcommon::SecureBytes(response.content.begin(), response.content.end());
    } catch (const qvcommon::CryptoError& e) {
        fail(ErrorKind::Transport, std::string("the directory's answer could not be read: ") + e.what());
    }
}

std::optional<Bytes> OhttpContext::openMailboxResponse(ByteView body) const {
    unsigned status = 0;
    const qvcommon::SecureBytes content = open(body, status);
    if (status == 202)
        return std::nullopt;
    if (status != 200)
        fail(ErrorKind::Transport, "the directory answered with status " + std::to_string(status));
    return Bytes(content.begin(), content.end());
}

void OhttpContext::expectStored(ByteView body) const {
    unsigned status = 0;
    open(body, status);
    if (status < 200 || status > 299)
        fail(ErrorKind::Transport, "the directory answered with status " + std::to_string(status));
}

Bytes sealMessageA(ByteView receiverKey, ByteView replyKey, std::string_view text) {
    Bytes plain(replyKey.begin(), replyKey.end());
    plain.insert(plain.end(), text.begin(), text.end());
    hpke::SenderContext s = hpke::setupBaseSender(kSuite, uncompressed(receiverKey), qvcommon::view(kInfoA));
    return wire(s, s.context.seal(padded(std::move(plain))));
}

MessageA openMessageA(ByteView message, ByteView receiverSecret) {
    try {
        hpke::Context c =
            hpke::setupBaseRecipient(kSuite, encOf(message), receiverSecret, qvcommon::view(kInfoA));
        const qvcommon::SecureBytes plain = c.open(message.subspan(kEllswiftSize));
        MessageA out;
        out.replyKey.assign(plain.begin(), plain.begin() + 33);
        if (!qvcommon::secp256k1::isValidPublicKey(out.replyKey))
            fail(ErrorKind::Protocol, "the sender's reply key is not valid");
        out.text = unpad(ByteView(plain).subspan(33));
        return out;
    } catch (const qvcommon::CryptoError& e) {
        fail(ErrorKind::Protocol, std::string("the sender's message could not be opened: ") + e.what());
    }
}

Bytes sealMessageB(ByteView replyKey, ByteView receiverSecret, std::string_view text) {
    hpke::SenderContext s =
        hpke::setupAuthSender(kSuite, uncompressed(replyKey), qvcommon::view(kInfoB), receiverSecret);
    return wire(s, s.context.seal(padded(qvcommon::toBytes(text))));
}

std::string openMessageB(ByteView message, ByteView replySecret, ByteView receiverKey) {
    try {
        hpke::Context c = hpke::setupAuthRecipient(kSuite, encOf(message), replySecret,
                                                   qvcommon::view(kInfoB), uncompressed(receiverKey));
        return unpad(c.open(message.subspan(kEllswiftSize)));
    } catch (const qvcommon::CryptoError& e) {
        fail(ErrorKind::Protocol, std::string("the receiver's message could not be opened: ") + e.what());
    }
}

} // namespace qvpayjoin
