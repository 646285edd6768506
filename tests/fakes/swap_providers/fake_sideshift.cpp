#include "swap_providers/fake_sideshift.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QJsonObject error(const QString& message) {
    return {{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message}}}};
}

} // namespace

FakeSwapService::Answer FakeSideShift::answer(const FakeHttpRequest& request) {
    if (forcedStatus)
        return FakeSwapService::answer(*forcedStatus, error(QStringLiteral("forced failure")));
    const QString path = QString::fromUtf8(pathOf(request));
    const QString pairPrefix = QStringLiteral("/api/v2/pair/");
    const QString shiftPrefix = QStringLiteral("/api/v2/shifts/");
    if (request.method == "GET" && path == QLatin1String("/api/v2/permissions"))
        return FakeSwapService::answer(200, {{QStringLiteral("createShift"), createShift}});
    if (request.method == "GET" && path.startsWith(pairPrefix)) {
        const auto found = pairs.find(path.mid(pairPrefix.size()));
        if (found == pairs.end())
            return FakeSwapService::answer(500, error(QStringLiteral("Unknown pair")));
        QJsonObject o{{QStringLiteral("rate"), found->second.rate}};
        if (found->second.min)
            o.insert(QStringLiteral("min"), *found->second.min);
        if (found->second.max)
            o.insert(QStringLiteral("max"), *found->second.max);
        return FakeSwapService::answer(200, o);
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "POST" && path == QLatin1String("/api/v2/quotes")) {
        if (body.value(QStringLiteral("settleAmount")).toString().isEmpty())
            return FakeSwapService::answer(400, error(QStringLiteral("Invalid settleAmount")));
        return FakeSwapService::answer(201, {{QStringLiteral("id"), QStringLiteral("quote-1")}});
    }
    if (request.method == "POST" &&
        (path == QLatin1String("/api/v2/shifts/fixed") || path == QLatin1String("/api/v2/shifts/variable"))) {
        if (body.value(QStringLiteral("settleAddress")).toString().isEmpty())
            return FakeSwapService::answer(400, error(QStringLiteral("Invalid settleAddress")));
        const QString id = QStringLiteral("shift-%1").arg(++m_created);
        QJsonObject o{{QStringLiteral("id"), id},
                      {QStringLiteral("depositAddress"), depositAddress},
                      {QStringLiteral("settleAddress"), body.value(QStringLiteral("settleAddress"))},
                      {QStringLiteral("depositAmount"), QStringLiteral("0.01")}};
        return FakeSwapService::answer(201, o);
    }
    if (request.method == "GET" && path.startsWith(shiftPrefix)) {
        const QString id = QUrl::fromPercentEncoding(path.mid(shiftPrefix.size()).toUtf8());
        const auto found = shifts.find(id);
        if (found == shifts.end())
            return FakeSwapService::answer(404, error(QStringLiteral("Shift not found")));
        QJsonObject o = found->second;
        const QString state = nextState(id);
        if (!state.isEmpty())
            o.insert(QStringLiteral("status"), state);
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, error(QStringLiteral("No such route")));
}

} // namespace qv::test
