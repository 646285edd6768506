#include "web3/bridge_transfers_store.h"

#include "app_core/exception_handler.h"
#include "core_services/print_v.h"

#include <exception>

namespace qv {

namespace {

std::vector<BridgeTransfer> filtered(const std::vector<BridgeTransfer>& all, bool active) {
    std::vector<BridgeTransfer> out;
    for (const BridgeTransfer& t : all) {
        if (t.isActive() == active)
            out.push_back(t);
    }
    return out;
}

QString describe(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

BridgeTransfersStore::BridgeTransfersStore()
    : activeTransfers([this] { return filtered(bridgeTransfers.values(), true); }),
      pastTransfers([this] { return filtered(bridgeTransfers.values(), false); }) {
    try {
        updateList();
    } catch (const std::exception& e) {
        reportUncaughtError(QStringLiteral("The bridge transfers could not be loaded: ") + describe(e), {});
    }
}

void BridgeTransfersStore::updateList() {
    const QList<BridgeTransfer> rows = BridgeTransfer::selectAll();
    std::vector<BridgeTransfer> items(rows.begin(), rows.end());
    reactive::runInAction([&] { bridgeTransfers.replace(std::move(items)); });
}

void BridgeTransfersStore::addTransfer(const BridgeTransfer& transfer) {
    try {
        BridgeTransfer::insert(transfer);
        updateList();
    } catch (const std::exception& e) {
        printV(QStringLiteral("The bridge transfer ") + transfer.id +
                   QStringLiteral(" could not be stored: ") + describe(e),
               {}, LogLevel::error);
    }
}

void BridgeTransfersStore::updateTransfer(const BridgeTransfer& transfer) {
    try {
        BridgeTransfer::update(transfer);
        updateList();
    } catch (const std::exception& e) {
        printV(QStringLiteral("The bridge transfer ") + transfer.id +
                   QStringLiteral(" could not be updated: ") + describe(e),
               {}, LogLevel::error);
    }
}

} // namespace qv
