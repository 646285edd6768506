#pragma once
// The common part of the ramp providers' fakes: HTTPS on loopback with the process's test certificate,
// every request recorded in order, and the hostile switches that turn any answer into something a
// client must survive. Each provider's fake answers its own paths.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QUrlQuery>

#include <functional>

namespace qv::test {

class FakeRampService : public FakeHttpServer {
public:
    enum class Hostile {
        none,
        notJson,        // an HTML page with the answer's status
        otherTypes,     // every member of an answer object (or of each object of an answer list) of another type
        missingMembers, // an empty object, or an empty list for a list answer
        huge,           // a 16 MiB body
        stall,          // the request is read and never answered
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    // Serves HTTPS with the loopback certificate that this test process trusts.
    FakeRampService();

    Hostile hostile = Hostile::none;
    QList<FakeHttpRequest> requests;

    // The path of a request, without its query.
    static QByteArray pathOf(const FakeHttpRequest& request);
    static QUrlQuery queryOf(const FakeHttpRequest& request);
    static QByteArray json(const QJsonObject& object);
    static QByteArray json(const QJsonArray& array);
    static Answer answer(int status, const QJsonObject& object) { return {status, json(object), "application/json"}; }
    static Answer answer(int status, const QJsonArray& array) { return {status, json(array), "application/json"}; }
    // The recorded requests whose path is `path`.
    QList<FakeHttpRequest> requestsTo(const QByteArray& path) const;

protected:
    virtual Answer answer(const FakeHttpRequest& request) = 0;
    // For an answer that waits on something else: `done` takes it once it is there. By default at once.
    virtual void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) {
        done(answer(request));
    }
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    void deliver(const Answer& a, const Respond& respond) const;
};

} // namespace qv::test
