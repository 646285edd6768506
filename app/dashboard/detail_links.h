#pragma once
// The outside pages the detail rows link to: block explorers per wallet type, the swap services'
// tracking pages and the mempool explorer of the payjoin rows. The hosts stand in one table; every
// link is https, and ids from outside are percent-encoded where they enter a path or a query.

#include "core/link_opener.h"
#include "core/transaction_info.h"
#include "core/wallet_base.h"
#include "exchange/exchange_provider_description.h"
#include "exchange/trade.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv {

struct DetailLinkHosts {
    // Block explorers.
    QString monero, spark, bitcoinMempool, mweb, blockchair, haven, ethereum, nano, polygon, solana, tron,
        wownero, zano, decred, decredTestnet, base, arbitrum, bsc, robinhood;
    // Swap services' tracking pages.
    QString changeNow, sideShift, simpleSwap, trocador, exolix, thorChain, swapTrade, letsExchange, stealthEx,
        chainflip, xoSwap, swapsXyz, jupiter, nearIntents;
    // The mempool explorer the payjoin rows open and name.
    QString payjoinMempool;

    static const DetailLinkHosts& defaults();
};

// The explorer link of a wallet's transaction; empty for a wallet without one. An EVM wallet whose
// chain has a configured explorer uses that one.
QString transactionExplorerUrl(WalletBase& wallet, TransactionInfo& tx,
                               const DetailLinkHosts& hosts = DetailLinkHosts::defaults());

// The provider's tracking page of a trade; none for a provider without one, and for a trade whose
// link needs a transaction id it does not have yet.
std::optional<QString> tradeTrackUrl(const ExchangeProviderDescription& provider, const Trade& trade,
                                     const DetailLinkHosts& hosts = DetailLinkHosts::defaults());

// The mempool explorer's page of a Bitcoin transaction ("/testnet/tx/..." on the test network).
QString mempoolTransactionUrl(const QString& txId, bool testnet,
                              const DetailLinkHosts& hosts = DetailLinkHosts::defaults());

// Opens the link only when it is https and the opener is there; failures are swallowed.
bool openHttpsLink(const UrlOpener& opener, const QString& link);

// An id as one path segment or query value.
QString encodedPart(const QString& id);

} // namespace qv
