#include "wallets/bitcoin/payjoin/payjoin_worker_base.h"

#include "wallets/bitcoin/payjoin/payjoin_messages.h"

#include "core_services/proxy_wrapper.h"

#include "qvcommon/random.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QTimer>

namespace qv::payjoin {

PayjoinWorkerBase::PayjoinWorkerBase(QStringList relays, QObject* parent)
    : QObject(parent), m_relays(std::move(relays)) {}

PayjoinWorkerBase::~PayjoinWorkerBase() {
    m_stopped = true;
}

QString PayjoinWorkerBase::randomRelay() const {
    if (m_relays.isEmpty())
        return {};
    const auto r = qvcommon::secureRandom(4);
    const quint32 v = (quint32(r[0]) << 24) | (quint32(r[1]) << 16) | (quint32(r[2]) << 8) | r[3];
    return m_relays.at(int(v % quint32(m_relays.size())));
}

void PayjoinWorkerBase::post(const qvpayjoin::Request& request,
                             std::function<void(const QByteArray&, const HttpFailure*)> done) {
    if (!m_http) {
        // Made on this thread, so that it belongs to it; through Tor's SOCKS port while Tor runs.
        m_http = ProxyWrapper::instance().getHttpClient();
    }
    QNetworkRequest r(QUrl(QString::fromStdString(request.url)));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(request.contentType));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A directory holds a poll for up to 30 s; anything much longer is a dead route.
    r.setTransferTimeout(60000);
    QNetworkReply* reply = m_http->post(
        r, QByteArray(reinterpret_cast<const char*>(request.body.data()), qsizetype(request.body.size())));
    // A relay's or directory's answer is one padded message: reading stops where an answer crosses the
    // limit, and a small read buffer, emptied as it fills, keeps Qt from reading the whole of it first.
    reply->setReadBufferSize(256 * 1024);
    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    const auto over = [reply, tooLarge] {
        *tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, over] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxAnswerBytes)
            over();
    });
    connect(reply, &QIODevice::readyRead, reply, [reply, received, tooLarge, over] {
        if (*tooLarge)
            return;
        *received += reply->read(kMaxAnswerBytes + 1 - received->size());
        if (received->size() > kMaxAnswerBytes)
            over();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        if (m_stopped)
            return;
        const QByteArray body = *received + reply->read(kMaxAnswerBytes + 1 - received->size());
        if (*tooLarge || body.size() > kMaxAnswerBytes) {
            HttpFailure failure;
            failure.message = QStringLiteral("The answer from %1 is larger than %2 bytes")
                                  .arg(reply->url().host())
                                  .arg(kMaxAnswerBytes);
            done({}, &failure);
            return;
        }
        const auto error = reply->error();
        // An answer with an error status still goes to the library, which judges the body.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (error == QNetworkReply::NoError || answered) {
            done(body, nullptr);
            return;
        }
        HttpFailure failure;
        failure.message = reply->errorString();
        // A connection cut while the answer was on its way is worth another try; a refused or
        // unreachable host is not.
        failure.recoverable = error == QNetworkReply::RemoteHostClosedError ||
                              failure.message.contains(QStringLiteral("Software caused connection abort"));
        done({}, &failure);
    });
}

void PayjoinWorkerBase::exchange(const qvpayjoin::Request& request,
                                 std::function<void(const qvcommon::Bytes& body)> then) {
    post(request, [this, then = std::move(then)](const QByteArray& body, const HttpFailure* failure) {
        if (failure) {
            fail(failure->recoverable ? kRecoverableError : kUnrecoverableError, failure->message);
            return;
        }
        try {
            then(qvcommon::Bytes(body.begin(), body.end()));
        } catch (const std::exception& e) {
            failWith(e);
        }
    });
}

void PayjoinWorkerBase::failWith(const std::exception& e) {
    const auto* pj = dynamic_cast<const qvpayjoin::PayjoinError*>(&e);
    const bool recoverable = pj != nullptr && pj->kind() == qvpayjoin::ErrorKind::Transport;
    fail(recoverable ? kRecoverableError : kUnrecoverableError, QString::fromStdString(e.what()));
}

void PayjoinWorkerBase::sendRequest(const QVariantMap& payload, std::function<void(const QVariant&)> done) {
    // Requests go one at a time, so the clock gives unique ids; a clash only moves it on by one.
    qint64 id = QDateTime::currentMSecsSinceEpoch();
    if (id <= m_lastRequestId)
        id = m_lastRequestId + 1;
    m_lastRequestId = id;
    const QString requestId = QString::number(id);
    m_pending[requestId] = std::move(done);
    QVariantMap out = payload;
    out.insert(QStringLiteral("requestId"), requestId);
    emit message(out);
}

void PayjoinWorkerBase::handleMessage(const QVariantMap& message) {
    const QString id = message.value(QStringLiteral("requestId")).toString();
    const auto it = m_pending.find(id);
    if (it == m_pending.end() || m_stopped)
        return;
    auto done = std::move(it->second);
    m_pending.erase(it);
    done(message.value(QStringLiteral("result")));
}

void PayjoinWorkerBase::pause(std::function<void()> then) {
    QTimer::singleShot(kPollPauseMs, this, [this, then = std::move(then)] {
        if (!m_stopped)
            then();
    });
}

void PayjoinWorkerBase::fail(const char* kind, const QString& text) {
    if (m_stopped)
        return;
    // Nothing more runs in this worker; it idles until the manager ends it.
    m_stopped = true;
    m_pending.clear();
    emit message(errorMessage(kind, text));
}

} // namespace qv::payjoin
