#include "evm_token_api/fake_token_api.h"

#include "test_certificate.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {

namespace {

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject message(const QString& text) {
    return QJsonObject{{QStringLiteral("message"), text}};
}

QJsonObject nativeRecord() {
    return QJsonObject{
        {QStringLiteral("token_address"), QStringLiteral("0xeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee")},
        {QStringLiteral("symbol"), QStringLiteral("ETH")},
        {QStringLiteral("name"), QStringLiteral("Ether")},
        {QStringLiteral("decimals"), 18},
        {QStringLiteral("balance"), QStringLiteral("1")},
        {QStringLiteral("native_token"), true}};
}

} // namespace

FakeTokenApi::FakeTokenApi(QString key) : m_key(std::move(key)) {
    const TestCertificate& certificate = loopbackCertificate();
    useTls(certificate.certificate, certificate.key);
}

QString FakeTokenApi::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QJsonObject FakeTokenApi::holding(const QString& contract, const QString& symbol, const QString& name,
                                  int decimals, const QString& balance, std::optional<double> usdPrice,
                                  std::optional<double> usdValue, bool verified, bool possibleSpam) {
    return QJsonObject{
        {QStringLiteral("token_address"), contract},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("name"), name},
        {QStringLiteral("logo"), QJsonValue::Null},
        {QStringLiteral("decimals"), decimals},
        {QStringLiteral("balance"), balance},
        {QStringLiteral("possible_spam"), possibleSpam},
        {QStringLiteral("verified_contract"), verified},
        {QStringLiteral("usd_price"), usdPrice ? QJsonValue(*usdPrice) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("usd_value"), usdValue ? QJsonValue(*usdValue) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("native_token"), false},
    };
}

void FakeTokenApi::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    requests.push_back(request);
    if (failure) {
        respond(failure->status, "application/json", failure->body);
        return;
    }
    if (request.headers.value("x-api-key") != m_key.toUtf8()) {
        respond(401, "application/json", json(message(QStringLiteral("Token is invalid format"))));
        return;
    }
    const QUrl url(QString::fromUtf8(request.target));
    const QUrlQuery query(url);
    const QString chain = query.queryItemValue(QStringLiteral("chain"));
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (const auto nft = nftAnswers.find(url.path()); nft != nftAnswers.end()) {
        respond(nft->second.status, "application/json", nft->second.body);
        return;
    }
    if (request.method != "GET") {
        respond(405, "application/json", json(message(QStringLiteral("Method not allowed"))));
        return;
    }
    // /api/v2.2/wallets/<address>/tokens
    if (parts.size() == 5 && parts[0] == QLatin1String("api") && parts[2] == QLatin1String("wallets") &&
        parts[4] == QLatin1String("tokens")) {
        QJsonArray all;
        if (query.queryItemValue(QStringLiteral("exclude_native")) != QLatin1String("true"))
            all.append(nativeRecord());
        auto found = holdings.find({chain, parts[3].toLower()});
        if (found == holdings.end())
            found = holdings.find({chain, QStringLiteral("*")});
        if (found != holdings.end()) {
            for (const QJsonValue& record : found->second)
                all.append(record);
        }
        const int from = query.queryItemValue(QStringLiteral("cursor")).toInt();
        QJsonArray page;
        for (int i = from; i < all.size() && i < from + pageSize; ++i)
            page.append(all[i]);
        QJsonObject body{{QStringLiteral("page"), from / std::max(pageSize, 1)},
                         {QStringLiteral("page_size"), pageSize},
                         {QStringLiteral("result"), page}};
        body.insert(QStringLiteral("cursor"), from + pageSize < all.size()
                                                  ? QJsonValue(QString::number(from + pageSize))
                                                  : QJsonValue(QJsonValue::Null));
        respond(200, "application/json", json(body));
        return;
    }
    // /api/v2.2/erc20/metadata?chain=..&addresses[0]=..
    if (parts.size() == 4 && parts[2] == QLatin1String("erc20") && parts[3] == QLatin1String("metadata")) {
        QJsonArray answer;
        for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
            if (!item.first.startsWith(QLatin1String("addresses")))
                continue;
            const auto scripted = metadataAnswers.find(item.second.toLower());
            if (scripted != metadataAnswers.end()) {
                respond(scripted->second.status, "application/json", scripted->second.body);
                return;
            }
            const auto found = metadata.find({chain, item.second.toLower()});
            if (found != metadata.end())
                answer.append(found->second);
        }
        respond(200, "application/json", json(answer));
        return;
    }
    respond(404, "application/json", json(message(QStringLiteral("Not found"))));
}

} // namespace qv::test
