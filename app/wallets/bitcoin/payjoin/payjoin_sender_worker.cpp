#include "wallets/bitcoin/payjoin/payjoin_sender_worker.h"

#include "wallets/bitcoin/payjoin/payjoin_messages.h"

#include <QDateTime>
#include <QDebug>

namespace qv::payjoin {
namespace {

qvcommon::Bytes fromQt(const QByteArray& b) {
    return qvcommon::Bytes(b.begin(), b.end());
}

std::uint64_t now() {
    return std::uint64_t(QDateTime::currentSecsSinceEpoch());
}

} // namespace

PayjoinSenderWorker::PayjoinSenderWorker(QString senderJson, QString pj, QStringList relays)
    : PayjoinWorkerBase(std::move(relays)), m_json(std::move(senderJson)), m_pj(std::move(pj)) {}

void PayjoinSenderWorker::start() {
    try {
        m_sender = qvpayjoin::Sender::fromJson(m_json.toStdString());
    } catch (const std::exception& e) {
        fail(kUnrecoverableError, QString::fromStdString(e.what()));
        return;
    }
    runSenderV2();
}

// The receiver's expiry ends the session; the manager then falls back to the original.
bool PayjoinSenderWorker::expired() {
    const auto& expiry = m_sender->uri().expiry;
    if (expiry && now() >= *expiry) {
        fail(kUnrecoverableError, QStringLiteral("The payjoin session expired before the receiver answered"));
        return true;
    }
    return false;
}

void PayjoinSenderWorker::runSenderV2() {
    std::optional<std::pair<qvpayjoin::Request, qvpayjoin::OhttpContext>> post;
    try {
        post.emplace(m_sender->v2PostRequest(randomRelay().toStdString(), now()));
    } catch (const qvpayjoin::PayjoinError& e) {
        qDebug().noquote() << QString::fromStdString(e.what());
        if (e.kind() == qvpayjoin::ErrorKind::RequestCreation) {
            runSenderV1();
            return;
        }
        fail(kUnrecoverableError, QString::fromStdString(e.what()));
        return;
    }
    exchange(post->first, [this, context = std::move(post->second)](const qvcommon::Bytes& body) {
        m_polling.emplace(m_sender->processV2PostResponse(body, context));
        emit message({{QStringLiteral("type"), int(PayjoinSenderRequestTypes::requestPosted)},
                      {QStringLiteral("pj"), m_pj}});
        pollV2();
    });
}

void PayjoinSenderWorker::pollV2() {
    if (stopped() || expired())
        return;
    qDebug().noquote() << "Polling V2 Proposal Request (" + m_pj + ")";
    try {
        auto [request, context] = m_polling->pollRequest(randomRelay().toStdString());
        exchange(request, [this, context = std::move(context)](const qvcommon::Bytes& body) {
            const auto proposal = m_polling->processPollResponse(body, context);
            qDebug().noquote() << (proposal ? "proposal received" : "no proposal yet");
            if (proposal)
                finish(*proposal);
            else
                pause([this] { pollV2(); });
        });
    } catch (const std::exception& e) {
        failWith(e);
    }
}

void PayjoinSenderWorker::runSenderV1() {
    const auto v1Failure = [this](const QString& what) {
        fail(kUnrecoverableError, QStringLiteral("Send V1 payjoin error: ") + what);
    };
    try {
        const qvpayjoin::Request request = m_sender->v1Request();
        post(request, [this, v1Failure](const QByteArray& body, const HttpFailure* f) {
            if (f) {
                v1Failure(f->message);
                return;
            }
            emit message({{QStringLiteral("type"), int(PayjoinSenderRequestTypes::requestPosted)}});
            try {
                finish(m_sender->processV1Response(fromQt(body)));
            } catch (const std::exception& e) {
                v1Failure(QString::fromStdString(e.what()));
            }
        });
    } catch (const std::exception& e) {
        v1Failure(QString::fromStdString(e.what()));
    }
}

void PayjoinSenderWorker::finish(const std::string& proposal) {
    emit message({{QStringLiteral("type"), int(PayjoinSenderRequestTypes::psbtToSign)},
                  {QStringLiteral("psbt"), QString::fromStdString(proposal)}});
}

} // namespace qv::payjoin
