#pragma once
// Keys and topics: X25519 key pairs, the symmetric key two peers agree on (X25519, then HKDF-SHA256
// with no salt and no info), random symmetric keys, and the topic of a key (SHA-256 of it, in hex).

#include "walletconnect/errors.h"

#include <QByteArray>
#include <QString>

namespace qvwc {

inline constexpr qsizetype kKeyBytes = 32;

struct X25519KeyPair {
    QByteArray privateKey; // 32 bytes
    QByteArray publicKey;  // 32 bytes
};

X25519KeyPair generateX25519KeyPair();
// The pair of a stored private key; an InvalidKey error for one that is not 32 bytes.
X25519KeyPair x25519KeyPairFromPrivate(const QByteArray& privateKey);

// The symmetric key of our private key and the peer's public key. An InvalidKey error for a key of the
// wrong length and for a peer key of small order, whose agreement would be all zeros.
QByteArray deriveSymKey(const QByteArray& privateKey, const QByteArray& peerPublicKey);

// 32 random bytes from the system's generator.
QByteArray generateSymKey();

// The relay topic of a key: SHA-256 of its bytes in lower-case hex.
QString topicOfKey(const QByteArray& key);

// Strict hex: exactly 2 * bytes digits of either case, nothing else; an InvalidKey error otherwise.
QByteArray bytesFromHex(QStringView hex, qsizetype bytes);

} // namespace qvwc
