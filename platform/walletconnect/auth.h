#pragma once
// Session authentication (wc_sessionAuthenticate): the request read from a pairing topic, the payload
// narrowed to what the wallet supports (chains, and the methods of the ReCap in its last resource), the
// EIP-4361 text to sign for one account, and the CACAO that carries the signature back.

#include "walletconnect/errors.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvwc {

inline constexpr quint32 kSessionAuthenticateTag = 1116;
inline constexpr quint32 kSessionAuthenticateApproveTag = 1117;
inline constexpr quint32 kSessionAuthenticateRejectTag = 1118;
inline constexpr qint64 kSessionAuthenticateTtl = 3600;
inline constexpr qint64 kSessionAuthenticateRejectTtl = 300;

struct AuthenticateRequest {
    qint64 id = 0;
    QString pairingTopic;
    QByteArray requesterPublicKey; // X25519; the answer goes to the topic of this key
    QJsonObject requesterMetadata;
    QJsonObject authPayload; // type, chains, domain, aud, nonce, version, iat, and the optional fields
    std::optional<qint64> expiryTimestamp;
};

// The payload's own fields read with typed reads; an InvalidEnvelope error names what is wrong.
void checkAuthPayload(const QJsonObject& payload);

// The payload narrowed to the supported chains (in the payload's order) and, when its last resource is a
// ReCap with eip155 request abilities, to the supported methods (sorted), the ReCap and the statement
// rebuilt from them. An InvalidNamespaces error when no chain or no method is left.
QJsonObject narrowAuthPayload(const QJsonObject& payload, const QStringList& supportedChains,
                              const QStringList& supportedMethods);

// The EIP-4361 text for the account `iss` ("did:pkh:eip155:<chain>:<address>") to sign.
QString formatAuthMessage(const QJsonObject& payload, const QString& iss);

// The CACAO of a narrowed payload signed by `iss`: header caip122, signature of type eip191 (hex with 0x).
QJsonObject buildCacao(const QJsonObject& payload, const QString& iss, const QString& signature);

// A ReCap resource read back: "urn:recap:" + base64 JSON with an "att" object of objects of arrays.
std::optional<QJsonObject> decodeRecap(const QString& resource);
QString encodeRecap(const QJsonObject& recap);

// The session namespaces that approved sign-in CACAOs grant, as the requester derives them too: each
// issuer's address on its own chain and on the chains of its ReCap's request abilities, those abilities'
// methods, and the events chainChanged and accountsChanged, grouped by namespace. Empty when no CACAO
// grants a method: such a sign-in makes no session. An InvalidKey error for an issuer that is no did:pkh.
QJsonObject namespacesFromCacaos(const QJsonArray& cacaos);

} // namespace qvwc
