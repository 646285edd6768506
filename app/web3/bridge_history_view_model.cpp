#include "web3/bridge_history_view_model.h"

#include "core/wallet_base.h"

namespace qv {

namespace {

std::vector<BridgeTransfer> keep(const std::vector<BridgeTransfer>& all, bool active) {
    std::vector<BridgeTransfer> out;
    for (const BridgeTransfer& transfer : all) {
        if (transfer.isActive() == active)
            out.push_back(transfer);
    }
    return out;
}

} // namespace

BridgeHistoryViewModel::BridgeHistoryViewModel(std::shared_ptr<BridgeTransfersStore> store,
                                               std::shared_ptr<AppStore> appStore)
    : m_store(std::move(store)), m_appStore(std::move(appStore)), m_walletTransfers([this] {
          std::vector<BridgeTransfer> out;
          const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
          if (!wallet || !wallet->walletInfo())
              return out;
          const QString name = wallet->walletInfo()->name;
          for (const BridgeTransfer& transfer : m_store->bridgeTransfers.values()) {
              if (transfer.walletId == name)
                  out.push_back(transfer);
          }
          return out;
      }),
      m_active([this] { return keep(m_walletTransfers.get(), true); }),
      m_past([this] { return keep(m_walletTransfers.get(), false); }) {}

} // namespace qv
