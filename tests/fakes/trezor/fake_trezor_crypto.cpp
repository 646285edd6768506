#include "fake_trezor_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <memory>

namespace qvfaketrezor {

namespace {

void ensureSodium()
{
    if (sodium_init() < 0)
        throw FakeCryptoError("libsodium did not start");
}

Bytes digest(const EVP_MD* md, std::initializer_list<ByteView> parts)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int size = 0;
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1;
    for (const auto part : parts)
        ok = ok && EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), out.data(), &size) != 1)
        throw FakeCryptoError("digest failed");
    return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx gcmContext(ByteView key, ByteView iv, bool encrypt)
{
    if (key.size() != 32 || iv.size() != 12)
        throw FakeCryptoError("AES-GCM needs a 32-byte key and a 12-byte IV");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw FakeCryptoError("AES-GCM setup failed");
    return ctx;
}

} // namespace

Bytes randomBytes(std::size_t size)
{
    ensureSodium();
    Bytes out(size);
    randombytes_buf(out.data(), out.size());
    return out;
}

Bytes sha256(std::initializer_list<ByteView> parts) { return digest(EVP_sha256(), parts); }
Bytes sha512(std::initializer_list<ByteView> parts) { return digest(EVP_sha512(), parts); }

Bytes hmacSha256(ByteView key, ByteView data)
{
    Bytes out(32);
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &size))
        throw FakeCryptoError("HMAC failed");
    return out;
}

std::pair<Bytes, Bytes> hkdf(ByteView chainingKey, ByteView inputKeyMaterial)
{
    const Bytes temp = hmacSha256(chainingKey, inputKeyMaterial);
    const Bytes first = hmacSha256(temp, Bytes{0x01});
    Bytes second_input = first;
    second_input.push_back(0x02);
    return {first, hmacSha256(temp, second_input)};
}

Bytes ivFromNonce(std::uint64_t nonce)
{
    Bytes iv(12, 0);
    for (int i = 0; i < 8; ++i)
        iv[static_cast<std::size_t>(11 - i)] = static_cast<std::uint8_t>(nonce >> (8 * i));
    return iv;
}

Bytes aesGcmSeal(ByteView key, ByteView iv, ByteView associatedData, ByteView plaintext)
{
    auto ctx = gcmContext(key, iv, true);
    Bytes out(plaintext.size() + 16);
    int len = 0;
    bool ok = associatedData.empty() ||
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, associatedData.data(), static_cast<int>(associatedData.size())) == 1;
    ok = ok && (plaintext.empty() ||
                EVP_EncryptUpdate(ctx.get(), out.data(), &len, plaintext.data(), static_cast<int>(plaintext.size())) == 1);
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.data() + plaintext.size(), &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + plaintext.size()) == 1;
    if (!ok)
        throw FakeCryptoError("AES-GCM sealing failed");
    return out;
}

std::optional<Bytes> aesGcmOpen(ByteView key, ByteView iv, ByteView associatedData, ByteView sealed)
{
    if (sealed.size() < 16)
        return std::nullopt;
    auto ctx = gcmContext(key, iv, false);
    const std::size_t size = sealed.size() - 16;
    Bytes out(size);
    Bytes tag(sealed.end() - 16, sealed.end());
    int len = 0;
    bool ok = associatedData.empty() ||
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, associatedData.data(), static_cast<int>(associatedData.size())) == 1;
    ok = ok && (size == 0 || EVP_DecryptUpdate(ctx.get(), out.data(), &len, sealed.data(), static_cast<int>(size)) == 1);
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), out.data() + size, &len) == 1;
    if (!ok)
        return std::nullopt;
    return out;
}

Bytes x25519(ByteView scalar, ByteView u)
{
    ensureSodium();
    if (scalar.size() != 32 || u.size() != 32)
        throw FakeCryptoError("X25519 takes 32-byte inputs");
    Bytes out(32);
    if (crypto_scalarmult(out.data(), scalar.data(), u.data()) != 0)
        throw FakeCryptoError("X25519 gave the zero point");
    return out;
}

Bytes x25519Base(ByteView scalar)
{
    ensureSodium();
    if (scalar.size() != 32)
        throw FakeCryptoError("X25519 takes a 32-byte scalar");
    Bytes out(32);
    if (crypto_scalarmult_base(out.data(), scalar.data()) != 0)
        throw FakeCryptoError("X25519 gave the zero point");
    return out;
}

CpaceKeys cpaceKeys(const std::string& code, ByteView handshakeHash)
{
    ensureSodium();
    Bytes input{0x08, 'C', 'P', 'a', 'c', 'e', '2', '5', '5', 0x06};
    input.insert(input.end(), code.begin(), code.end());
    input.push_back(0x6F);
    input.insert(input.end(), 111, 0x00);
    input.push_back(0x20);
    input.insert(input.end(), handshakeHash.begin(), handshakeHash.end());
    input.push_back(0x00);
    const Bytes hash = sha512({input});

    Bytes generatorTimesEight(crypto_core_ed25519_BYTES);
    if (crypto_core_ed25519_from_uniform(generatorTimesEight.data(), hash.data()) != 0)
        throw FakeCryptoError("no CPace generator");

    CpaceKeys keys;
    keys.privateKey = randomBytes(32);
    keys.privateKey[0] &= 0xF8;
    keys.privateKey[31] &= 0x7F;
    keys.privateKey[31] |= 0x40;
    Bytes eighth(32, 0);
    for (std::size_t i = 0; i < 32; ++i)
        eighth[i] = static_cast<std::uint8_t>((keys.privateKey[i] >> 3) | (i + 1 < 32 ? keys.privateKey[i + 1] << 5 : 0));
    Bytes edwards(crypto_core_ed25519_BYTES);
    keys.publicKey.resize(32);
    if (crypto_scalarmult_ed25519_noclamp(edwards.data(), eighth.data(), generatorTimesEight.data()) != 0 ||
        crypto_sign_ed25519_pk_to_curve25519(keys.publicKey.data(), edwards.data()) != 0)
        throw FakeCryptoError("no CPace share");
    return keys;
}

Bytes protocolName()
{
    const std::string name = "Noise_XX_25519_AESGCM_SHA256";
    Bytes out(name.begin(), name.end());
    out.resize(32, 0);
    return out;
}

} // namespace qvfaketrezor
