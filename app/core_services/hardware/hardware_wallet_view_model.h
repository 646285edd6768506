#pragma once
// The one interface of the three device view models (Ledger, Trezor, BitBox02): finding and
// connecting a device, the coin services over it, and binding it to a wallet that is about to sign.
// The abstract device record and the device models are here too; their vendor variants live with
// the view models (hardware/view_models/).

#include "core/enum_text.h"
#include "core/wallet_enums.h"
#include "core/wallet_type.h"

#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>

#include <QCoroTask>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class HardwareWalletService;
class WalletBase;

// The device models, which pick a device picture. Positions are the enumeration index.
enum class HardwareWalletDeviceType {
    ledgerBlue,
    ledgerNanoS,
    ledgerNanoX,
    ledgerNanoSPlus,
    ledgerNanoGen5,
    ledgerStax,
    ledgerFlex,
    BitBox02,
    BitBox02Nova,
    trezorModelOne,
    trezorModelT,
    trezorSafe3,
    trezorSafe5,
    trezorSafe7
};
template <> struct EnumInfo<HardwareWalletDeviceType> {
    static constexpr std::string_view typeName = "HardwareWalletDeviceType";
    static constexpr std::array<std::string_view, 14> names = {
        "ledgerBlue", "ledgerNanoS",  "ledgerNanoX",    "ledgerNanoSPlus", "ledgerNanoGen5",
        "ledgerStax", "ledgerFlex",   "BitBox02",       "BitBox02Nova",    "trezorModelOne",
        "trezorModelT", "trezorSafe3", "trezorSafe5",   "trezorSafe7"};
};

// One device a view model found; a vendor variant holds the vendor's record unchanged.
class HardwareWalletDevice {
public:
    virtual ~HardwareWalletDevice() = default;
    virtual QString name() const = 0;
    virtual bool isBluetooth() const = 0;
    virtual HardwareWalletDeviceType deviceType() const = 0;
};

class HardwareWalletViewModel {
public:
    using OnDevice = std::function<void(std::shared_ptr<HardwareWalletDevice>)>;

    virtual ~HardwareWalletViewModel() = default;

    // Bluetooth is powered on and usable.
    reactive::Observable<bool> isBleEnabled{false};
    // A connection attempt is running.
    reactive::Observable<bool> isConnecting{false};

    // The three device view models supply these; a double of the payment pair below need not, so
    // their bodies fail as an operation no one implemented.
    virtual HardwareWalletType hardwareWalletType() const { throw unimplemented("hardwareWalletType"); }
    virtual QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType walletType);
    virtual std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType walletType);

    // A usable connection exists for wallets of this type; initWallet hands it to the wallet.
    virtual bool isConnected(WalletType type) const = 0;
    virtual QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) = 0;

    // Base bodies for device kinds that do not have the operation.
    virtual bool supportsBle() const { return false; }
    virtual QCoro::Task<> updateBleState();
    // One call of onDevice per device found. The base has no scan and fails "unimplemented".
    // Dropping the disposer ends the scan's deliveries.
    virtual reactive::Disposer scanForBleDevices(OnDevice onDevice);
    virtual QCoro::Task<> stopScanning();
    virtual QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> getConnectedBleDevices();
    // A user-facing message for a device error text; nothing when not recognised.
    virtual std::optional<QString> interpretErrorCode(const QString& errorText) const;

protected:
    static std::logic_error unimplemented(const char* operation);
};

// The step of the key-image sync sheet: its start content, or its syncing content.
enum class KeyImageSyncState { initial, syncing };
template <> struct EnumInfo<KeyImageSyncState> {
    static constexpr std::string_view typeName = "_KeyImageSyncState";
    static constexpr std::array<std::string_view, 2> names = {"initial", "syncing"};
};

inline std::logic_error HardwareWalletViewModel::unimplemented(const char* operation) {
    return std::logic_error(std::string("UnimplementedError: ") + operation);
}

inline QCoro::Task<bool> HardwareWalletViewModel::connectDevice(std::shared_ptr<HardwareWalletDevice>, WalletType) {
    throw unimplemented("connectDevice");
    co_return false;
}

inline std::shared_ptr<HardwareWalletService> HardwareWalletViewModel::getHardwareWalletService(WalletType) {
    throw unimplemented("getHardwareWalletService");
}

inline QCoro::Task<> HardwareWalletViewModel::updateBleState() {
    co_return;
}

inline reactive::Disposer HardwareWalletViewModel::scanForBleDevices(OnDevice) {
    throw unimplemented("scanForBleDevices");
}

inline QCoro::Task<> HardwareWalletViewModel::stopScanning() {
    co_return;
}

inline QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>>
HardwareWalletViewModel::getConnectedBleDevices() {
    co_return std::vector<std::shared_ptr<HardwareWalletDevice>>{};
}

inline std::optional<QString> HardwareWalletViewModel::interpretErrorCode(const QString&) const {
    return std::nullopt;
}

} // namespace qv
