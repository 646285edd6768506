#include "dashboard/detail_links.h"

#include "proxies/proxy_globals.h"

namespace qv {

namespace {

QString https(const QString& host, const QString& pathAndQuery) {
    return QStringLiteral("https://") + host + pathAndQuery;
}

bool flag(const TransactionInfo& tx, const char* key) {
    return tx.additionalInfo().value(QLatin1String(key)).toBool();
}

} // namespace

const DetailLinkHosts& DetailLinkHosts::defaults() {
    static const DetailLinkHosts hosts = [] {
        DetailLinkHosts h;
        h.monero = QStringLiteral("xmrchain.net");
        h.spark = QStringLiteral("sparkscan.io");
        h.bitcoinMempool = QStringLiteral("mempool.space");
        h.mweb = QStringLiteral("www.mwebexplorer.com");
        h.blockchair = QStringLiteral("blockchair.com");
        h.haven = QStringLiteral("explorer.havenprotocol.org");
        h.ethereum = QStringLiteral("etherscan.io");
        h.nano = QStringLiteral("nanexplorer.com");
        h.polygon = QStringLiteral("polygonscan.com");
        h.solana = QStringLiteral("solscan.io");
        h.tron = QStringLiteral("tronscan.org");
        h.wownero = QStringLiteral("explore.wownero.com");
        h.zano = QStringLiteral("explorer.zano.org");
        h.decred = QStringLiteral("dcrdata.decred.org");
        h.decredTestnet = QStringLiteral("testnet.decred.org");
        h.base = QStringLiteral("basescan.org");
        h.arbitrum = QStringLiteral("arbiscan.io");
        h.bsc = QStringLiteral("bscscan.com");
        h.robinhood = QStringLiteral("explorer.robinhood.com");
        h.changeNow = QStringLiteral("changenow.io");
        h.sideShift = QStringLiteral("sideshift.ai");
        h.simpleSwap = QStringLiteral("simpleswap.io");
        h.trocador = QStringLiteral("trocador.app");
        h.exolix = QStringLiteral("exolix.com");
        h.thorChain = QStringLiteral("track.ninerealms.com");
        h.swapTrade = QStringLiteral("swaptrade.io");
        h.letsExchange = QStringLiteral("letsexchange.io");
        h.stealthEx = QStringLiteral("stealthex.io");
        h.chainflip = QStringLiteral("scan.chainflip.io");
        h.xoSwap = QStringLiteral("orders.xoswap.com");
        h.swapsXyz = QStringLiteral("explorer.swaps.xyz");
        h.jupiter = QStringLiteral("solscan.io");
        h.nearIntents = QStringLiteral("explorer.near-intents.org");
        h.payjoinMempool = QStringLiteral("mempool.space");
        return h;
    }();
    return hosts;
}

QString encodedPart(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString transactionExplorerUrl(WalletBase& wallet, TransactionInfo& tx, const DetailLinkHosts& h) {
    const QString hash = encodedPart(tx.txHash());
    const QString txPath = QStringLiteral("/tx/") + hash;
    if (const std::optional<int> chain = wallet.chainId()) {
        if (EVM* proxy = evm()) {
            if (const std::optional<QString> base = proxy->getExplorerUrlForChainId(*chain);
                base && base->startsWith(QLatin1String("https://")))
                return *base + txPath;
        }
    }
    switch (wallet.type()) {
    case WalletType::monero:
        return https(h.monero, txPath);
    case WalletType::none:
        return QString();
    case WalletType::bitcoin:
        if (flag(tx, "isLightning"))
            return https(h.spark, txPath);
        return https(h.bitcoinMempool, QStringLiteral("/") +
                                           (wallet.isTestnet() ? QStringLiteral("testnet/") : QString()) +
                                           QStringLiteral("tx/") + hash);
    case WalletType::litecoin: {
        Bitcoin* proxy = bitcoin();
        if (proxy && proxy->txIsMweb(tx))
            return https(h.mweb, QStringLiteral("/blocks/block/") + QString::number(tx.height().value_or(0)));
        return https(h.blockchair, QStringLiteral("/litecoin/transaction/") + hash);
    }
    case WalletType::haven:
        return https(h.haven, QStringLiteral("/search?value=") + hash);
    case WalletType::ethereum:
        return https(h.ethereum, txPath);
    case WalletType::nano:
        return https(h.nano, QStringLiteral("/nano/block/") + hash);
    case WalletType::banano:
        return https(h.nano, QStringLiteral("/banano/block/") + hash);
    case WalletType::bitcoinCash:
        return https(h.blockchair, QStringLiteral("/bitcoin-cash/transaction/") + hash);
    case WalletType::polygon:
        return https(h.polygon, txPath);
    case WalletType::solana:
        return https(h.solana, txPath);
    case WalletType::tron:
        return https(h.tron, QStringLiteral("/#/transaction/") + hash);
    case WalletType::wownero:
        return https(h.wownero, txPath);
    case WalletType::zano:
        return https(h.zano, QStringLiteral("/transaction/") + hash);
    case WalletType::decred:
        return https(wallet.isTestnet() ? h.decredTestnet : h.decred,
                     QStringLiteral("/tx/") + encodedPart(tx.txHash().section(QLatin1Char(':'), 0, 0)));
    case WalletType::dogecoin:
        return https(h.blockchair, QStringLiteral("/dogecoin/transaction/") + hash);
    case WalletType::base:
        return https(h.base, txPath);
    case WalletType::arbitrum:
        return https(h.arbitrum, txPath);
    case WalletType::zcash:
        return https(h.blockchair, QStringLiteral("/zcash/transaction/") + hash);
    case WalletType::bsc:
        return https(h.bsc, txPath);
    case WalletType::robinhood:
        break;
    }
    return https(h.robinhood, txPath);
}

std::optional<QString> tradeTrackUrl(const ExchangeProviderDescription& provider, const Trade& trade,
                                     const DetailLinkHosts& h) {
    const QString id = encodedPart(trade.id);
    using P = ExchangeProviderDescription;
    const auto is = [&provider](const P& p) { return &provider == &p; };
    if (is(P::changeNow()))
        return https(h.changeNow, QStringLiteral("/exchange/txs/") + id);
    if (is(P::sideShift()))
        return https(h.sideShift, QStringLiteral("/orders/") + id);
    if (is(P::simpleSwap()))
        return https(h.simpleSwap, QStringLiteral("/exchange?id=") + id);
    if (is(P::trocador()))
        return https(h.trocador, QStringLiteral("/en/checkout/") + id);
    if (is(P::exolix()))
        return https(h.exolix, QStringLiteral("/transaction/") + id);
    if (is(P::thorChain()))
        return https(h.thorChain, QStringLiteral("/") + id);
    if (is(P::swapTrade()))
        return https(h.swapTrade, QStringLiteral("/send/") + id);
    if (is(P::letsExchange()))
        return https(h.letsExchange, QStringLiteral("/?transactionId=") + id);
    if (is(P::stealthEx()))
        return https(h.stealthEx, QStringLiteral("/exchange/?id=") + id);
    if (is(P::chainflip()))
        return https(h.chainflip, QStringLiteral("/channels/") + id);
    if (is(P::xoSwap()))
        return https(h.xoSwap, QStringLiteral("/") + id);
    if (is(P::swapsXyz()))
        return https(h.swapsXyz, QStringLiteral("/transactions/") + id);
    if (is(P::jupiter())) {
        // The link is the swap's transaction; a trade without one has no page yet.
        if (!trade.txId || trade.txId->isEmpty())
            return std::nullopt;
        return https(h.jupiter, QStringLiteral("/tx/") + encodedPart(*trade.txId));
    }
    if (is(P::nearIntents()))
        return https(h.nearIntents, QStringLiteral("/transactions/") + id);
    return std::nullopt;
}

QString mempoolTransactionUrl(const QString& txId, bool testnet, const DetailLinkHosts& h) {
    return https(h.payjoinMempool,
                 (testnet ? QStringLiteral("/testnet/tx/") : QStringLiteral("/tx/")) + encodedPart(txId));
}

bool openHttpsLink(const UrlOpener& opener, const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!opener || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    try {
        return opener(url);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
