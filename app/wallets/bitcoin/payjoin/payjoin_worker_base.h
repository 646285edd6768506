#pragma once
// What both session workers share: their thread's own HTTP client, POSTs of library requests that
// hand back the body whatever the status, a random relay per use, the stop flag and the 2 s pause
// as a timer (so that stopping a worker never waits for a sleep).

#include "payjoin/directory.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace qv::payjoin {

class PayjoinWorkerBase : public QObject {
    Q_OBJECT
public:
    PayjoinWorkerBase(QStringList relays, QObject* parent = nullptr);
    ~PayjoinWorkerBase() override;

    // Both run on the worker's thread: start once the worker has moved there, stop to end it.
    virtual void start() = 0;
    // An answer of the manager to a request (see sendRequest).
    void handleMessage(const QVariantMap& message);

    static constexpr int kPollPauseMs = 2000;
    // A relay's or directory's answer past this is refused unread.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
    // A failure of the exchange itself, not of the peer: the session may try again later.
    struct HttpFailure {
        bool recoverable = false;
        QString message;
    };

signals:
    // To the manager.
    void message(const QVariantMap& message);

protected:
    QString randomRelay() const;
    // POSTs the request; done gets the body (any status) or a failure.
    void post(const qvpayjoin::Request& request,
              std::function<void(const QByteArray& body, const HttpFailure* failure)> done);
    // Sends a request to the manager and hands its "result" to done.
    // POSTs a library request and hands the answer's body to then; what then throws, and a transport
    // failure, end the session (see failWith).
    void exchange(const qvpayjoin::Request& request, std::function<void(const qvcommon::Bytes& body)> then);
    // A failure of the exchange with the directory is worth another try on the next resume; a
    // failure of the peer or of the data is not.
    void failWith(const std::exception& e);
    void sendRequest(const QVariantMap& payload, std::function<void(const QVariant& result)> done);
    void pause(std::function<void()> then);
    bool stopped() const { return m_stopped; }
    void fail(const char* kind, const QString& text);

private:
    QStringList m_relays;
    std::unique_ptr<QNetworkAccessManager> m_http;
    std::map<QString, std::function<void(const QVariant&)>> m_pending;
    qint64 m_lastRequestId = 0;
    bool m_stopped = false;
};

} // namespace qv::payjoin
