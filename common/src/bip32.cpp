#include "qvcommon/bip32.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <string>

namespace qvcommon::bip32 {

namespace {

constexpr std::size_t kSerializedSize = 78;

void putU32(SecureBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t readU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// HMAC-SHA512 into wiped memory: the left half becomes key material, the right half a chain code.
SecureBytes hmac(ByteView key, ByteView data) {
    Hash512 out = hmacSha512(key, data);
    SecureBytes result(out.begin(), out.end());
    secureWipe(out.data(), out.size());
    return result;
}

std::string indexText(std::uint32_t index) {
    return index >= kHardened ? std::to_string(index - kHardened) + "'" : std::to_string(index);
}

[[noreturn]] void badPath(std::string_view path, const std::string& why) {
    throw CryptoError("Derivation path \"" + std::string(path) + "\" " + why);
}

} // namespace

Path parsePath(std::string_view path) {
    if (path.empty())
        throw CryptoError("Derivation path is empty");
    if (path[0] != 'm')
        badPath(path, "must start with \"m\"");
    Path result;
    if (path.size() == 1)
        return result;
    if (path[1] != '/')
        badPath(path, "must continue with \"/\" after \"m\"");
    std::size_t pos = 2;
    for (;;) {
        const std::size_t slash = path.find('/', pos);
        std::string_view part =
            path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        const std::string position = std::to_string(result.size() + 1);
        if (part.empty())
            badPath(path, "has an empty component at position " + position);
        bool hardened = false;
        if (part.back() == '\'' || part.back() == 'h' || part.back() == 'H') {
            hardened = true;
            part.remove_suffix(1);
        }
        if (part.empty())
            badPath(path, "has no number in component " + position);
        std::uint64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                badPath(path, "has a component that is not a number at position " + position);
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (value >= kHardened)
                badPath(path, "has an index at position " + position + " that is not below 2147483648");
        }
        result.push_back(static_cast<std::uint32_t>(value) | (hardened ? kHardened : 0u));
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return result;
}

ExtendedKey ExtendedKey::fromSeed(ByteView seed) {
    if (seed.size() < 16 || seed.size() > 64)
        throw CryptoError("BIP-32 seed must be 16 to 64 bytes, not " + std::to_string(seed.size()));
    const SecureBytes i = hmac(view("Bitcoin seed"), seed);
    ExtendedKey key;
    key.m_privateKey.assign(i.begin(), i.begin() + 32);
    if (!secp256k1::isValidPrivateKey(key.m_privateKey))
        throw CryptoError("This seed gives an invalid BIP-32 master key");
    key.m_chainCode.assign(i.begin() + 32, i.end());
    key.m_publicKey = secp256k1::publicKeyFromPrivate(key.m_privateKey);
    return key;
}

ExtendedKey ExtendedKey::parse(std::string_view text, std::uint32_t privateVersion,
                               std::uint32_t publicVersion) {
    Bytes raw = base58CheckDecode(text);
    const SecureBytes data(raw.begin(), raw.end());
    secureWipe(raw.data(), raw.size());
    if (data.size() != kSerializedSize)
        throw CryptoError("Extended key must be 78 bytes, not " + std::to_string(data.size()));

    const std::uint32_t version = readU32(&data[0]);
    const bool isPrivate = version == privateVersion;
    if (!isPrivate && version != publicVersion)
        throw CryptoError("Extended key has an unknown version");

    ExtendedKey key;
    key.m_depth = data[4];
    key.m_parentFingerprint = readU32(&data[5]);
    key.m_childNumber = readU32(&data[9]);
    if (key.m_depth == 0 && key.m_parentFingerprint != 0)
        throw CryptoError("Extended key of depth zero has a non-zero parent fingerprint");
    if (key.m_depth == 0 && key.m_childNumber != 0)
        throw CryptoError("Extended key of depth zero has a non-zero child number");
    key.m_chainCode.assign(data.begin() + 13, data.begin() + 45);

    const ByteView keyData = ByteView(data).subspan(45, 33);
    if (isPrivate) {
        if (keyData[0] != 0x00)
            throw CryptoError("Extended private key must hold 0x00 followed by the private key");
        key.m_privateKey.assign(keyData.begin() + 1, keyData.end());
        if (!secp256k1::isValidPrivateKey(key.m_privateKey))
            throw CryptoError("Extended private key is out of range");
        key.m_publicKey = secp256k1::publicKeyFromPrivate(key.m_privateKey);
    } else {
        if (keyData[0] != 0x02 && keyData[0] != 0x03)
            throw CryptoError("Extended public key must hold a compressed public key");
        if (!secp256k1::isValidPublicKey(keyData))
            throw CryptoError("Extended public key is not a point on the curve");
        key.m_publicKey.assign(keyData.begin(), keyData.end());
    }
    return key;
}

const SecureBytes& ExtendedKey::privateKey() const {
    if (!isPrivate())
        throw CryptoError("This extended key is public and has no private key");
    return m_privateKey;
}

std::uint32_t ExtendedKey::fingerprint() const {
    const Hash160 h = hash160(m_publicKey);
    return readU32(h.data());
}

ExtendedKey ExtendedKey::neutered() const {
    ExtendedKey pub = *this;
    pub.m_privateKey.clear();
    pub.m_privateKey.shrink_to_fit();
    return pub;
}

ExtendedKey ExtendedKey::derive(std::uint32_t index) const {
    if (m_depth == 255)
        throw CryptoError("Extended key is at the greatest depth, 255, and has no children");
    const bool hardened = index >= kHardened;
    if (hardened && !isPrivate())
        throw CryptoError("Hardened child " + indexText(index) + " cannot be derived from a public key");

    SecureBytes data;
    data.reserve(37);
    if (hardened) {
        data.push_back(0x00);
        data.insert(data.end(), m_privateKey.begin(), m_privateKey.end());
    } else {
        data.insert(data.end(), m_publicKey.begin(), m_publicKey.end());
    }
    putU32(data, index);
    const SecureBytes i = hmac(m_chainCode, data);
    const ByteView tweak = ByteView(i).first(32);

    ExtendedKey child;
    child.m_depth = static_cast<std::uint8_t>(m_depth + 1);
    child.m_parentFingerprint = fingerprint();
    child.m_childNumber = index;
    child.m_chainCode.assign(i.begin() + 32, i.end());
    try {
        if (isPrivate()) {
            child.m_privateKey = secp256k1::privateKeyTweakAdd(m_privateKey, tweak);
            child.m_publicKey = secp256k1::publicKeyFromPrivate(child.m_privateKey);
        } else {
            child.m_publicKey = secp256k1::publicKeyTweakAdd(m_publicKey, tweak);
        }
    } catch (const CryptoError&) {
        throw CryptoError("Child " + indexText(index) + " is an invalid key; use the next index");
    }
    return child;
}

ExtendedKey ExtendedKey::derivePath(std::span<const std::uint32_t> path) const {
    ExtendedKey key = *this;
    for (std::uint32_t index : path)
        key = key.derive(index);
    return key;
}

ExtendedKey ExtendedKey::derivePath(std::string_view path) const {
    const Path indexes = parsePath(path);
    return derivePath(indexes);
}

SecureBytes ExtendedKey::serialize(std::uint32_t version, bool asPrivate) const {
    SecureBytes out;
    out.reserve(kSerializedSize);
    putU32(out, version);
    out.push_back(m_depth);
    putU32(out, m_parentFingerprint);
    putU32(out, m_childNumber);
    out.insert(out.end(), m_chainCode.begin(), m_chainCode.end());
    if (asPrivate) {
        out.push_back(0x00);
        out.insert(out.end(), m_privateKey.begin(), m_privateKey.end());
    } else {
        out.insert(out.end(), m_publicKey.begin(), m_publicKey.end());
    }
    return out;
}

std::string ExtendedKey::toXpub(std::uint32_t version) const {
    return base58CheckEncode(serialize(version, false));
}

SecureString ExtendedKey::toXprv(std::uint32_t version) const {
    if (!isPrivate())
        throw CryptoError("This extended key is public and cannot be written as a private one");
    std::string text = base58CheckEncode(serialize(version, true));
    SecureString result(text.begin(), text.end());
    secureWipe(text.data(), text.size());
    return result;
}

} // namespace qvcommon::bip32
