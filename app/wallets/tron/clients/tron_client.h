#pragma once
// The Tron engine's only way to a node: the connection, the node endpoints the wallet uses, and the
// balance and token reads over them.

#include "core/node.h"
#include "core/tron_token.h"
#include "wallets/tron/clients/tron_answers.h"
#include "wallets/tron/clients/tron_http_provider.h"
#include "wallets/tron/tron_balance.h"

#include "qvcommon/abi.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv::tron {

class TronClient {
public:
    // `http` is for tests; without one the provider makes the proxy-aware client on first use.
    explicit TronClient(std::shared_ptr<HttpRequestClient> http = nullptr) : m_http(std::move(http)) {}

    // True when the provider was set up for the node: "https" when it uses SSL, else "http".
    bool connect(const Node& node);
    bool isConnected() const { return m_provider != nullptr; }
    TronHttpProvider& provider();

    // The TRX balance in sun; 0 for an account that does not exist yet. Any failure answers 0 unless
    // `throwOnError`.
    QCoro::Task<qint64> getBalance(QString address, bool throwOnError = false);
    // balanceOf of the owner on the token contract, in `currency`; 0 on failure unless `throwOnError`.
    QCoro::Task<TronBalance> fetchTronTokenBalances(QString ownerAddress, QString contractAddress,
                                                    CryptoCurrency::Ptr currency, bool throwOnError = false);
    // The first output of a read-only call of `function()` (no arguments) with its output type, or none
    // (the failure logged).
    QCoro::Task<std::optional<qvcommon::abi::Value>>
    getTokenDetail(QString function, QString outputType, QString ownerAddress, QString contractAddress);
    // Name, symbol and decimals of a TRC-20 contract; none when the contract answers none of it usefully.
    QCoro::Task<std::shared_ptr<TronToken>> getTronToken(QString contractAddress, QString ownerAddress);

    QCoro::Task<AccountResource> getAccountResource(QString address);
    QCoro::Task<QMap<QString, qint64>> getChainParameters();
    QCoro::Task<NowBlock> getNowBlock();
    // "wallet/triggerconstantcontract" with the owner as "owner_address".
    QCoro::Task<ConstantCall> triggerConstantContract(QString ownerAddress, QString contractAddress,
                                                      qvcommon::Bytes callData);
    // "wallet/broadcasthex" of a signed transaction.
    QCoro::Task<BroadcastResult> broadcastHex(qvcommon::Bytes signedTransaction);

private:
    std::shared_ptr<HttpRequestClient> m_http;
    std::unique_ptr<TronHttpProvider> m_provider;
};

} // namespace qv::tron
