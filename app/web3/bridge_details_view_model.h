#pragma once
// The rows of one transfer's details sheet, rebuilt whole whenever the store reloads, so that the sheet
// follows the transfer while it is polled. A transfer missing from the store keeps the one given.

#include "core/link_opener.h"
#include "proxies/evm/evm.h"
#include "web3/bridge_transfers_store.h"
#include "web3/bridge_view_models.h"

#include <qvreactive/reactive.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class BridgeDetailsViewModel : public BridgeDetailsViewModelInterface {
public:
    // `walletName` is the wallet the transfer is looked up under; `evm` null: the process's proxy (chain
    // names and explorers; without one, chains show as numbers and no link row is given).
    BridgeDetailsViewModel(std::shared_ptr<BridgeTransfersStore> store, BridgeTransfer transfer,
                           QString walletName, std::shared_ptr<LinkOpener> opener = nullptr,
                           EVM* evm = nullptr);

    reactive::Observable<BridgeTransfer> transfer;
    reactive::Observable<std::vector<BridgeDetailItem>> itemList;

    std::vector<BridgeDetailItem> items() const override { return itemList.get(); }
    // Takes the store's copy of the transfer, when it has one, and rebuilds the rows.
    void updateTransfer();

    static std::optional<BridgeTransfer> findTransferInStore(const std::vector<BridgeTransfer>& list,
                                                             const QString& id, const QString& walletName);

private:
    void updateItems();
    QString chainName(qint64 chainId) const;

    std::shared_ptr<BridgeTransfersStore> m_store;
    QString m_walletName;
    std::shared_ptr<LinkOpener> m_opener;
    EVM* m_evm;
    reactive::Disposer m_reaction;
};

} // namespace qv
