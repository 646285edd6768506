#pragma once
// Stands in for a Bluetooth LE library: no Bluetooth backend exists here, so the adapter reads as unsupported and nothing is found.

#include "ble/ble_central.h"

namespace qv::ble {

class DesktopBleCentral final : public BleCentral {
public:
    QCoro::Task<AdapterState> adapterState() override;
    QCoro::Task<void> startScan(std::vector<std::string> serviceUuids) override;
    QCoro::Task<void> stopScan() override;
    QCoro::Task<LinkState> linkState(std::string deviceId) override;
    void setOperationTimeout(std::chrono::milliseconds) override {}
    QCoro::Task<void> connect(std::string deviceId) override;
    QCoro::Task<void> disconnect(std::string deviceId) override;
    QCoro::Task<std::vector<GattService>> discoverServices(std::string deviceId) override;
    QCoro::Task<int> requestMtu(std::string deviceId, int mtu) override;
    QCoro::Task<void> writeWithResponse(std::string deviceId, std::string serviceUuid,
                                        std::string characteristicUuid, qvcommon::Bytes value) override;
    QCoro::Task<void> setNotify(std::string deviceId, std::string serviceUuid, std::string characteristicUuid,
                                bool enabled) override;
};

// "Bluetooth LE is not available in this build"
extern const char* const kNoBluetoothText;

} // namespace qv::ble
