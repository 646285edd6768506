#include "name_services/fake_name_services.h"

#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <span>

namespace qv::test {

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

QByteArray toQBytes(const std::vector<std::uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

} // namespace

void FakeNameServices::answer(const QString& host, const QString& path, NameServiceAnswer a) {
    m_routes.push_back({host, path, false, std::move(a)});
}

void FakeNameServices::answerPrefix(const QString& host, const QString& prefix, NameServiceAnswer a) {
    m_routes.push_back({host, prefix, true, std::move(a)});
}

QList<NameServiceRequest> FakeNameServices::requestsTo(const QString& host) const {
    QList<NameServiceRequest> out;
    for (const NameServiceRequest& r : requests)
        if (r.host == host)
            out.push_back(r);
    return out;
}

void FakeNameServices::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const QUrl url(QStringLiteral("http://x") + QString::fromUtf8(request.target));
    NameServiceRequest seen;
    seen.host = QString::fromUtf8(request.headers.value("host")).section(QLatin1Char(':'), 0, 0);
    seen.method = request.method;
    seen.path = url.path(QUrl::FullyDecoded);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        seen.query.insert(key, value);
    seen.body = request.body;
    seen.headers = request.headers;
    requests.push_back(seen);
    if (handler)
        if (const std::optional<NameServiceAnswer> a = handler(seen)) {
            respond(a->status, a->contentType, a->body);
            return;
        }
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (it->host != seen.host)
            continue;
        if (it->prefix ? seen.path.startsWith(it->path) : seen.path == it->path) {
            respond(it->answer.status, it->answer.contentType, it->answer.body);
            return;
        }
    }
    respond(404, "application/json", "{\"message\":\"not found\"}");
}

QByteArray dohTxtAnswer(const QString& name, const QStringList& records, bool authenticated) {
    QJsonArray answers;
    for (const QString& r : records)
        answers.append(QJsonObject{{QStringLiteral("name"), name},
                                   {QStringLiteral("type"), 16},
                                   {QStringLiteral("TTL"), 300},
                                   {QStringLiteral("data"), QLatin1Char('"') + r + QLatin1Char('"')}});
    return QJsonDocument(QJsonObject{{QStringLiteral("Status"), 0},
                                     {QStringLiteral("AD"), authenticated},
                                     {QStringLiteral("Answer"), answers}})
        .toJson(QJsonDocument::Compact);
}

QString nostrPublicKey(const QByteArray& secretKey) {
    // BIP-340 keys are x-only: the compressed key without its parity byte.
    const std::vector<std::uint8_t> full =
        qvcommon::secp256k1::publicKeyFromPrivate(bytesOf(secretKey), true);
    return QString::fromLatin1(toQBytes(full).mid(1).toHex());
}

QJsonObject signedNostrEvent(const QByteArray& secretKey, int kind, const QJsonObject& content,
                             qint64 createdAt) {
    const QString pubkey = nostrPublicKey(secretKey);
    const QString text = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    // The content here is plain JSON text: its only characters NIP-01 escapes are quotes and
    // backslashes, which QJsonDocument writes the same way.
    const QByteArray quoted =
        QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    const QByteArray serialised = "[0,\"" + pubkey.toLatin1() + "\"," + QByteArray::number(createdAt) + ',' +
                                  QByteArray::number(kind) + ",[]," + quoted + ']';
    const qvcommon::Hash256 id = qvcommon::sha256(bytesOf(serialised));
    const QByteArray idBytes(reinterpret_cast<const char*>(id.data()), int(id.size()));
    const std::vector<std::uint8_t> sig =
        qvcommon::secp256k1::schnorrSign(bytesOf(secretKey), bytesOf(idBytes));
    return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(idBytes.toHex())},
                       {QStringLiteral("pubkey"), pubkey},
                       {QStringLiteral("created_at"), double(createdAt)},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("tags"), QJsonArray()},
                       {QStringLiteral("content"), text},
                       {QStringLiteral("sig"), QString::fromLatin1(toQBytes(sig).toHex())}};
}

FakeNostrRelay::FakeNostrRelay(const QSslCertificate& certificate, const QSslKey& key)
    : m_server(QStringLiteral("relay"),
               certificate.isNull() ? QWebSocketServer::NonSecureMode : QWebSocketServer::SecureMode) {
    if (!certificate.isNull()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
    }
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(
                socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString& message) {
                    const QJsonArray frame = QJsonDocument::fromJson(message.toUtf8()).array();
                    if (frame.at(0).toString() != QStringLiteral("REQ"))
                        return;
                    ++subscriptions;
                    if (mode == Mode::silent)
                        return;
                    const QString id = frame.at(1).toString();
                    for (const QJsonObject& event : events)
                        socket->sendTextMessage(
                            QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("EVENT"), id, event})
                                                  .toJson(QJsonDocument::Compact)));
                    socket->sendTextMessage(
                        QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("EOSE"), id})
                                              .toJson(QJsonDocument::Compact)));
                });
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace qv::test
