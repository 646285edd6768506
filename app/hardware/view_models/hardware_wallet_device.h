#pragma once
// The three vendor variants of a found device: each holds the vendor's record unchanged and reads
// its name, whether it is reached over Bluetooth, and its device model from it.

#include "core_services/hardware/hardware_wallet_view_model.h"

#include "hardware/bixlet/bitbox_device.h"
#include "hardware/trezor_host/device/trezor_device.h"

#include <ledger_transport/ledger_transport.h>

namespace qv {

// The Ledger models in the transport's order; a model after `flex` is a later one (Nano Gen5 on).
enum class LedgerModel { blue, nanoS, nanoX, nanoSPlus, stax, flex, nanoGen5 };

HardwareWalletDeviceType deviceTypeOf(LedgerModel model);
HardwareWalletDeviceType deviceTypeOf(qvtrezor::TrezorDeviceType type);
// "BitBox02 Nova" anywhere in the product name is the Nova.
HardwareWalletDeviceType bitboxDeviceType(const QString& productName);

class LedgerHardwareWalletDevice final : public HardwareWalletDevice {
public:
    // This platform's transport reports no model with its records; the caller that knows it passes it.
    explicit LedgerHardwareWalletDevice(LedgerDevice device, LedgerModel model = LedgerModel::nanoX)
        : m_device(std::move(device)), m_model(model) {}
    const LedgerDevice& device() const { return m_device; }
    LedgerModel model() const { return m_model; }
    QString name() const override { return QString::fromStdString(m_device.name); }
    bool isBluetooth() const override { return m_device.connectionType == LedgerConnectionType::ble; }
    HardwareWalletDeviceType deviceType() const override { return deviceTypeOf(m_model); }

private:
    LedgerDevice m_device;
    LedgerModel m_model;
};

class TrezorHardwareWalletDevice final : public HardwareWalletDevice {
public:
    explicit TrezorHardwareWalletDevice(qvtrezor::TrezorDevice device) : m_device(std::move(device)) {}
    const qvtrezor::TrezorDevice& device() const { return m_device; }
    QString name() const override { return QString::fromStdString(m_device.name); }
    bool isBluetooth() const override { return m_device.connectionType == qvtrezor::ConnectionType::ble; }
    HardwareWalletDeviceType deviceType() const override { return deviceTypeOf(m_device.deviceType); }

private:
    qvtrezor::TrezorDevice m_device;
};

class BitboxHardwareWalletDevice final : public HardwareWalletDevice {
public:
    explicit BitboxHardwareWalletDevice(bixlet::BitboxDevice device) : m_device(std::move(device)) {}
    const bixlet::BitboxDevice& device() const { return m_device; }
    QString name() const override { return m_device.productName; }
    bool isBluetooth() const override { return false; }
    HardwareWalletDeviceType deviceType() const override { return bitboxDeviceType(m_device.productName); }

private:
    bixlet::BitboxDevice m_device;
};

} // namespace qv
