#pragma once
// What a payment from a hardware wallet needs of the connected device: whether one usable for the
// wallet's type is connected, and binding it to the wallet that is about to sign. The device screens
// implement it.

#include "core/wallet_type.h"

#include <QCoroTask>

#include <memory>

namespace qv {

class WalletBase;

class HardwareWalletViewModel {
public:
    virtual ~HardwareWalletViewModel() = default;
    virtual bool isConnected(WalletType type) const = 0;
    virtual QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) = 0;
};

} // namespace qv
