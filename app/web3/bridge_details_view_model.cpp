#include "web3/bridge_details_view_model.h"

#include "proxies/proxy_globals.h"

#include <QUrl>

namespace qv {

BridgeDetailsViewModel::BridgeDetailsViewModel(std::shared_ptr<BridgeTransfersStore> store,
                                               BridgeTransfer given, QString walletName,
                                               std::shared_ptr<LinkOpener> opener, EVM* evm)
    : m_store(std::move(store)), m_walletName(std::move(walletName)), m_opener(std::move(opener)),
      m_evm(evm ? evm : qv::evm()) {
    const std::optional<BridgeTransfer> stored = findTransferInStore(
        reactive::untracked([&] { return m_store->bridgeTransfers.values(); }), given.id, m_walletName);
    transfer.set(stored ? *stored : std::move(given));
    updateItems();
    m_reaction = reactive::reaction([this] { return m_store->bridgeTransfers.values(); },
                                    [this](const std::vector<BridgeTransfer>&) { updateTransfer(); },
                                    {.name = "BridgeDetailsViewModel.transfer", .fireImmediately = true});
}

std::optional<BridgeTransfer>
BridgeDetailsViewModel::findTransferInStore(const std::vector<BridgeTransfer>& list, const QString& id,
                                            const QString& walletName) {
    for (const BridgeTransfer& candidate : list) {
        if (candidate.id == id && candidate.walletId == walletName)
            return candidate;
    }
    return std::nullopt;
}

void BridgeDetailsViewModel::updateTransfer() {
    const std::optional<BridgeTransfer> found =
        findTransferInStore(reactive::untracked([&] { return m_store->bridgeTransfers.values(); }),
                            reactive::untracked([&] { return transfer.get().id; }), m_walletName);
    if (!found)
        return;
    reactive::runInAction([&] {
        transfer.set(*found);
        updateItems();
    });
}

QString BridgeDetailsViewModel::chainName(qint64 chainId) const {
    if (m_evm) {
        if (const std::optional<ChainInfo> info = m_evm->getChainInfoByChainId(static_cast<int>(chainId)))
            return info->name;
    }
    return QString::number(chainId);
}

void BridgeDetailsViewModel::updateItems() {
    const BridgeTransfer shown = reactive::untracked([&] { return transfer.get(); });
    std::vector<BridgeDetailItem> rows;
    QString status = bridgeStatusLabel(shown.status);
    if (shown.statusMessage && !shown.statusMessage->isEmpty())
        status += QStringLiteral(" · ") + *shown.statusMessage;
    rows.push_back({BridgeDetailItem::Kind::plain, QStringLiteral("Status"), status, {}});
    rows.push_back(
        {BridgeDetailItem::Kind::plain, QStringLiteral("Source chain"), chainName(shown.sourceChainId), {}});
    rows.push_back({BridgeDetailItem::Kind::plain,
                    QStringLiteral("Destination chain"),
                    chainName(shown.destinationChainId),
                    {}});
    rows.push_back({BridgeDetailItem::Kind::plain,
                    QStringLiteral("Amount"),
                    shown.amount + u' ' + shown.tokenSymbol,
                    {}});
    rows.push_back(
        {BridgeDetailItem::Kind::address, QStringLiteral("Recipient"), shown.recipientAddress, {}});
    const std::optional<QString> explorer =
        m_evm ? m_evm->getExplorerUrlForChainId(static_cast<int>(shown.sourceChainId)) : std::nullopt;
    if (explorer && !explorer->isEmpty()) {
        const QString link = *explorer + QStringLiteral("/tx/") + shown.sourceTxHash;
        const std::shared_ptr<LinkOpener> opener = m_opener;
        rows.push_back({BridgeDetailItem::Kind::link,
                        QStringLiteral("View Transaction on ") + QUrl(link).host(), link, [opener, link] {
                            // A link that does not open is left alone.
                            const QUrl url(link);
                            if (opener && opener->open && url.isValid())
                                (void)opener->open(url);
                        }});
    }
    if (shown.errorMessage && !shown.errorMessage->isEmpty())
        rows.push_back({BridgeDetailItem::Kind::plain, QStringLiteral("Error"), *shown.errorMessage, {}});
    itemList.set(std::move(rows));
}

} // namespace qv
