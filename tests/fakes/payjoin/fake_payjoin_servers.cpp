#include "fake_payjoin_servers.h"

#include "qvcommon/bhttp.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace qv::test {
namespace {

qvcommon::Bytes toBytes(const QByteArray& b) {
    return qvcommon::Bytes(b.begin(), b.end());
}

QByteArray toQt(qvcommon::ByteView b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

} // namespace

// --- directory ---------------------------------------------------------------------------------------

FakePayjoinDirectory::FakePayjoinDirectory()
    : m_key(qvcommon::hpke::generateKeyPair(qvcommon::hpke::Kem::Secp256k1Sha256)),
      m_config{1, qvcommon::hpke::Kem::Secp256k1Sha256, m_key.publicKey, {{}}} {}

void FakePayjoinDirectory::store(const QString& box, const QByteArray& content) {
    m_boxes.insert(box, content);
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if ((*it)->box == box) {
            auto waiter = *it;
            it = m_waiters.erase(it);
            waiter->answer(content);
        } else {
            ++it;
        }
    }
}

void FakePayjoinDirectory::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const QByteArray path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    if (path == "/.well-known/ohttp-gateway" && request.method == "GET") {
        ++keyRequests;
        respond(200, qvcommon::ohttp::kKeysContentType, toQt(qvcommon::ohttp::encodeKeyConfigs({m_config})));
        return;
    }
    if (path == "/.well-known/ohttp-gateway" && request.method == "POST") {
        ++gatewayRequests;
        std::shared_ptr<qvcommon::ohttp::GatewayExchange> exchange;
        qvcommon::bhttp::Request inner;
        try {
            exchange = std::make_shared<qvcommon::ohttp::GatewayExchange>(m_config, m_key.privateKey,
                                                                          toBytes(request.body));
            inner = qvcommon::bhttp::decodeRequest(exchange->request());
        } catch (const std::exception&) {
            respond(400, "text/plain", "bad encapsulated request");
            return;
        }
        const auto answer = [respond, exchange](unsigned status, const QByteArray& content) {
            qvcommon::bhttp::Response response;
            response.status = status;
            response.content = toBytes(content);
            respond(200, qvcommon::ohttp::kResponseContentType,
                    toQt(exchange->sealResponse(qvcommon::bhttp::encodeResponse(response, 8144))));
        };
        const QString box = QString::fromStdString(inner.path).mid(1).toUpper();
        const QByteArray content = toQt(inner.content);
        if (inner.method == "GET") {
            if (m_boxes.contains(box)) {
                answer(200, m_boxes.value(box));
                return;
            }
            auto waiter = std::make_shared<Waiter>();
            waiter->box = box;
            waiter->answer = [answer](std::optional<QByteArray> message) {
                if (message)
                    answer(200, *message);
                else
                    answer(202, {});
            };
            m_waiters.push_back(waiter);
            QTimer::singleShot(holdMs, this, [this, waiter] {
                const auto it = std::find(m_waiters.begin(), m_waiters.end(), waiter);
                if (it == m_waiters.end())
                    return;
                m_waiters.erase(it);
                waiter->answer(std::nullopt);
            });
            return;
        }
        if (inner.method == "PUT") {
            // A receiver's answer to a version-1 sender who waits at this mailbox.
            const auto v1 = m_v1Senders.find(box);
            if (v1 != m_v1Senders.end()) {
                v1->second(200, "text/plain", content);
                m_v1Senders.erase(v1);
            }
        }
        store(box, content);
        answer(200, {});
        return;
    }
    if (request.method == "POST") {
        // A version-1 sender: the original and its query, held until the receiver answers.
        const QString box = QString::fromUtf8(path.mid(1)).toUpper();
        const int q = request.target.indexOf('?');
        const QByteArray query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        m_v1Senders[box] = respond;
        store(box, request.body + "\n" + query);
        QTimer::singleShot(v1HoldMs, this, [this, box] {
            const auto it = m_v1Senders.find(box);
            if (it == m_v1Senders.end())
                return;
            it->second(503, "application/json",
                       R"({"errorCode":"unavailable","message":"The receiver did not answer"})");
            m_v1Senders.erase(it);
        });
        return;
    }
    respond(404, "text/plain", "not found");
}

// --- relay -------------------------------------------------------------------------------------------

FakeOhttpRelay::FakeOhttpRelay(FakePayjoinDirectory& directory) : m_directory(directory) {
    m_http.setProxy(QNetworkProxy::NoProxy);
}

void FakeOhttpRelay::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) {
    ++hits;
    switch (misbehaviour) {
    case Misbehaviour::httpError:
        respond(502, "text/plain", "502 Bad Gateway");
        return;
    case Misbehaviour::garbage:
        respond(200, qvcommon::ohttp::kResponseContentType, QByteArray(8192, 'x'));
        return;
    case Misbehaviour::dropConnection:
        socket->abort();
        return;
    case Misbehaviour::none:
        break;
    }
    // The target is the gateway URL after the first slash; only our directory's is served, so the
    // relay is no open proxy.
    const QString gateway = m_directory.url() + QStringLiteral("/.well-known/ohttp-gateway");
    if (QString::fromUtf8(request.target.mid(1)) != gateway) {
        respond(403, "text/plain", "not an allowed gateway");
        return;
    }
    QNetworkRequest forward{QUrl(gateway)};
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        forward.setRawHeader("Accept", request.headers.value("accept"));
        reply = m_http.get(forward);
    } else {
        forward.setHeader(QNetworkRequest::ContentTypeHeader, request.headers.value("content-type"));
        reply = m_http.post(forward, request.body);
    }
    connect(reply, &QNetworkReply::finished, this, [reply, respond] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        respond(status == 0 ? 502 : status, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                reply->readAll());
    });
}

// --- version-1 receiver ------------------------------------------------------------------------------

void FakeV1Receiver::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    ++requests;
    const int q = request.target.indexOf('?');
    lastQuery = q < 0 ? QByteArray() : request.target.mid(q + 1);
    try {
        const auto original = qvpayjoin::Psbt::fromBase64(request.body.toStdString());
        respond(200, "text/plain", propose(original, lastQuery));
    } catch (const std::exception&) {
        respond(400, "application/json", R"({"errorCode":"original-psbt-rejected","message":"unreadable"})");
    }
}

} // namespace qv::test
