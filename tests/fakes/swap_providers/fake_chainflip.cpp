#include "swap_providers/fake_chainflip.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

// The broker's network of a source asset's chain.
QString networkOf(const QString& assetId) {
    const QString chain = assetId.section(QLatin1Char('.'), 1);
    if (chain == QLatin1String("btc"))
        return QStringLiteral("Bitcoin");
    if (chain == QLatin1String("eth"))
        return QStringLiteral("Ethereum");
    if (chain == QLatin1String("arb"))
        return QStringLiteral("Arbitrum");
    if (chain == QLatin1String("sol"))
        return QStringLiteral("Solana");
    return QStringLiteral("Tron");
}

} // namespace

FakeSwapService::Answer FakeChainflip::answer(const FakeHttpRequest& request) {
    const QUrlQuery query = queryOf(request);
    if (request.method != "GET")
        return {405, "{\"message\":\"GET only\"}"};
    const QString path = QString::fromUtf8(pathOf(request));
    // The asset list is public; everything else needs the key.
    if (path != QLatin1String("/assets") &&
        query.queryItemValue(QStringLiteral("apiKey"), QUrl::FullyDecoded) != apiKey)
        return {401, "{\"message\":\"unknown broker key\"}"};
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const auto ok = [this](const QByteArray& json) { return Answer{200, body.value_or(json)}; };
    const auto param = [&query](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    if (path == QLatin1String("/assets"))
        return ok(json({{"assets", assets}}));
    if (path == QLatin1String("/quotes-native")) {
        if (param("amount").isEmpty())
            return {400, "{\"message\":\"amount is required\"}"};
        return ok(QJsonDocument(quotes).toJson(QJsonDocument::Compact));
    }
    if (path == QLatin1String("/swap")) {
        const QString source = param("sourceAsset");
        const auto deposit = depositAddresses.find(source);
        if (deposit == depositAddresses.end() || param("destinationAddress").isEmpty() ||
            param("refundAddress").isEmpty() || param("minimumPrice").isEmpty())
            return {400, "{\"message\":\"cannot open the channel\"}"};
        const int block = 1000 + ++m_opened;
        const QString network = networkOf(source);
        channels[QStringLiteral("%1-%2-%3").arg(block).arg(network).arg(m_opened)] = {
            {"sourceAsset", source},
            {"destinationAsset", param("destinationAsset")},
            {"destinationAddress", param("destinationAddress")}};
        return ok(json({{"issuedBlock", block},
                        {"network", network},
                        {"channelId", m_opened},
                        {"address", deposit->second}}));
    }
    if (path == QLatin1String("/status-by-deposit-channel")) {
        const QString id = param("issuedBlock") + u'-' + param("network") + u'-' + param("channelId");
        const auto found = channels.find(id);
        if (found == channels.end())
            return {404, "{\"message\":\"unknown channel\"}"};
        QJsonObject status = found->second;
        const QString state = nextState(id);
        if (!state.isEmpty())
            status.insert(QStringLiteral("state"), state);
        return ok(json({{"status", status}}));
    }
    return {404, "{\"message\":\"no such route\"}"};
}

} // namespace qv::test
