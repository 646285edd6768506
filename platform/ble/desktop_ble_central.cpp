#include "ble/desktop_ble_central.h"

namespace qv::ble {

const char* const kNoBluetoothText = "Bluetooth LE is not available in this build";

QCoro::Task<AdapterState> DesktopBleCentral::adapterState() { co_return AdapterState::unsupported; }

QCoro::Task<void> DesktopBleCentral::startScan(std::vector<std::string>) { co_return; }

QCoro::Task<void> DesktopBleCentral::stopScan() { co_return; }

QCoro::Task<LinkState> DesktopBleCentral::linkState(std::string) { co_return LinkState::disconnected; }

QCoro::Task<void> DesktopBleCentral::connect(std::string) { throw BleError(kNoBluetoothText); co_return; }

QCoro::Task<void> DesktopBleCentral::disconnect(std::string) { co_return; }

QCoro::Task<std::vector<GattService>> DesktopBleCentral::discoverServices(std::string) {
    throw BleError(kNoBluetoothText);
    co_return std::vector<GattService>{};
}

QCoro::Task<int> DesktopBleCentral::requestMtu(std::string, int) {
    throw BleError(kNoBluetoothText);
    co_return 0;
}

QCoro::Task<void> DesktopBleCentral::writeWithResponse(std::string, std::string, std::string, qvcommon::Bytes) {
    throw BleError(kNoBluetoothText);
    co_return;
}

QCoro::Task<void> DesktopBleCentral::setNotify(std::string, std::string, std::string, bool) {
    throw BleError(kNoBluetoothText);
    co_return;
}

} // namespace qv::ble
