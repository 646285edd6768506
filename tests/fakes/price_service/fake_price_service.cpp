#include "price_service/fake_price_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {

void FakePriceService::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    requests << request;
    const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
    QJsonObject results;
    const qint64 start = query.queryItemValue(QStringLiteral("start")).toLongLong();
    const qint64 end = query.queryItemValue(QStringLiteral("end")).toLongLong();
    const qint64 interval = query.queryItemValue(QStringLiteral("interval")).toLongLong();
    for (qint64 t = start; interval > 0 && t <= end; t += interval)
        if (t >= historyFrom)
            results.insert(QString::number(t), double(t) / 1000);
    if (!query.hasQueryItem(QStringLiteral("start")))
        results.insert(QStringLiteral("1700000000"), latestPrice);
    if (addOffGridPoint)
        results.insert(QString::number(start + interval / 2), 1.5);
    switch (answer) {
    case Answer::series:
        break;
    case Answer::serverError:
        return respond(500, "text/plain", "down");
    case Answer::notJson:
        return respond(200, "text/html", "<html>busy</html>");
    case Answer::priceNotANumber:
        results.insert(QString::number(start), QStringLiteral("12.5"));
        break;
    case Answer::keyNotAnInteger:
        results.insert(QStringLiteral("soon"), 12.5);
        break;
    case Answer::noResults:
        return respond(200, "application/json", R"({"error":"none"})");
    case Answer::resultsNotAnObject:
        return respond(200, "application/json", R"({"results":[151.2]})");
    case Answer::severalPrices:
        results.insert(QStringLiteral("1700000300"), latestPrice + 1);
        results.insert(QStringLiteral("1700000600"), latestPrice / 2);
        break;
    case Answer::oversized: {
        QByteArray body = R"({"results":{"1700000000":)" + QByteArray::number(latestPrice) + R"(},"pad":")";
        body.append(QByteArray(5 * 1024 * 1024, 'x'));
        body.append("\"}");
        return respond(200, "application/json", body);
    }
    }
    respond(200, "application/json",
            QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson(QJsonDocument::Compact));
}

} // namespace qv::test
