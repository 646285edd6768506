#pragma once
// The current wallet's bridge transfers for the history page, split into those in progress and those
// finished; it follows the store and the current wallet without a call and never writes.

#include "app_core/app_store.h"
#include "web3/bridge_transfers_store.h"
#include "web3/bridge_view_models.h"

#include <qvreactive/reactive.h>

#include <memory>
#include <vector>

namespace qv {

class BridgeHistoryViewModel : public BridgeHistoryViewModelInterface {
public:
    BridgeHistoryViewModel(std::shared_ptr<BridgeTransfersStore> store, std::shared_ptr<AppStore> appStore);

    // Empty without a current wallet; otherwise the transfers of the wallet's name, newest first.
    std::vector<BridgeTransfer> walletTransfers() const { return m_walletTransfers.get(); }
    std::vector<BridgeTransfer> activeTransfers() const override { return m_active.get(); }
    std::vector<BridgeTransfer> pastTransfers() const override { return m_past.get(); }
    bool isEmpty() const override { return m_walletTransfers.get().empty(); }

private:
    std::shared_ptr<BridgeTransfersStore> m_store;
    std::shared_ptr<AppStore> m_appStore;
    reactive::Computed<std::vector<BridgeTransfer>> m_walletTransfers;
    reactive::Computed<std::vector<BridgeTransfer>> m_active;
    reactive::Computed<std::vector<BridgeTransfer>> m_past;
};

} // namespace qv
