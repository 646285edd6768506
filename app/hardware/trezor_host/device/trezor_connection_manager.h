#pragma once
// Interface only: the Bluetooth and USB connection managers that implement it come with the transports.
// It lets a connection run operations without knowing which transport carries them.

#include "hardware/trezor_host/device/trezor_device.h"
#include "hardware/trezor_host/messages/connection_type.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace qvtrezor {

// What a manager needs of an operation, whatever its result type: the request frame, whether an answer
// is awaited, and the reading of the checked answer (the operation keeps its result).
class TrezorRawOperation {
public:
    virtual ~TrezorRawOperation() = default;
    virtual qvcommon::Bytes write() = 0;
    // False for an acknowledgement, which is complete once its frame is written.
    virtual bool awaitsAnswer() const = 0;
    // Reads the result out of the transformer's output.
    virtual void read(qvcommon::ByteView checkedAnswer) = 0;
};

// A manager serves any number of devices and expects at most one operation per device in flight (the
// connection's send queue sees to that).
class TrezorConnectionManager {
public:
    virtual ~TrezorConnectionManager() = default;

    virtual ConnectionType connectionType() const = 0;
    // Over Bluetooth the devices held connected; over USB every Trezor listed.
    virtual std::vector<TrezorDevice> devices() const = 0;
    // Completes when the link is usable; fails with the transport's Trezor exception.
    virtual QCoro::Task<void> connect(TrezorDevice device) = 0;
    // Writes the operation's frame and, unless it awaits no answer, has `transformer` check the answer
    // before the operation reads it. Both must outlive the returned task.
    virtual QCoro::Task<void> sendRawOperation(TrezorDevice device, TrezorRawOperation& operation,
                                               const TrezorTransformer& transformer) = 0;
    // Completes when the link is closed.
    virtual QCoro::Task<void> disconnect(std::string deviceId) = 0;
};

} // namespace qvtrezor
