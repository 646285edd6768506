#include "node_network.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>

#include <mutex>

namespace qv {
namespace {

std::mutex g_mutex;
std::shared_ptr<NodeNetwork> g_network;

// Opens a socket and waits for it to be connected (or encrypted), for an error, or for the time-out,
// whichever comes first; each of them re-arms one timer at zero, and the coroutine waits for it.
QCoro::Task<void> openAndClose(bool tls, QString host, int port, std::chrono::milliseconds timeout) {
    if (host.isEmpty() || port <= 0 || port > 65535)
        throw NodeNetworkException(QStringLiteral("No host or port to connect to"));
    bool opened = false;
    QSslSocket socket;
    QTimer hub;
    hub.setSingleShot(true);
    const auto done = [&] { hub.start(0); };
    if (tls)
        QObject::connect(&socket, &QSslSocket::encrypted, &hub, [&] {
            opened = true;
            done();
        });
    else
        QObject::connect(&socket, &QAbstractSocket::connected, &hub, [&] {
            opened = true;
            done();
        });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &hub, done);
    hub.start(timeout);
    if (tls)
        socket.connectToHostEncrypted(host, quint16(port));
    else
        socket.connectToHost(host, quint16(port));
    co_await qCoro(hub).waitForTimeout();
    const QString error = socket.errorString();
    socket.abort();
    if (!opened)
        throw NodeNetworkException(socket.error() == QAbstractSocket::UnknownSocketError
                                       ? QStringLiteral("Connection timed out")
                                       : error);
}

} // namespace

std::optional<QByteArray> NodeHttpResponse::header(const QByteArray& name) const {
    const auto it = headers.constFind(name.toLower());
    if (it == headers.constEnd())
        return std::nullopt;
    return *it;
}

DirectNodeNetwork::DirectNodeNetwork(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<NodeHttpResponse> DirectNodeNetwork::post(QUrl url, QByteArray body, NodeHttpHeaders headers) {
    // The coroutine resumes inside the reply's finished signal, so neither the reply nor its manager
    // may be destroyed here: both go through the event loop.
    const auto later = [](QObject* object) { object->deleteLater(); };
    std::unique_ptr<QNetworkAccessManager, decltype(later)> manager(new QNetworkAccessManager, later);
    QNetworkRequest request(url);
    // A redirect is an answer the checks read themselves (a daemon that wants HTTPS).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_timeout.count()));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply, decltype(later)> reply(manager->post(request, body), later);
    // A node's answer to a check is a few fields: reading stops where one crosses the limit, and a small
    // read buffer, emptied as it fills, keeps Qt from reading the whole of it first.
    constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
    QNetworkReply* const raw = reply.get();
    raw->setReadBufferSize(256 * 1024);
    QByteArray received;
    bool tooLarge = false;
    QObject limitWatch; // ends the connections below with this request
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &limitWatch, [raw, &tooLarge] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxAnswerBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QIODevice::readyRead, &limitWatch, [raw, &received, &tooLarge] {
        if (tooLarge)
            return;
        received += raw->read(kMaxAnswerBytes + 1 - received.size());
        if (received.size() > kMaxAnswerBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    if (!raw->isFinished())
        co_await raw;
    if (tooLarge)
        throw NodeNetworkException(QStringLiteral("The answer from %1 is larger than %2 bytes")
                                       .arg(url.host())
                                       .arg(kMaxAnswerBytes));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NodeNetworkException(reply->errorString());
    NodeHttpResponse response;
    response.statusCode = status.toInt();
    response.body = received + reply->read(kMaxAnswerBytes + 1 - received.size());
    if (response.body.size() > kMaxAnswerBytes)
        throw NodeNetworkException(QStringLiteral("The answer from %1 is larger than %2 bytes")
                                       .arg(url.host())
                                       .arg(kMaxAnswerBytes));
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.insert(name.toLower(), value);
    co_return response;
}

QCoro::Task<void> DirectNodeNetwork::probeSocket(bool tls, QString host, int port) {
    co_await openAndClose(tls, std::move(host), port, m_timeout);
}

void setNodeNetwork(std::shared_ptr<NodeNetwork> network) {
    std::lock_guard lock(g_mutex);
    g_network = std::move(network);
}

std::shared_ptr<NodeNetwork> nodeNetwork() {
    std::lock_guard lock(g_mutex);
    if (!g_network)
        g_network = std::make_shared<DirectNodeNetwork>();
    return g_network;
}

QCoro::Task<void> probeTcp(QString host, int port, std::chrono::milliseconds connectTimeout) {
    co_await openAndClose(false, std::move(host), port, connectTimeout);
}

QByteArray jsonText(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray orderedJsonObject(const QList<std::pair<QString, QByteArray>>& members) {
    QByteArray out = "{";
    for (const auto& [name, value] : members) {
        if (out.size() > 1)
            out += ',';
        out += jsonText(name) + ':' + value;
    }
    return out + '}';
}

int portOrSchemeDefault(const QUrl& url) {
    if (url.port() != -1)
        return url.port();
    if (url.scheme() == QStringLiteral("http"))
        return 80;
    if (url.scheme() == QStringLiteral("https"))
        return 443;
    return 0;
}

} // namespace qv
