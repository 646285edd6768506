#include "swap_providers/fake_swap_service.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv::test {

QByteArray FakeSwapService::pathOf(const FakeHttpRequest& request) {
    const int query = request.target.indexOf('?');
    return query < 0 ? request.target : request.target.left(query);
}

QUrlQuery FakeSwapService::queryOf(const FakeHttpRequest& request) {
    const int query = request.target.indexOf('?');
    return QUrlQuery(query < 0 ? QString() : QString::fromUtf8(request.target.mid(query + 1)));
}

QByteArray FakeSwapService::json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString FakeSwapService::nextState(const QString& id) {
    const auto found = ledger.find(id);
    if (found == ledger.end() || found->second.isEmpty())
        return QString();
    const int asked = m_asked[id]++;
    return found->second.value(std::min<int>(asked, int(found->second.size()) - 1));
}

void FakeSwapService::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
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

void FakeSwapService::deliver(const Answer& a, const Respond& respond) const {
    switch (hostile) {
    case Hostile::notJson:
        respond(a.status, "text/html", "<html><body>Service unavailable</body></html>");
        return;
    case Hostile::missingMembers:
        respond(a.status, "application/json", "{}");
        return;
    case Hostile::otherTypes: {
        QJsonObject turned;
        const QJsonObject original = QJsonDocument::fromJson(a.body).object();
        for (auto it = original.begin(); it != original.end(); ++it)
            turned.insert(it.key(),
                          it.value().isString() ? QJsonValue(7) : QJsonValue(QStringLiteral("seven")));
        respond(a.status, "application/json", json(turned));
        return;
    }
    default:
        respond(a.status, "application/json", a.body);
    }
}

} // namespace qv::test
