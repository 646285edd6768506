#include "hardware/trezor_host/operations/trezor_thp_ack_operation.h"

namespace qvtrezor {

qvcommon::Bytes TrezorThpAckOperation::write(ByteWriter& writer) {
    writeHeaders(writer,
                 addAckBit(static_cast<std::uint8_t>(THPControlByte::ackMessage), m_state->recvAckBit),
                 m_state->channel, 0);
    writeCrc32(writer);
    return writer.bytes();
}

} // namespace qvtrezor
