// The explorer half of TronClient: the account's two lists from TronGrid.

#include "core_services/network_errors.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/clients/tron_client.h"
#include "wallets/tron/tron_endpoints.h"
#include "wallets/tron/tron_exception.h"

#include <QUrlQuery>

namespace qv::tronwallet {

HttpRequestClient& TronClient::explorerClient() {
    if (!m_http)
        m_http = ProxyWrapper::instance().getHttpIOClient();
    return *m_http;
}

QCoro::Task<TronGridPage> TronClient::fetchGridPage(QString address, bool trc20) {
    const QString failure =
        trc20 ? QStringLiteral("Error getting trc20 tx: ") : QStringLiteral("Error getting tx: ");
    try {
        const TronEndpoints& endpoints = TronEndpoints::current();
        if (endpoints.tronGridBaseUrl.isEmpty())
            throw TronAnswerException(QStringLiteral("No TronGrid address is set in this build"));
        // Only an address goes into the path.
        if (!tronchain::isValidAddress(address.toStdString()))
            throw TronAnswerException(QStringLiteral("Not a Tron address"));
        QString base = endpoints.tronGridBaseUrl;
        while (base.endsWith(u'/'))
            base.chop(1);
        QUrl url(base + QStringLiteral("/v1/accounts/") + address + QStringLiteral("/transactions") +
                 (trc20 ? QStringLiteral("/trc20") : QString()));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("only_confirmed"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
        url.setQuery(query);
        HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        // Without a key the public API is asked as its keyless users ask it.
        if (!endpoints.tronGridApiKey.isEmpty())
            headers.insert(QStringLiteral("TRON-PRO-API-KEY"), endpoints.tronGridApiKey);
        HttpRequestClient& http = explorerClient();
        const QByteArray verb("GET");
        const HttpResponse response = co_await http.send(verb, url, 16 * 1024 * 1024, headers, std::nullopt,
                                                         std::nullopt, std::chrono::seconds(30));
        if (response.statusCode < 200 || response.statusCode > 299)
            throw TronAnswerException(
                QStringLiteral("TronGrid answered with status %1").arg(response.statusCode));
        co_return trc20 ? readTrc20Page(response.statusCode, response.body)
                        : readTransactionsPage(response.statusCode, response.body);
    } catch (const std::exception& e) {
        printV(failure + QString::fromUtf8(e.what()) + QStringLiteral("\n "));
    }
    co_return TronGridPage();
}

QCoro::Task<TronGridPage> TronClient::fetchTransactions(QString address) {
    TronGridPage page = co_await fetchGridPage(std::move(address), false);
    co_return page;
}

QCoro::Task<TronGridPage> TronClient::fetchTrc20ExcludedTransactions(QString address) {
    TronGridPage page = co_await fetchGridPage(std::move(address), true);
    co_return page;
}

} // namespace qv::tronwallet
