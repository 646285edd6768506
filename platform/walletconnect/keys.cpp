#include "walletconnect/keys.h"

#include <sodium.h>

#include <QCryptographicHash>

namespace qvwc {

namespace {

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

void requireKey(const QByteArray& key, const char* what) {
    if (key.size() != kKeyBytes)
        fail(ErrorKind::InvalidKey,
             QStringLiteral("%1 is %2 bytes, not 32").arg(QLatin1String(what)).arg(key.size()));
}

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// HKDF-SHA256 (RFC 5869) of one 32-byte output block: no salt (32 zero bytes) and no info.
QByteArray hkdfSha256(const unsigned char* ikm, size_t ikmLength) {
    unsigned char salt[crypto_auth_hmacsha256_BYTES] = {};
    unsigned char prk[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, salt, sizeof salt);
    crypto_auth_hmacsha256_update(&state, ikm, ikmLength);
    crypto_auth_hmacsha256_final(&state, prk);
    QByteArray okm(kKeyBytes, Qt::Uninitialized);
    const unsigned char counter = 1;
    crypto_auth_hmacsha256_init(&state, prk, sizeof prk);
    crypto_auth_hmacsha256_update(&state, &counter, 1);
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(okm.data()));
    sodium_memzero(prk, sizeof prk);
    sodium_memzero(&state, sizeof state);
    return okm;
}

} // namespace

X25519KeyPair generateX25519KeyPair() {
    ensureSodium();
    QByteArray privateKey(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(privateKey.data(), kKeyBytes);
    return x25519KeyPairFromPrivate(privateKey);
}

X25519KeyPair x25519KeyPairFromPrivate(const QByteArray& privateKey) {
    ensureSodium();
    requireKey(privateKey, "the private key");
    QByteArray publicKey(kKeyBytes, Qt::Uninitialized);
    crypto_scalarmult_base(reinterpret_cast<unsigned char*>(publicKey.data()), bytes(privateKey));
    return {privateKey, publicKey};
}

QByteArray deriveSymKey(const QByteArray& privateKey, const QByteArray& peerPublicKey) {
    ensureSodium();
    requireKey(privateKey, "the private key");
    requireKey(peerPublicKey, "the peer's public key");
    unsigned char shared[crypto_scalarmult_BYTES];
    if (crypto_scalarmult(shared, bytes(privateKey), bytes(peerPublicKey)) != 0)
        fail(ErrorKind::InvalidKey, QStringLiteral("the peer's public key gives no shared secret"));
    QByteArray key = hkdfSha256(shared, sizeof shared);
    sodium_memzero(shared, sizeof shared);
    return key;
}

QByteArray generateSymKey() {
    ensureSodium();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), kKeyBytes);
    return key;
}

QString topicOfKey(const QByteArray& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
}

QByteArray bytesFromHex(QStringView hex, qsizetype bytes) {
    if (hex.size() != 2 * bytes)
        fail(ErrorKind::InvalidKey,
             QStringLiteral("expected %1 hex digits, got %2").arg(2 * bytes).arg(hex.size()));
    for (QChar c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            fail(ErrorKind::InvalidKey, QStringLiteral("\"%1\" is not a hex digit").arg(c));
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace qvwc
