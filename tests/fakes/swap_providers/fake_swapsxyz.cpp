#include "swap_providers/fake_swapsxyz.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QString addressWord(const QString& address) {
    return QString(24, u'0') + address.mid(2).toLower();
}

QString amountWord(const QString& decimal) {
    return QString::number(decimal.toULongLong(), 16).rightJustified(64, u'0');
}

QJsonObject chain(int id, const char* name, const char* vm) {
    return {{QStringLiteral("chainId"), id}, {QStringLiteral("name"), name}, {QStringLiteral("vmId"), vm}};
}

QJsonObject token(const char* symbol, const QString& address, int decimals) {
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("address"), address},
            {QStringLiteral("decimals"), decimals},
            {QStringLiteral("minAmount"), QStringLiteral("1")},
            {QStringLiteral("maxAmount"), QStringLiteral("100000")}};
}

} // namespace

FakeSwapsXyz::FakeSwapsXyz() {
    chains = {chain(1, "Ethereum", "evm"),         chain(8453, "Base", "evm"),
              chain(42161, "Arbitrum", "evm"),     chain(137, "Polygon", "evm"),
              chain(56, "BNB Smart Chain", "evm"), chain(900001, "Solana", "alt-vm"),
              chain(900002, "btc", "alt-vm")};
    const QJsonObject ether{{QStringLiteral("symbol"), QStringLiteral("ETH")},
                            {QStringLiteral("isNative"), true},
                            {QStringLiteral("address"), kNative},
                            {QStringLiteral("decimals"), 18}};
    nativePaths[1] = {
        {QStringLiteral("srcToken"), ether},
        {QStringLiteral("paths"),
         QJsonArray{QJsonObject{{QStringLiteral("chainId"), 1},
                                {QStringLiteral("tokens"),
                                 QJsonArray{token("USDC", kToken, 6), token("USDT", kUsdt, 6)}}},
                    QJsonObject{{QStringLiteral("chainId"), 42161},
                                {QStringLiteral("tokens"), QJsonArray{token("usdc", kArbitrumToken, 6)}}},
                    QJsonObject{{QStringLiteral("chainId"), 8453},
                                {QStringLiteral("tokens"), QStringLiteral("ALL")}}}}};
    nativePaths[42161] = {{QStringLiteral("srcToken"), ether}, {QStringLiteral("paths"), QJsonArray{}}};
    pairPaths = {{QStringLiteral("paths"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("chainId"), 42161},
                      {QStringLiteral("tokens"),
                       QJsonArray{token("USDC", kArbitrumToken, 6),
                                  QJsonObject{{QStringLiteral("symbol"), QStringLiteral("eth")},
                                              {QStringLiteral("decimals"), 18},
                                              {QStringLiteral("minAmount"), QStringLiteral("0.002")},
                                              {QStringLiteral("maxAmount"), 3}}}},
                      {QStringLiteral("supportsExactAmountIn"), true},
                      {QStringLiteral("supportsExactAmountOut"), true},
                      {QStringLiteral("amountLimits"),
                       QJsonObject{{QStringLiteral("minAmount"), QStringLiteral("0.01")},
                                   {QStringLiteral("maxAmount"), 10}}}}}}};
}

QJsonObject FakeSwapsXyz::action(const QUrlQuery& query) {
    const QString source = query.queryItemValue(QStringLiteral("srcToken")).toLower();
    const QString amount = query.queryItemValue(QStringLiteral("amount"));
    const bool native = source == kNative;
    QString to = kRouter;
    QString data = QStringLiteral("0x9be111d1") + addressWord(source) + amountWord(amount) +
                   addressWord(kServiceAccount);
    if (!native && tokenAction == TokenAction::transfer) {
        to = source;
        data = QStringLiteral("0xa9059cbb") + addressWord(kServiceAccount) + amountWord(amount);
    }
    const QString id = QStringLiteral("sxyz-%1").arg(m_created.size() + 1);
    m_created << id;
    return {
        {QStringLiteral("txId"), id},
        {QStringLiteral("vmId"), QStringLiteral("evm")},
        {QStringLiteral("tx"),
         QJsonObject{{QStringLiteral("to"), to},
                     {QStringLiteral("chainId"), query.queryItemValue(QStringLiteral("srcChainId")).toInt()},
                     {QStringLiteral("data"), data},
                     {QStringLiteral("value"), native ? amount : QStringLiteral("0")}}},
        {QStringLiteral("bridgeIds"), QJsonArray{QStringLiteral("relay")}},
        {QStringLiteral("amountIn"), QJsonObject{{QStringLiteral("address"), source},
                                                 {QStringLiteral("decimals"), native ? 18 : 6},
                                                 {QStringLiteral("amount"), amount + u'n'}}},
        {QStringLiteral("amountInMax"), QJsonObject{{QStringLiteral("amount"), amount + u'n'}}},
        {QStringLiteral("requiresTokenApproval"), !native && tokenAction == TokenAction::router}};
}

FakeSwapService::Answer FakeSwapsXyz::answer(const FakeHttpRequest& request) {
    if (request.headers.value("x-api-key") != apiKey.toUtf8())
        return {401, "{\"error\":\"invalid api key\"}"};
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QString path = QString::fromUtf8(pathOf(request));
    const QUrlQuery query = queryOf(request);
    if (request.method == "GET" && path == QLatin1String("/api/getChainList"))
        return {200, QJsonDocument(chains).toJson(QJsonDocument::Compact)};
    if (request.method == "GET" && path == QLatin1String("/api/getPaths")) {
        if (query.hasQueryItem(QStringLiteral("dstChainId")))
            return FakeSwapService::answer(200, pairPaths);
        const auto found = nativePaths.find(query.queryItemValue(QStringLiteral("srcChainId")).toInt());
        return FakeSwapService::answer(200, found != nativePaths.end()
                                                ? found->second
                                                : QJsonObject{{QStringLiteral("paths"), QJsonArray{}}});
    }
    if (request.method == "GET" && path == QLatin1String("/api/getQuote"))
        return FakeSwapService::answer(200, {{QStringLiteral("exchangeRate"), rate}});
    if (request.method == "GET" && path == QLatin1String("/api/getAction")) {
        const QString source = query.queryItemValue(QStringLiteral("srcToken")).toLower();
        if (source != kNative && source != kToken && source != kUsdt)
            return {400, "{\"error\":\"unknown source token\"}"};
        QJsonObject built = action(query);
        if (alterAction)
            alterAction(built);
        return FakeSwapService::answer(200, built);
    }
    if (request.method == "GET" && path == QLatin1String("/api/getStatus")) {
        const QString id = query.queryItemValue(QStringLiteral("txId"), QUrl::FullyDecoded);
        const auto found = transactions.find(id);
        if (found == transactions.end())
            return FakeSwapService::answer(
                200, {{QStringLiteral("success"), false},
                      {QStringLiteral("error"),
                       QJsonObject{{QStringLiteral("code"), QStringLiteral("TX_NOT_FOUND")}}}});
        QJsonObject o = found->second;
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    if (request.method == "POST" && path == QLatin1String("/api/registerTxs")) {
        if (registration)
            return {200, *registration};
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const bool known = m_created.contains(body.value(QStringLiteral("txId")).toString()) &&
                           body.value(QStringLiteral("chainId")).isDouble() &&
                           !body.value(QStringLiteral("txHash")).toString().isEmpty();
        return {200, known ? "[{\"success\":true}]" : "[{\"success\":false}]"};
    }
    return {404, "{\"error\":\"no such route\"}"};
}

} // namespace qv::test
