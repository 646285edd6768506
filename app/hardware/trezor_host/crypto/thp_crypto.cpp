#include "hardware/trezor_host/crypto/thp_crypto.h"

#include "qvcommon/cipher.h"
#include "qvcommon/hash.h"
#include "qvcommon/random.h"

#include <stdexcept>
#include <string_view>

namespace qvtrezor {

namespace {

constexpr std::string_view kProtocolName = "Noise_XX_25519_AESGCM_SHA256";
constexpr std::size_t kHashSize = 32;

qvcommon::Bytes concat(qvcommon::ByteView a, qvcommon::ByteView b)
{
    qvcommon::Bytes out;
    out.reserve(a.size() + b.size());
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

} // namespace

qvcommon::Bytes getProtocolName()
{
    // Noise pads a name no longer than the hash with zeros to the hash length.
    qvcommon::Bytes name(kHashSize, 0);
    std::copy(kProtocolName.begin(), kProtocolName.end(), name.begin());
    return name;
}

qvcommon::Bytes getHandshakeHash(qvcommon::ByteView devicePropertiesBytes)
{
    return hashOfTwo(getProtocolName(), devicePropertiesBytes);
}

qvcommon::Bytes hashOfTwo(qvcommon::ByteView a, qvcommon::ByteView b)
{
    const auto digest = qvcommon::sha256(concat(a, b));
    return {digest.begin(), digest.end()};
}

qvcommon::SecureBytes hmacSha256(qvcommon::ByteView key, qvcommon::ByteView data)
{
    auto mac = qvcommon::hmacSha256(key, data);
    qvcommon::SecureBytes out(mac.begin(), mac.end());
    qvcommon::secureWipe(mac.data(), mac.size());
    return out;
}

HkdfOutput hkdf(qvcommon::ByteView chainingKey, qvcommon::ByteView inputKeyMaterial)
{
    const auto temp = qvtrezor::hmacSha256(chainingKey, inputKeyMaterial);
    const std::uint8_t one = 0x01;
    HkdfOutput out;
    out.first = qvtrezor::hmacSha256(temp, qvcommon::ByteView(&one, 1));
    qvcommon::SecureBytes firstAndTwo(out.first.begin(), out.first.end());
    firstAndTwo.push_back(0x02);
    out.second = qvtrezor::hmacSha256(temp, firstAndTwo);
    return out;
}

qvcommon::Bytes getIvFromNonce(std::uint64_t nonce)
{
    qvcommon::Bytes iv(12, 0);
    for (int i = 0; i < 8; ++i)
        iv[11 - i] = static_cast<std::uint8_t>(nonce >> (8 * i));
    return iv;
}

AesGcm::AesGcm(qvcommon::ByteView key, qvcommon::ByteView iv, qvcommon::ByteView associatedData)
    : key_(key.begin(), key.end()), iv_(iv.begin(), iv.end()), associatedData_(associatedData.begin(), associatedData.end())
{
    if (key_.size() != 32)
        throw qvcommon::CryptoError("AES-256-GCM: the key must be 32 bytes");
    if (iv_.size() != 12)
        throw qvcommon::CryptoError("AES-256-GCM: the IV must be 12 bytes");
}

qvcommon::Bytes AesGcm::encrypt(qvcommon::ByteView plaintext)
{
    auto sealed = qvcommon::aesGcmEncrypt(key_, iv_, plaintext, associatedData_);
    const auto split = sealed.end() - static_cast<std::ptrdiff_t>(kTagSize);
    tag_.assign(split, sealed.end());
    sealed.erase(split, sealed.end());
    return sealed;
}

qvcommon::Bytes AesGcm::finish() const
{
    if (tag_.empty())
        throw std::logic_error("You must call encrypt() before calling finish()");
    return tag_;
}

qvcommon::SecureBytes AesGcm::decrypt(qvcommon::ByteView ciphertext, qvcommon::ByteView tag) const
{
    if (tag.size() != kTagSize)
        throw AesGcmDecryptionError("AES-256-GCM: the tag must be 16 bytes");
    // Key and IV sizes were checked when the object was made: any failure left is the tag's.
    try {
        return qvcommon::aesGcmDecrypt(key_, iv_, concat(ciphertext, tag), associatedData_);
    } catch (const qvcommon::CryptoError& e) {
        throw AesGcmDecryptionError(e.what());
    }
}

qvcommon::SecureBytes randomBytes()
{
    return qvcommon::secureRandom(32);
}

} // namespace qvtrezor
