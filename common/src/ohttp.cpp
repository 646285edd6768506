#include "qvcommon/ohttp.h"

#include "qvcommon/hash.h"
#include "qvcommon/random.h"

#include <algorithm>
#include <string>

namespace qvcommon::ohttp {
namespace {

constexpr std::string_view kRequestLabel = "message/bhttp request";
constexpr std::string_view kResponseLabel = "message/bhttp response";

[[noreturn]] void invalid(const std::string& what) {
    throw CryptoError("Oblivious HTTP: " + what);
}

void putU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint16_t readU16(ByteView b, std::size_t at) {
    if (b.size() < at + 2)
        invalid("truncated");
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

bool knownKem(std::uint16_t id) {
    return id == static_cast<std::uint16_t>(hpke::Kem::Secp256k1Sha256) ||
           id == static_cast<std::uint16_t>(hpke::Kem::X25519Sha256);
}

Bytes header(std::uint8_t keyId, const hpke::Suite& suite) {
    Bytes hdr{keyId};
    putU16(hdr, static_cast<std::uint16_t>(suite.kem));
    putU16(hdr, static_cast<std::uint16_t>(suite.kdf));
    putU16(hdr, static_cast<std::uint16_t>(suite.aead));
    return hdr;
}

Bytes requestInfo(const Bytes& hdr) {
    Bytes info = toBytes(kRequestLabel);
    info.push_back(0);
    info.insert(info.end(), hdr.begin(), hdr.end());
    return info;
}

std::size_t responseNonceSize(hpke::Aead aead) {
    return std::max(hpke::aeadKeySize(aead), hpke::aeadNonceSize(aead));
}

// The response key and nonce: Extract(enc || response_nonce, secret), then Expand with "key"/"nonce".
std::pair<SecureBytes, SecureBytes> responseKeys(const hpke::Suite& suite, const Bytes& enc,
                                                 const SecureBytes& secret, ByteView nonce) {
    Bytes salt = enc;
    salt.insert(salt.end(), nonce.begin(), nonce.end());
    const SecureBytes prk = hkdfSha256Extract(salt, secret);
    return {hkdfSha256Expand(prk, view("key"), hpke::aeadKeySize(suite.aead)),
            hkdfSha256Expand(prk, view("nonce"), hpke::aeadNonceSize(suite.aead))};
}

void requireUsable(const KeyConfig& config, const SymmetricAlgorithm& algorithm) {
    if (std::find(config.algorithms.begin(), config.algorithms.end(), algorithm) == config.algorithms.end())
        invalid("the key configuration does not offer the chosen algorithms");
    if (algorithm.aead == hpke::Aead::ExportOnly)
        invalid("an export-only AEAD cannot carry a request");
}

} // namespace

Bytes encodeKeyConfig(const KeyConfig& config) {
    if (config.publicKey.size() != hpke::publicKeySize(config.kem))
        invalid("public key of the wrong size");
    if (config.algorithms.empty())
        invalid("no symmetric algorithms");
    Bytes out{config.keyId};
    putU16(out, static_cast<std::uint16_t>(config.kem));
    out.insert(out.end(), config.publicKey.begin(), config.publicKey.end());
    putU16(out, static_cast<std::uint16_t>(config.algorithms.size() * 4));
    for (const auto& a : config.algorithms) {
        putU16(out, static_cast<std::uint16_t>(a.kdf));
        putU16(out, static_cast<std::uint16_t>(a.aead));
    }
    return out;
}

KeyConfig decodeKeyConfig(ByteView encoded) {
    if (encoded.empty())
        invalid("empty key configuration");
    KeyConfig out;
    out.keyId = encoded[0];
    const std::uint16_t kem = readU16(encoded, 1);
    if (!knownKem(kem))
        invalid("unsupported KEM " + std::to_string(kem));
    out.kem = static_cast<hpke::Kem>(kem);
    const std::size_t npk = hpke::publicKeySize(out.kem);
    if (encoded.size() < 3 + npk + 2)
        invalid("truncated key configuration");
    out.publicKey.assign(encoded.begin() + 3, encoded.begin() + 3 + static_cast<std::ptrdiff_t>(npk));
    const std::size_t algLength = readU16(encoded, 3 + npk);
    const std::size_t start = 3 + npk + 2;
    if (algLength < 4 || algLength % 4 != 0 || encoded.size() != start + algLength)
        invalid("malformed symmetric algorithm list");
    for (std::size_t at = start; at < encoded.size(); at += 4) {
        out.algorithms.push_back({static_cast<hpke::Kdf>(readU16(encoded, at)),
                                  static_cast<hpke::Aead>(readU16(encoded, at + 2))});
    }
    return out;
}

Bytes encodeKeyConfigs(const std::vector<KeyConfig>& configs) {
    Bytes out;
    for (const auto& c : configs) {
        const Bytes one = encodeKeyConfig(c);
        putU16(out, static_cast<std::uint16_t>(one.size()));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<KeyConfig> decodeKeyConfigs(ByteView encoded) {
    std::vector<KeyConfig> out;
    std::size_t at = 0;
    while (at < encoded.size()) {
        const std::size_t length = readU16(encoded, at);
        at += 2;
        if (encoded.size() - at < length)
            invalid("truncated key configuration list");
        out.push_back(decodeKeyConfig(encoded.subspan(at, length)));
        at += length;
    }
    if (out.empty())
        invalid("empty key configuration list");
    return out;
}

ClientExchange::ClientExchange(const KeyConfig& config, const SymmetricAlgorithm& algorithm, ByteView request,
                               const hpke::KeyPair* ephemeral)
    : m_suite{config.kem, algorithm.kdf, algorithm.aead} {
    requireUsable(config, algorithm);
    const Bytes hdr = header(config.keyId, m_suite);
    hpke::SenderContext s = hpke::setupBaseSender(m_suite, config.publicKey, requestInfo(hdr), ephemeral);
    m_enc = s.enc;
    const Bytes ct = s.context.seal(request);
    m_responseSecret = s.context.exportSecret(view(kResponseLabel), responseNonceSize(m_suite.aead));
    m_encapsulated = hdr;
    m_encapsulated.insert(m_encapsulated.end(), m_enc.begin(), m_enc.end());
    m_encapsulated.insert(m_encapsulated.end(), ct.begin(), ct.end());
}

SecureBytes ClientExchange::openResponse(ByteView encapsulatedResponse) const {
    const std::size_t n = responseNonceSize(m_suite.aead);
    if (encapsulatedResponse.size() < n)
        invalid("response shorter than its nonce");
    const auto [key, nonce] =
        responseKeys(m_suite, m_enc, m_responseSecret, encapsulatedResponse.subspan(0, n));
    return hpke::aeadOpen(m_suite.aead, key, nonce, encapsulatedResponse.subspan(n));
}

GatewayExchange::GatewayExchange(const KeyConfig& config, ByteView privateKey, ByteView encapsulatedRequest) {
    if (encapsulatedRequest.size() < 7)
        invalid("truncated request header");
    if (encapsulatedRequest[0] != config.keyId)
        invalid("unknown key identifier");
    if (readU16(encapsulatedRequest, 1) != static_cast<std::uint16_t>(config.kem))
        invalid("KEM does not match the key");
    const SymmetricAlgorithm algorithm{static_cast<hpke::Kdf>(readU16(encapsulatedRequest, 3)),
                                       static_cast<hpke::Aead>(readU16(encapsulatedRequest, 5))};
    requireUsable(config, algorithm);
    m_suite = {config.kem, algorithm.kdf, algorithm.aead};
    const std::size_t nenc = hpke::publicKeySize(config.kem);
    if (encapsulatedRequest.size() < 7 + nenc)
        invalid("truncated encapsulated key");
    const ByteView enc = encapsulatedRequest.subspan(7, nenc);
    m_enc.assign(enc.begin(), enc.end());
    const Bytes hdr(encapsulatedRequest.begin(), encapsulatedRequest.begin() + 7);
    hpke::Context context = hpke::setupBaseRecipient(m_suite, enc, privateKey, requestInfo(hdr));
    m_request = context.open(encapsulatedRequest.subspan(7 + nenc));
    m_responseSecret = context.exportSecret(view(kResponseLabel), responseNonceSize(m_suite.aead));
}

Bytes GatewayExchange::sealResponse(ByteView response, std::optional<Bytes> nonce) const {
    const std::size_t n = responseNonceSize(m_suite.aead);
    Bytes responseNonce;
    if (nonce) {
        responseNonce = *nonce;
    } else {
        const SecureBytes r = secureRandom(n);
        responseNonce.assign(r.begin(), r.end());
    }
    if (responseNonce.size() != n)
        invalid("response nonce of the wrong size");
    const auto [key, aeadNonce] = responseKeys(m_suite, m_enc, m_responseSecret, responseNonce);
    Bytes out = responseNonce;
    const Bytes ct = hpke::aeadSeal(m_suite.aead, key, aeadNonce, response);
    out.insert(out.end(), ct.begin(), ct.end());
    return out;
}

} // namespace qvcommon::ohttp
