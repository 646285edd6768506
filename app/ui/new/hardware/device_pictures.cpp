#include "ui/new/hardware/device_pictures.h"

namespace qv::newui {

QString deviceImageFor(std::optional<HardwareWalletType> type) {
    switch (type.value_or(HardwareWalletType::coldcard)) {
    case HardwareWalletType::ledger:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg");
    case HardwareWalletType::bitbox:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_bitbox.svg");
    case HardwareWalletType::pastelle:
        return QStringLiteral("assets/images/pastelle.svg");
    case HardwareWalletType::coldcard:
    case HardwareWalletType::seedsigner:
    case HardwareWalletType::keystone:
        break;
    case HardwareWalletType::trezor:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_7.svg");
    }
    return QStringLiteral("assets/images/hardware_wallet/device_qr.svg");
}

} // namespace qv::newui
