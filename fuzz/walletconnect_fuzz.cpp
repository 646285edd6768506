// What a dapp and the relay hand the WalletConnect client, from hostile bytes: pairing URIs, relay frames
// and the envelope a push carries, type 0 and type 1 envelopes in their wire text and as bytes (opened with
// fixed keys, so that a seed sealed with them reaches the body), the JSON-RPC bodies read on pairing and
// session topics (proposals, sign-in requests, session requests and deletions) with the readers the client
// uses, a sign-in payload with its checks, narrowing, text and ReCap, session namespaces and those derived
// from CACAOs, the way back to a dapp from its metadata, and a proposal's namespaces against a fixed wallet.
// Only the layer's own error may come out.

#include "walletconnect/approved_namespaces.h"
#include "walletconnect/auth.h"
#include "walletconnect/envelope.h"
#include "walletconnect/keys.h"
#include "walletconnect/pairing_uri.h"
#include "walletconnect/redirect.h"
#include "walletconnect/relay_client.h"
#include "walletconnect/sign_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

// The keys the seeds are sealed with (tests' fixed keys, not secrets).
QByteArray fixedKey(char fill) {
    return QByteArray(32, fill);
}

const qvwc::SupportedNamespaces& wallet() {
    static const qvwc::SupportedNamespaces supported = [] {
        qvwc::SupportedNamespaces s;
        s.insert(QStringLiteral("eip155"),
                 {{QStringLiteral("eip155:1"), QStringLiteral("eip155:137")},
                  {QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign")},
                  {QStringLiteral("chainChanged"), QStringLiteral("accountsChanged")},
                  {QStringLiteral("eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"),
                   QStringLiteral("eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb")}});
        return s;
    }();
    return supported;
}

template <typename F> void guarded(F&& f) {
    try {
        f();
    } catch (const qvwc::WalletConnectError&) {
    }
}

// The body as the Sign client and the pairing step read it, each reader given the params whatever the method.
void readRpc(const QByteArray& body) {
    guarded([&] {
        const qvwc::RpcMessage rpc = qvwc::readRpcMessage(body);
        const QJsonObject params = rpc.params.toObject();
        const QString topic(64, u'a');
        const qint64 now = 1767182400;
        guarded([&] {
            const qvwc::SessionProposal proposal = qvwc::readSessionProposal(topic, rpc.id, params, now);
            (void)qvwc::dappRedirectLink(proposal.proposerMetadata);
        });
        guarded([&] {
            const qvwc::AuthenticateRequest request =
                qvwc::readAuthenticateRequest(topic, rpc.id, params, now);
            (void)qvwc::dappRedirectLink(request.requesterMetadata);
        });
        guarded([&] { (void)qvwc::readSessionRequest(topic, rpc.id, params); });
        (void)qvwc::readSessionDeletion(params);
        // An update's or a settlement's namespaces, against the proposal's required ones when it has them.
        guarded([&] {
            qvwc::checkSessionNamespaces(params.value(QStringLiteral("namespaces")).toObject(),
                                         params.value(QStringLiteral("requiredNamespaces")).toObject());
        });
        // A sign-in answer's CACAOs.
        guarded([&] {
            const QJsonObject namespaces =
                qvwc::namespacesFromCacaos(rpc.result.toObject().value(QStringLiteral("cacaos")).toArray());
            if (!namespaces.isEmpty())
                qvwc::checkSessionNamespaces(namespaces, {});
        });
    });
}

void readBody(const QByteArray& body) {
    readRpc(body);
    // A JSON-RPC body's params, or the params alone.
    const QJsonObject document = QJsonDocument::fromJson(body).object();
    const QJsonObject object = document.value(QStringLiteral("params")).isObject()
                                   ? document.value(QStringLiteral("params")).toObject()
                                   : document;
    // A sign-in request's payload: checked, narrowed, written out as the text to sign and as a CACAO.
    const QJsonObject payload = object.value(QStringLiteral("authPayload")).toObject();
    guarded([&] {
        qvwc::checkAuthPayload(payload);
        const QJsonObject narrowed = qvwc::narrowAuthPayload(
            payload, {QStringLiteral("eip155:1"), QStringLiteral("eip155:137")},
            {QStringLiteral("personal_sign"), QStringLiteral("eth_signTypedData_v4")});
        const QString iss = QStringLiteral("did:pkh:eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");
        (void)qvwc::formatAuthMessage(narrowed, iss);
        (void)qvwc::buildCacao(narrowed, iss, QStringLiteral("0x00"));
    });
    for (const QJsonValue& resource : payload.value(QStringLiteral("resources")).toArray())
        if (const auto recap = qvwc::decodeRecap(resource.toString()))
            guarded([&] { (void)qvwc::decodeRecap(qvwc::encodeRecap(*recap)); });

    (void)qvwc::dappRedirectLink(object);
    guarded([&] { qvwc::checkSessionNamespaces(object, {}); });

    // A proposal's namespaces against the wallet's.
    guarded([&] {
        (void)qvwc::buildApprovedNamespaces(object.value(QStringLiteral("requiredNamespaces")).toObject(),
                                            object.value(QStringLiteral("optionalNamespaces")).toObject(),
                                            wallet());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    guarded([&] {
        const qvwc::PairingUri uri = qvwc::parsePairingUri(text);
        (void)qvwc::parsePairingUri(qvwc::formatPairingUri(uri));
    });

    // Envelopes: the wire text, then the bytes themselves; what opens is read on as a JSON-RPC body.
    QList<QByteArray> bodies{bytes};
    auto open = [&bodies](const QByteArray& serialized) {
        guarded([&] {
            if (qvwc::readEnvelopeHeader(serialized).type == qvwc::EnvelopeType::Type1)
                bodies.append(qvwc::openType1Envelope(serialized, fixedKey('\x02')));
            else
                bodies.append(qvwc::openEnvelope(serialized, fixedKey('\x01')));
        });
    };
    guarded([&] { open(qvwc::envelopeFromWire(text)); });
    // A relay frame, and the envelope of a push.
    const qvwc::RelayFrame frame = qvwc::readRelayFrame(text);
    if (frame.kind == qvwc::RelayFrame::Kind::Push)
        guarded([&] { open(qvwc::envelopeFromWire(frame.message.message)); });
    open(bytes);
    for (const QByteArray& body : bodies)
        readBody(body);
    guarded([&] { (void)qvwc::decodeRecap(text); });
    return 0;
}
