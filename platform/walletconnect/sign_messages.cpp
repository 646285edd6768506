#include "walletconnect/sign_messages.h"

#include "walletconnect/keys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace qvwc {

namespace {

constexpr double kMaxJsonInteger = 9007199254740991.0;
constexpr qsizetype kMaxNameLength = 128;
constexpr qsizetype kMaxDeletionText = 256;

[[noreturn]] void refuse(const QString& reason) {
    fail(ErrorKind::InvalidEnvelope, reason);
}

QJsonObject objectOr(const QJsonObject& params, const QString& name, const QString& what, bool required) {
    const QJsonValue value = params.value(name);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            refuse(what + QStringLiteral(" without ") + name);
        return {};
    }
    if (!value.isObject())
        refuse(what + QStringLiteral(" whose ") + name + QStringLiteral(" is not an object"));
    return value.toObject();
}

QByteArray peerKey(const QJsonObject& participant, const QString& what) {
    const QJsonValue publicKey = participant.value(QStringLiteral("publicKey"));
    try {
        if (publicKey.isString())
            return bytesFromHex(publicKey.toString(), kKeyBytes);
    } catch (const WalletConnectError&) {
    }
    refuse(what);
}

std::optional<qint64> expiryOf(const QJsonObject& params, const QString& what, qint64 nowSeconds) {
    const QJsonValue expiry = params.value(QStringLiteral("expiryTimestamp"));
    if (expiry.isUndefined() || expiry.isNull())
        return std::nullopt;
    const std::optional<qint64> seconds = positiveWholeNumber(expiry);
    if (!seconds)
        refuse(what + QStringLiteral(" whose expiry is not a time"));
    if (*seconds <= nowSeconds)
        refuse(QStringLiteral("an expired ") + what.section(u' ', 1));
    return seconds;
}

} // namespace

std::optional<qint64> positiveWholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxJsonInteger)
        return std::nullopt;
    return value.toInteger();
}

RpcMessage readRpcMessage(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("a body that is not a JSON object"));
    const QJsonObject rpc = document.object();
    const std::optional<qint64> id = positiveWholeNumber(rpc.value(QStringLiteral("id")));
    if (rpc.value(QStringLiteral("jsonrpc")) != QStringLiteral("2.0") || !id)
        refuse(QStringLiteral("a body that is not a JSON-RPC 2.0 message with an id"));
    RpcMessage out;
    out.id = *id;
    if (rpc.contains(QStringLiteral("method"))) {
        out.kind = RpcMessage::Kind::Request;
        out.method = rpc.value(QStringLiteral("method")).toString();
        out.params = rpc.value(QStringLiteral("params"));
        return out;
    }
    out.kind = RpcMessage::Kind::Answer;
    out.ok = rpc.contains(QStringLiteral("result"));
    if (!out.ok && !rpc.value(QStringLiteral("error")).isObject())
        refuse(QStringLiteral("a body that is neither a request nor an answer"));
    out.result = rpc.value(QStringLiteral("result"));
    out.error = rpc.value(QStringLiteral("error")).toObject();
    return out;
}

SessionProposal readSessionProposal(const QString& pairingTopic, qint64 id, const QJsonObject& params,
                                    qint64 nowSeconds) {
    const QString what = QStringLiteral("a proposal");
    SessionProposal proposal;
    proposal.id = id;
    proposal.pairingTopic = pairingTopic;
    const QJsonObject proposer = objectOr(params, QStringLiteral("proposer"), what, true);
    proposal.proposerPublicKey =
        peerKey(proposer, QStringLiteral("a proposal whose proposer key is not 32 bytes in hex"));
    proposal.proposerMetadata = objectOr(proposer, QStringLiteral("metadata"), what, true);
    proposal.requiredNamespaces = objectOr(params, QStringLiteral("requiredNamespaces"), what, false);
    proposal.optionalNamespaces = objectOr(params, QStringLiteral("optionalNamespaces"), what, false);
    proposal.sessionProperties = objectOr(params, QStringLiteral("sessionProperties"), what, false);
    const QJsonArray relays = params.value(QStringLiteral("relays")).toArray();
    if (relays.isEmpty() || !relays.first().toObject().value(QStringLiteral("protocol")).isString())
        refuse(QStringLiteral("a proposal without a relay protocol"));
    proposal.relayProtocol = relays.first().toObject().value(QStringLiteral("protocol")).toString();
    if (proposal.relayProtocol != QStringLiteral("irn"))
        refuse(QStringLiteral("a proposal for another relay protocol"));
    proposal.expiryTimestamp = expiryOf(params, what, nowSeconds);
    return proposal;
}

AuthenticateRequest readAuthenticateRequest(const QString& pairingTopic, qint64 id, const QJsonObject& params,
                                            qint64 nowSeconds) {
    const QString what = QStringLiteral("a request");
    AuthenticateRequest request;
    request.id = id;
    request.pairingTopic = pairingTopic;
    const QJsonObject requester = objectOr(params, QStringLiteral("requester"), what, true);
    request.requesterPublicKey =
        peerKey(requester, QStringLiteral("a request whose requester key is not 32 bytes in hex"));
    request.requesterMetadata = objectOr(requester, QStringLiteral("metadata"), what, true);
    request.authPayload = objectOr(params, QStringLiteral("authPayload"), what, true);
    checkAuthPayload(request.authPayload);
    request.expiryTimestamp = expiryOf(params, what, nowSeconds);
    return request;
}

SessionRequest readSessionRequest(const QString& topic, qint64 id, const QJsonObject& params) {
    const QJsonObject request = params.value(QStringLiteral("request")).toObject();
    SessionRequest out;
    out.topic = topic;
    out.id = id;
    out.chainId = params.value(QStringLiteral("chainId")).toString();
    out.method = request.value(QStringLiteral("method")).toString();
    out.params = request.value(QStringLiteral("params"));
    if (out.chainId.isEmpty() || out.chainId.size() > kMaxNameLength || out.method.isEmpty() ||
        out.method.size() > kMaxNameLength)
        refuse(QStringLiteral("a request without a chain or a method"));
    if (request.contains(QStringLiteral("expiry"))) {
        out.expiry = positiveWholeNumber(request.value(QStringLiteral("expiry"))).value_or(0);
    } else if (request.contains(QStringLiteral("expiryTimestamp"))) {
        // Dapps on the reference SDK send only this: the time the dapp stops waiting for the answer.
        out.expiry = positiveWholeNumber(request.value(QStringLiteral("expiryTimestamp"))).value_or(0);
        out.expiryIsDeadline = true;
    }
    return out;
}

SessionDeletion readSessionDeletion(const QJsonObject& params) {
    return {params.value(QStringLiteral("code")).toInt(),
            params.value(QStringLiteral("message")).toString().left(kMaxDeletionText)};
}

} // namespace qvwc
