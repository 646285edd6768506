#pragma once
// A read-only picture of the user's wallets for payment routing: the current wallet's type and EVM
// chain, every stored record, and which families are built in.

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"

#include <QList>
#include <QMap>

#include <memory>
#include <optional>

namespace qv {

struct WalletSnapshot {
    WalletType currentWalletType = WalletType::none;
    bool currentIsEvm = false;
    std::optional<int> currentEvmChainId;       // its selected chain, else its type's chain
    QList<std::shared_ptr<WalletInfo>> wallets; // in stored order
    QMap<int, WalletType> evmChainIdToWalletType;
    bool hasEvm = false;
    bool hasSolana = false;
    bool hasTron = false;

    // Needs a current wallet (StateError otherwise).
    static WalletSnapshot capture(const AppStore& appStore);
    // Records of exactly that type, in the snapshot's order.
    QList<std::shared_ptr<WalletInfo>> walletsOfType(WalletType type) const;
};

} // namespace qv
