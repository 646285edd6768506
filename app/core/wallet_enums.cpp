#include "wallet_enums.h"

#include "qova_exception.h"

namespace qv {

TransactionDirection parseTransactionDirectionFromInt(int raw) {
    if (const auto direction = enumFromPosition<TransactionDirection>(raw))
        return *direction;
    throw DeserializeException(
        QStringLiteral("Unexpected token: %1 for TransactionDirection parseTransactionDirectionFromInt")
            .arg(raw));
}

QList<DeviceConnectionType> supportedConnectionTypes(WalletType walletType, HardwareWalletType hardwareType) {
    bool supported = false;
    switch (hardwareType) {
    case HardwareWalletType::ledger:
    case HardwareWalletType::trezor:
        supported = walletType == WalletType::monero || walletType == WalletType::bitcoin ||
                    walletType == WalletType::litecoin || walletType == WalletType::ethereum ||
                    walletType == WalletType::polygon;
        break;
    case HardwareWalletType::bitbox:
        supported = walletType == WalletType::bitcoin || walletType == WalletType::ethereum ||
                    walletType == WalletType::polygon;
        break;
    case HardwareWalletType::pastelle:
    case HardwareWalletType::coldcard:
    case HardwareWalletType::seedsigner:
    case HardwareWalletType::keystone:
        throw UnimplementedError(QStringLiteral("supportedConnectionTypes: ") + enumToString(hardwareType));
    }
    if (!supported)
        return {};
    return {DeviceConnectionType::ble, DeviceConnectionType::usb};
}

} // namespace qv
