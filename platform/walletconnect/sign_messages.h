#pragma once
// The JSON-RPC bodies that arrive on pairing and session topics, read with typed reads and without a
// socket: the body's kind and id, a session proposal, a sign-in request, a dapp's session request and a
// session deletion. Each reader takes an opened envelope's plain text or params and either gives the typed
// value or throws an InvalidEnvelope error whose text says what was wrong (never what the body held).

#include "walletconnect/auth.h"
#include "walletconnect/errors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qvwc {

struct SessionProposal {
    qint64 id = 0; // the JSON-RPC id the answer must carry
    QString pairingTopic;
    QByteArray proposerPublicKey; // X25519, 32 bytes
    QJsonObject proposerMetadata;
    QJsonObject requiredNamespaces;
    QJsonObject optionalNamespaces;
    QJsonObject sessionProperties;
    QString relayProtocol;
    std::optional<qint64> expiryTimestamp; // unix seconds
};

struct SessionRequest {
    QString topic;
    qint64 id = 0;
    QString chainId;
    QString method;
    QJsonValue params;
    std::optional<qint64> expiry; // unix seconds; 0 when the dapp gave one that is not a time
    // The expiry came as the SDK's "expiryTimestamp", the deadline it stops waiting at, rather than as
    // the protocol's "expiry", which must lie five minutes to seven days ahead. Read on arrival only.
    bool expiryIsDeadline = false;
};

// One JSON-RPC 2.0 body. A request's method is empty when it is not a text; its params may be of any type.
struct RpcMessage {
    enum class Kind {
        Request,
        Answer, // `ok` with its result, or an error object
    };
    Kind kind = Kind::Request;
    qint64 id = 0;
    QString method;
    QJsonValue params;
    bool ok = false;
    QJsonValue result;
    QJsonObject error;
};

// A whole number from 1 to 2^53 - 1, as JSON-RPC ids and times are.
std::optional<qint64> positiveWholeNumber(const QJsonValue& value);

RpcMessage readRpcMessage(const QByteArray& body);

// wc_sessionPropose params; expired ones are refused against `nowSeconds`.
SessionProposal readSessionProposal(const QString& pairingTopic, qint64 id, const QJsonObject& params,
                                    qint64 nowSeconds);
// wc_sessionAuthenticate params, with the payload's own fields checked (checkAuthPayload).
AuthenticateRequest readAuthenticateRequest(const QString& pairingTopic, qint64 id, const QJsonObject& params,
                                            qint64 nowSeconds);
// wc_sessionRequest params: a chain and a method of sane lengths, the request's params as they are.
SessionRequest readSessionRequest(const QString& topic, qint64 id, const QJsonObject& params);

struct SessionDeletion {
    int code = 0;
    QString message; // at most 256 characters
};
// wc_sessionDelete params; anything unreadable is left at zero or empty, as the deletion holds anyway.
SessionDeletion readSessionDeletion(const QJsonObject& params);

} // namespace qvwc
