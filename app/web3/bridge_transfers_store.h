#pragma once
// Every stored bridge transfer of every wallet, newest first, reloaded whole after each write. The
// bridge view model writes through it; the history and detail views read and filter it.

#include "web3/bridge_transfer.h"

#include <qvreactive/reactive.h>

#include <vector>

namespace qv {

class BridgeTransfersStore {
public:
    // Loads the table at once; a failed first load reaches the global error handler and leaves the
    // list empty.
    BridgeTransfersStore();

    reactive::ObservableList<BridgeTransfer> bridgeTransfers;
    reactive::Computed<std::vector<BridgeTransfer>> activeTransfers;
    reactive::Computed<std::vector<BridgeTransfer>> pastTransfers;

    // Replaces the list with the table's rows. Errors pass on and keep the list as it was.
    void updateList();
    // Neither raises: the transfer is already sent when it is stored, so a failed write must not undo
    // the flow that sent it; it is logged instead, and the list is then not reloaded.
    void addTransfer(const BridgeTransfer& transfer);
    void updateTransfer(const BridgeTransfer& transfer);
};

} // namespace qv
