#pragma once
// The host's acknowledgement of the last frame it received: 0x20 with the receive acknowledgement bit,
// no payload. Nothing answers it.

#include "hardware/trezor_host/operations/trezor_operation.h"

namespace qvtrezor {

class TrezorThpAckOperation : public TrezorTHPOperation<void> {
public:
    using TrezorTHPOperation::TrezorTHPOperation;

    qvcommon::Bytes write(ByteWriter& writer) override;
    // Reads nothing: the transports complete an acknowledgement once it is written.
    void read(ByteReader&) override {}
};

} // namespace qvtrezor
