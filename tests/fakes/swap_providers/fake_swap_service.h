#pragma once
// The common part of the swap services' fakes: every request recorded in order, a ledger of scripted
// status sequences per trade id, and the hostile switches that turn any answer into something a
// client must survive. Each service's fake answers its own paths.

#include "http/fake_http_server.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <map>

namespace qv::test {

class FakeSwapService : public FakeHttpServer {
public:
    enum class Hostile {
        none,
        notJson,        // an HTML page with the answer's status
        otherTypes,     // every member of the answer object of another JSON type
        missingMembers, // an empty object
        huge,           // a 16 MiB body
        stall,          // the request is read and never answered
    };
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    Hostile hostile = Hostile::none;
    QList<FakeHttpRequest> requests;
    // Each status request for an id takes the next state of its sequence; the last one stays.
    std::map<QString, QStringList> ledger;

    // The path of a recorded request, without its query.
    static QByteArray pathOf(const FakeHttpRequest& request);
    static QUrlQuery queryOf(const FakeHttpRequest& request);
    static QByteArray json(const QJsonObject& object);
    // An answer with a JSON object of the given status.
    static Answer answer(int status, const QJsonObject& object) { return {status, json(object)}; }

protected:
    // The next state of the id's sequence; empty when the ledger does not know it.
    QString nextState(const QString& id);
    virtual Answer answer(const FakeHttpRequest& request) = 0;
    // For a service whose answer waits on another peer: `done` takes it once it is there. By default the
    // answer at once.
    virtual void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) {
        done(answer(request));
    }
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    void deliver(const Answer& a, const Respond& respond) const;
    std::map<QString, int> m_asked;
};

} // namespace qv::test
