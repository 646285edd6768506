#pragma once
// Payjoin peers on 127.0.0.1 for tests. A directory: an OHTTP gateway with its key configuration at
// /.well-known/ohttp-gateway, mailboxes behind it (POST stores, PUT stores, GET answers 200 with the
// message or 202 after a short hold), and version-1 POSTs straight to a mailbox, held until the
// receiver PUTs its answer. Relays that forward to the directory, count their hits and misbehave on
// demand. A version-1 receiver whose answers can be hostile.

#include "http/fake_http_server.h"
#include "payjoin/psbt.h"

#include "qvcommon/ohttp.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <list>
#include <map>
#include <memory>

namespace qv::test {

class FakePayjoinDirectory : public FakeHttpServer {
public:
    FakePayjoinDirectory();
    const qvcommon::ohttp::KeyConfig& keys() const { return m_config; }
    // How long an empty mailbox's GET waits for a message before 202; short in tests.
    int holdMs = 200;
    // How long a version-1 POST waits for the receiver's answer before "unavailable".
    int v1HoldMs = 10000;
    int gatewayRequests = 0;
    int keyRequests = 0;
    QByteArray mailbox(const QString& id) const { return m_boxes.value(id.toUpper()); }

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    struct Waiter {
        QString box;
        std::function<void(std::optional<QByteArray>)> answer;
    };
    void store(const QString& box, const QByteArray& content);
    qvcommon::hpke::KeyPair m_key;
    qvcommon::ohttp::KeyConfig m_config;
    QMap<QString, QByteArray> m_boxes;
    std::list<std::shared_ptr<Waiter>> m_waiters;
    std::map<QString, Respond> m_v1Senders;
};

class FakeOhttpRelay : public FakeHttpServer {
public:
    enum class Misbehaviour { none, httpError, garbage, dropConnection };
    explicit FakeOhttpRelay(FakePayjoinDirectory& directory);
    int hits = 0;
    Misbehaviour misbehaviour = Misbehaviour::none;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    FakePayjoinDirectory& m_directory;
    QNetworkAccessManager m_http;
};

// A version-1 receiver: takes the original, answers with a proposal made by `propose` (which gets the
// original and returns the answer's body), or with an error document.
class FakeV1Receiver : public FakeHttpServer {
public:
    std::function<QByteArray(const qvpayjoin::Psbt& original, const QByteArray& query)> propose;
    int requests = 0;
    QByteArray lastQuery;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;
};

} // namespace qv::test
