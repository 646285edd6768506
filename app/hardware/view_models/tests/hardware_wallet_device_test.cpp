#include "hardware/view_models/hardware_wallet_view_model.h"

#include "core/wallet_base.h"

#include <QCoroTask>
#include <qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(HardwareWalletDeviceTest, VendorModelsMapToTheirPictures) {
    const std::vector<std::pair<LedgerModel, const char*>> ledger = {
        {LedgerModel::blue, "HardwareWalletDeviceType.ledgerBlue"},
        {LedgerModel::nanoS, "HardwareWalletDeviceType.ledgerNanoS"},
        {LedgerModel::nanoX, "HardwareWalletDeviceType.ledgerNanoX"},
        {LedgerModel::nanoSPlus, "HardwareWalletDeviceType.ledgerNanoSPlus"},
        {LedgerModel::stax, "HardwareWalletDeviceType.ledgerStax"},
        {LedgerModel::flex, "HardwareWalletDeviceType.ledgerFlex"},
        {LedgerModel::nanoGen5, "HardwareWalletDeviceType.ledgerNanoGen5"},
        {static_cast<LedgerModel>(9), "HardwareWalletDeviceType.ledgerNanoGen5"},
    };
    for (const auto& [model, text] : ledger) {
        LedgerHardwareWalletDevice device(LedgerDevice{"id", "Nano", LedgerConnectionType::ble}, model);
        EXPECT_EQ(enumToString(device.deviceType()), QString::fromUtf8(text));
    }
    const std::vector<std::pair<qvtrezor::TrezorDeviceType, HardwareWalletDeviceType>> trezor = {
        {qvtrezor::TrezorDeviceType::modelOne, HardwareWalletDeviceType::trezorModelOne},
        {qvtrezor::TrezorDeviceType::modelT, HardwareWalletDeviceType::trezorModelT},
        {qvtrezor::TrezorDeviceType::safe3, HardwareWalletDeviceType::trezorSafe3},
        {qvtrezor::TrezorDeviceType::safe5, HardwareWalletDeviceType::trezorSafe5},
        {qvtrezor::TrezorDeviceType::safe7, HardwareWalletDeviceType::trezorSafe7},
        {static_cast<qvtrezor::TrezorDeviceType>(7), HardwareWalletDeviceType::trezorSafe7},
    };
    for (const auto& [model, expected] : trezor)
        EXPECT_EQ(TrezorHardwareWalletDevice(qvtrezor::TrezorDevice{"id", "T", qvtrezor::ConnectionType::usb, model})
                      .deviceType(),
                  expected);
    const std::vector<std::pair<const char*, HardwareWalletDeviceType>> bitbox = {
        {"BitBox02 Nova", HardwareWalletDeviceType::BitBox02Nova},
        {"My BitBox02 Nova Multi", HardwareWalletDeviceType::BitBox02Nova},
        {"BitBox02BTC", HardwareWalletDeviceType::BitBox02},
        {"bitbox02 nova", HardwareWalletDeviceType::BitBox02},
    };
    for (const auto& [product, expected] : bitbox) {
        bixlet::BitboxDevice record;
        record.productName = QString::fromUtf8(product);
        BitboxHardwareWalletDevice device(record);
        EXPECT_EQ(device.deviceType(), expected) << product;
        EXPECT_EQ(device.name(), record.productName);
        EXPECT_FALSE(device.isBluetooth());
    }
    EXPECT_EQ(enumToString(HardwareWalletDeviceType::BitBox02), QStringLiteral("HardwareWalletDeviceType.BitBox02"));
    EXPECT_EQ(enumToString(KeyImageSyncState::syncing), QStringLiteral("_KeyImageSyncState.syncing"));
}

TEST(HardwareWalletDeviceTest, VariantsReadNameAndLinkFromTheirRecord) {
    EXPECT_TRUE(LedgerHardwareWalletDevice(LedgerDevice{"a", "Nano X 1", LedgerConnectionType::ble}).isBluetooth());
    EXPECT_FALSE(LedgerHardwareWalletDevice(LedgerDevice{"a", "Nano X 1", LedgerConnectionType::usb}).isBluetooth());
    const TrezorHardwareWalletDevice trezor(
        qvtrezor::TrezorDevice{"b", "Safe 7", qvtrezor::ConnectionType::ble, qvtrezor::TrezorDeviceType::safe7});
    EXPECT_TRUE(trezor.isBluetooth());
    EXPECT_EQ(trezor.name(), QStringLiteral("Safe 7"));
}

// Only the payment pair, as the payment flows' doubles have it.
class PaymentOnly : public HardwareWalletViewModel {
public:
    bool isConnected(WalletType) const override { return false; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }
};

TEST(HardwareWalletDeviceTest, BaseBodiesAnswerNothingAndOnlyTheScanFails) {
    PaymentOnly vm;
    EXPECT_FALSE(vm.supportsBle());
    EXPECT_FALSE(vm.isBleEnabled.get());
    EXPECT_FALSE(vm.isConnecting.get());
    EXPECT_TRUE(QCoro::waitFor(vm.getConnectedBleDevices()).empty());
    QCoro::waitFor(vm.updateBleState());
    QCoro::waitFor(vm.stopScanning());
    EXPECT_FALSE(vm.interpretErrorCode(QStringLiteral("6985")).has_value());
    EXPECT_THROW(vm.scanForBleDevices([](std::shared_ptr<HardwareWalletDevice>) {}), std::logic_error);
}

} // namespace
} // namespace qv
