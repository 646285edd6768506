#pragma once
// The product's DEX backend on 127.0.0.1 over TLS (the shared loopback test certificate): answers are
// scripted per path (status, body, content type; or none at all, for slow answers), and every request is
// recorded with its method, target, headers and body.

#include "http/fake_http_server.h"

#include <QList>
#include <QMap>

namespace qv::test {

class CorvaneDexBackend : public FakeHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json";
        bool silent = false; // never answers
        QByteArray location; // answers 302 with this Location and the body

        static Answer of(int status, QByteArray body, QByteArray contentType = "application/json") {
            Answer a;
            a.status = status;
            a.body = std::move(body);
            a.contentType = std::move(contentType);
            return a;
        }
        static Answer redirect(QByteArray location) {
            Answer a;
            a.location = std::move(location);
            return a;
        }
        static Answer never() {
            Answer a;
            a.silent = true;
            return a;
        }
    };

    CorvaneDexBackend();
    // "127.0.0.1:port", as the build setting of the backend's host holds it.
    QString host() const;
    // The answer for a path (without query); paths not scripted answer 404 with a JSON reason.
    void script(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }

    QList<FakeHttpRequest> requests;
    // Runs when a request has arrived, before it is answered.
    std::function<void(const FakeHttpRequest&)> onRequest;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QMap<QString, Answer> m_answers;
};

} // namespace qv::test
