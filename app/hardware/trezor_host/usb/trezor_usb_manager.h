#pragma once
// The USB connection manager: lists the attached Trezors and learns each one's model by asking it for
// its features, opens and closes the device, and runs one operation at a time by writing the framed
// message out and reading 64-byte packets back until the answer is complete. Every transfer goes through
// the "trezor_usb_transport" channel; its platform errors become Trezor exceptions, and a missing
// handler's `channels::MissingPluginException` passes unchanged.

#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "hardware/trezor_usb_transport/trezor_usb_platform.h"

#include <stdexcept>

namespace qvtrezor {

// The handler answered a read with nothing: the partial answer is dropped.
class UsbNoAnswerError : public std::runtime_error {
public:
    UsbNoAnswerError() : std::runtime_error("The USB device sent no answer") {}
};

class TrezorUsbManager final : public TrezorConnectionManager {
public:
    ConnectionType connectionType() const override { return ConnectionType::usb; }
    // Every Trezor listed so far, in the order first stored, attached or not.
    std::vector<TrezorDevice> devices() const override { return m_table; }

    // Lists the attached USB devices, probes each one not yet known (opened, asked `Initialize`, closed,
    // each close awaited before the next probe so that it cannot close the next device), and answers
    // `devices()`. A device answering the failure "invalid protocol" speaks only THP and is a `safe7`;
    // another failure answer leaves it out of this listing; any other error ends the listing.
    QCoro::Task<std::vector<TrezorDevice>> listDevices();

    // Asks permission for and opens the USB device whose identifier is `device.deviceId`; the handler's
    // truth values are not examined.
    QCoro::Task<void> connect(TrezorDevice device) override;
    // One operation on the open device (the device argument is not used): the whole frame in one write,
    // then, unless it is an acknowledgement, the answer read packet by packet, one leading THP
    // acknowledgement skipped, checked by `transformer` and read by the operation.
    QCoro::Task<void> sendRawOperation(TrezorDevice device, TrezorRawOperation& operation,
                                       const TrezorTransformer& transformer) override;
    // Closes the open device; the id is not used.
    QCoro::Task<void> disconnect(std::string deviceId) override;

private:
    QCoro::Task<std::vector<TrezorDevice>> listAndProbe();
    QCoro::Task<TrezorDeviceType> probeModel(TrezorDevice device);
    QCoro::Task<void> open(TrezorDevice device);
    QCoro::Task<void> send(TrezorRawOperation& operation, const TrezorTransformer& transformer);
    QCoro::Task<void> close();
    QCoro::Task<TrezorPackage> readAnswer();
    QCoro::Task<qvcommon::Bytes> readPacket();
    bool known(const std::string& identifier) const;

    qv::trezor_usb::TrezorUsbTransport m_transport;
    // Keyed by the USB identifier (the device id), never pruned.
    std::vector<TrezorDevice> m_table;
};

} // namespace qvtrezor
