#pragma once
// The relay client identity: an ed25519 key whose did:key form is the client id, and the EdDSA JWT
// ({"alg":"EdDSA","typ":"JWT"}, claims iss, sub, aud, iat, exp) that authenticates a relay connection.

#include "walletconnect/errors.h"

#include <QByteArray>
#include <QString>

namespace qvwc {

// Tokens longer than this are refused unread.
inline constexpr qsizetype kMaxJwtLength = 2048;

struct RelayIdentity {
    QByteArray seed;      // 32 bytes, the secret to keep
    QByteArray publicKey; // 32 bytes
};

RelayIdentity generateRelayIdentity();
// An InvalidKey error for a seed that is not 32 bytes.
RelayIdentity relayIdentityFromSeed(const QByteArray& seed);

// "did:key:z" + base58btc(0xed 0x01 + key).
QString didKeyOf(const QByteArray& ed25519PublicKey);
// The key of a did:key; an InvalidKey error for anything but an ed25519 did:key.
QByteArray publicKeyOfDidKey(QStringView did);

// A fresh random subject for one connection: 32 random bytes in hex.
QString randomJwtSubject();

// The token for a connection to the relay at `audience`, issued at `issuedAt` (unix seconds) for
// `ttlSeconds`.
QString signRelayJwt(const RelayIdentity& identity, const QString& subject, const QString& audience,
                     qint64 issuedAt, qint64 ttlSeconds);

struct RelayJwtClaims {
    QString iss;
    QString sub;
    QString aud;
    qint64 iat = 0;
    qint64 exp = 0;
    QByteArray publicKey; // of iss
};

// The claims of a token whose signature checks with its issuer's key and that has not expired at `now`;
// an InvalidJwt error otherwise.
RelayJwtClaims verifyRelayJwt(QStringView jwt, qint64 now);

} // namespace qvwc
