#include "corvane/market/kvn_market_request.h"

#include "core/state_error.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

namespace qv {

namespace {

HttpHeaders jsonHeaders() {
    HttpHeaders headers;
    headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
    headers.insert(QStringLiteral("User-Agent"), QStringLiteral("CorvaneWallet/1.0"));
    return headers;
}

} // namespace

QCoro::Task<KvnMarketAnswer> requestKvnMarketData(QUrl uri, bool torOnly, QString torMessage, qint64 maxBodyBytes,
                                                 std::optional<std::chrono::milliseconds> timeout) {
    if (torOnly && !torStarted())
        throw StateError(torMessage);
    auto request = ProxyWrapper::instance().get(std::move(uri), maxBodyBytes, jsonHeaders(), std::nullopt, timeout);
    const HttpResponse response = co_await std::move(request);
    co_return KvnMarketAnswer{response.statusCode, response.text()};
}

std::optional<double> kvnNumberOf(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace qv
