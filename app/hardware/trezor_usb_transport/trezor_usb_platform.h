#pragma once
// The platform side of the Trezor USB transport: one call on the method channel "trezor_usb_transport"
// per transfer, to a native handler that finds the devices, asks for permission, opens the interface and
// cuts messages into 64-byte reports. A reply of nothing becomes the call's default; handler errors
// reach the caller as `channels::PlatformException`, and where no handler answers (as on this desktop
// build) the call fails with `channels::MissingPluginException`.

#include "hardware/trezor_usb_transport/usb_device.h"

#include "channels/messenger.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv::trezor_usb {

inline const QString kTrezorUsbChannel = QStringLiteral("trezor_usb_transport");
// Every read asks for one report and every transfer waits this long in the handler.
inline constexpr int kTransferInLength = 64;
inline constexpr int kTransferTimeoutMs = 2000;
// What a "transferOut" without a reply counts as.
inline constexpr std::int64_t kNoTransferCount = -2;

class TrezorUsbPlatform {
public:
    virtual ~TrezorUsbPlatform() = default;

    virtual QCoro::Task<std::vector<UsbDevice>> getDevices() = 0;
    virtual QCoro::Task<bool> requestPermission(UsbDevice device) = 0;
    virtual QCoro::Task<bool> open(UsbDevice device) = 0;
    // Closes whichever device is open: the contract names none.
    virtual QCoro::Task<bool> close() = 0;
    // One report, or nothing.
    virtual QCoro::Task<std::optional<qvcommon::Bytes>> transferIn() = 0;
    // The count the handler reports, unexamined.
    virtual QCoro::Task<std::int64_t> transferOut(qvcommon::Bytes data) = 0;

    // Created on first use as a MethodChannelTrezorUsb over the application's messenger; tests install
    // their own.
    static std::shared_ptr<TrezorUsbPlatform> instance();
    static void setInstance(std::shared_ptr<TrezorUsbPlatform> platform);
};

class MethodChannelTrezorUsb final : public TrezorUsbPlatform {
public:
    // Without a messenger, the application's messenger of the moment of each call.
    explicit MethodChannelTrezorUsb(channels::BinaryMessenger* messenger = nullptr)
        : m_messenger(messenger) {}

    QCoro::Task<std::vector<UsbDevice>> getDevices() override;
    QCoro::Task<bool> requestPermission(UsbDevice device) override;
    QCoro::Task<bool> open(UsbDevice device) override;
    QCoro::Task<bool> close() override;
    QCoro::Task<std::optional<qvcommon::Bytes>> transferIn() override;
    QCoro::Task<std::int64_t> transferOut(qvcommon::Bytes data) override;

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    channels::BinaryMessenger* m_messenger;
};

// What the Trezor client holds: every call forwarded to the platform instance of the moment.
class TrezorUsbTransport {
public:
    QCoro::Task<std::vector<UsbDevice>> listDevices() { return TrezorUsbPlatform::instance()->getDevices(); }
    QCoro::Task<bool> requestPermission(UsbDevice device) {
        return TrezorUsbPlatform::instance()->requestPermission(std::move(device));
    }
    QCoro::Task<bool> open(UsbDevice device) {
        return TrezorUsbPlatform::instance()->open(std::move(device));
    }
    QCoro::Task<bool> close() { return TrezorUsbPlatform::instance()->close(); }
    QCoro::Task<std::optional<qvcommon::Bytes>> transferIn() {
        return TrezorUsbPlatform::instance()->transferIn();
    }
    QCoro::Task<std::int64_t> transferOut(qvcommon::Bytes data) {
        return TrezorUsbPlatform::instance()->transferOut(std::move(data));
    }
};

} // namespace qv::trezor_usb
