#include "ramps/fake_ramp_service.h"

#include "test_certificate.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QJsonValue turned(const QJsonValue& value) {
    return value.isString() ? QJsonValue(7) : QJsonValue(QStringLiteral("seven"));
}

QJsonObject turnedObject(const QJsonObject& original) {
    QJsonObject object;
    for (auto it = original.begin(); it != original.end(); ++it)
        object.insert(it.key(), turned(it.value()));
    return object;
}

} // namespace

FakeRampService::FakeRampService() {
    useTls(loopbackCertificate().certificate, loopbackCertificate().key);
}

QByteArray FakeRampService::pathOf(const FakeHttpRequest& request) {
    const int query = request.target.indexOf('?');
    return query < 0 ? request.target : request.target.left(query);
}

QUrlQuery FakeRampService::queryOf(const FakeHttpRequest& request) {
    const int query = request.target.indexOf('?');
    return QUrlQuery(query < 0 ? QString() : QString::fromUtf8(request.target.mid(query + 1)));
}

QByteArray FakeRampService::json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray FakeRampService::json(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<FakeHttpRequest> FakeRampService::requestsTo(const QByteArray& path) const {
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest& request : requests) {
        if (pathOf(request) == path)
            found << request;
    }
    return found;
}

void FakeRampService::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    requests << request;
    switch (hostile) {
    case Hostile::stall:
        return;
    case Hostile::huge:
        respond(200, "application/json", "{\"pad\":\"" + QByteArray(16 * 1024 * 1024, 'x') + "\"}");
        return;
    default:
        break;
    }
    answerLater(request, [this, respond](const Answer& a) { deliver(a, respond); });
}

void FakeRampService::deliver(const Answer& a, const Respond& respond) const {
    const QJsonDocument document = QJsonDocument::fromJson(a.body);
    switch (hostile) {
    case Hostile::notJson:
        respond(a.status, "text/html", "<html><body>Service unavailable</body></html>");
        return;
    case Hostile::missingMembers:
        respond(a.status, "application/json", document.isArray() ? "[]" : "{}");
        return;
    case Hostile::otherTypes: {
        if (document.isArray()) {
            QJsonArray list;
            for (const QJsonValue& item : document.array())
                list.append(item.isObject() ? QJsonValue(turnedObject(item.toObject())) : turned(item));
            respond(a.status, "application/json", json(list));
        } else {
            respond(a.status, "application/json", json(turnedObject(document.object())));
        }
        return;
    }
    default:
        respond(a.status, a.contentType, a.body);
    }
}

} // namespace qv::test
