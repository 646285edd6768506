#include "lifecycle/wallet_snapshot.h"

#include "core/state_error.h"
#include "proxies/proxy_globals.h"

namespace qv {

WalletSnapshot WalletSnapshot::capture(const AppStore& appStore) {
    const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return appStore.wallet.get(); });
    if (!wallet)
        throw StateError(QStringLiteral("A wallet snapshot needs a current wallet"));
    WalletSnapshot snapshot;
    snapshot.currentWalletType = wallet->type();
    snapshot.currentIsEvm = isEvmWalletType(wallet->type());
    EVM* chains = evm();
    if (snapshot.currentIsEvm && chains) {
        snapshot.currentEvmChainId = chains->getSelectedChainId(*wallet);
        if (!snapshot.currentEvmChainId)
            snapshot.currentEvmChainId = chains->getChainIdByWalletType(wallet->type());
    }
    snapshot.wallets = WalletInfo::getAll();
    if (chains) {
        for (const ChainInfo& chain : chains->getAllChains()) {
            if (const std::optional<WalletType> type = chains->getWalletTypeByChainId(chain.chainId))
                snapshot.evmChainIdToWalletType.insert(chain.chainId, *type);
        }
    }
    snapshot.hasEvm = chains != nullptr;
    snapshot.hasSolana = solana() != nullptr;
    snapshot.hasTron = tron() != nullptr;
    return snapshot;
}

QList<std::shared_ptr<WalletInfo>> WalletSnapshot::walletsOfType(WalletType type) const {
    QList<std::shared_ptr<WalletInfo>> out;
    for (const std::shared_ptr<WalletInfo>& record : wallets) {
        if (record->type == type)
            out.append(record);
    }
    return out;
}

} // namespace qv
