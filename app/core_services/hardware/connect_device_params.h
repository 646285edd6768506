#pragma once
// The argument of the device-connection route "/device/connect". The page itself comes with the
// hardware-wallet screens; those who open it build this record.

#include "core/wallet_enums.h"
#include "core/wallet_type.h"

#include <QObject>

#include <any>
#include <functional>

namespace qv {

struct ConnectDevicePageParams {
    WalletType walletType = WalletType::none;
    HardwareWalletType hardwareWalletType = HardwareWalletType::ledger;
    // Run by the page once a device is connected, with the page and the connected device's view model.
    std::function<void(QObject* context, std::any deviceViewModel)> onConnectDevice;
    // Offers the button to the wallet list.
    bool allowChangeWallet = false;
    // Reconnecting a wallet that is being opened: also offers that button, and the page has no back arrow.
    bool isReconnect = false;
};

} // namespace qv
