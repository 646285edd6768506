#include "hardware/view_models/hardware_wallet_device.h"

namespace qv {

HardwareWalletDeviceType deviceTypeOf(LedgerModel model) {
    switch (model) {
    case LedgerModel::blue: return HardwareWalletDeviceType::ledgerBlue;
    case LedgerModel::nanoS: return HardwareWalletDeviceType::ledgerNanoS;
    case LedgerModel::nanoX: return HardwareWalletDeviceType::ledgerNanoX;
    case LedgerModel::nanoSPlus: return HardwareWalletDeviceType::ledgerNanoSPlus;
    case LedgerModel::stax: return HardwareWalletDeviceType::ledgerStax;
    case LedgerModel::flex: return HardwareWalletDeviceType::ledgerFlex;
    case LedgerModel::nanoGen5: break;
    }
    // Every model after Flex.
    return HardwareWalletDeviceType::ledgerNanoGen5;
}

HardwareWalletDeviceType deviceTypeOf(qvtrezor::TrezorDeviceType type) {
    switch (type) {
    case qvtrezor::TrezorDeviceType::modelOne: return HardwareWalletDeviceType::trezorModelOne;
    case qvtrezor::TrezorDeviceType::modelT: return HardwareWalletDeviceType::trezorModelT;
    case qvtrezor::TrezorDeviceType::safe3: return HardwareWalletDeviceType::trezorSafe3;
    case qvtrezor::TrezorDeviceType::safe5: return HardwareWalletDeviceType::trezorSafe5;
    case qvtrezor::TrezorDeviceType::safe7: break;
    }
    // Safe 7 and every later model.
    return HardwareWalletDeviceType::trezorSafe7;
}

HardwareWalletDeviceType bitboxDeviceType(const QString& productName) {
    return productName.contains(QStringLiteral("BitBox02 Nova")) ? HardwareWalletDeviceType::BitBox02Nova
                                                                  : HardwareWalletDeviceType::BitBox02;
}

} // namespace qv
