#pragma once
// One request to a Trezor and the reading of its answer. `write` lays out the whole request frame;
// `read` takes the result out of the answer once the transport has collected and checked it. Both are
// plain calls: the connection awaits the transport in between.

#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/thp_control_byte.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "qvcommon/bytes.h"

#include <cstdint>
#include <memory>

namespace qvtrezor {

// The first byte of an error frame's payload as the channel error it names.
TrezorChannelError readChannelError(ByteReader& reader);

template <class Result> class TrezorOperation {
public:
    using ResultType = Result;
    virtual ~TrezorOperation() = default;

    // Appends the request frame to `writer` (a fresh one) and returns the writer's bytes.
    virtual qvcommon::Bytes write(ByteWriter& writer) = 0;
    // Reads the result from the checked answer.
    virtual Result read(ByteReader& reader) = 0;
    static TrezorChannelError readError(ByteReader& reader) { return readChannelError(reader); }
};

// What every THP operation shares: the channel's state and the frame helpers.
class ThpFrames {
public:
    static std::uint8_t addAckBit(std::uint8_t base, std::uint8_t bit) {
        return static_cast<std::uint8_t>(base | (bit << 3));
    }
    static std::uint8_t addSequenceBit(std::uint8_t base, std::uint8_t bit) {
        return static_cast<std::uint8_t>(base | (bit << 4));
    }
    // Control byte, channel and length; a length below the 4 CRC bytes is a `ByteReaderError`, so that
    // no read below counts a negative payload.
    static ThpHeaders readHeaders(ByteReader& reader);
    // Exactly the L − 4 payload bytes, so that no read of a field runs on into the CRC; fewer left is a
    // `ByteReaderError`.
    static qvcommon::Bytes readPayload(const ThpHeaders& headers, ByteReader& reader);
    // The header for `payloadSize` bytes, which must fit the 16-bit length field with the CRC.
    static void writeHeaders(ByteWriter& writer, std::uint8_t controlByte, std::uint16_t channel,
                             std::size_t payloadSize);
    // The big-endian CRC-32 of everything written so far.
    static void writeCrc32(ByteWriter& writer);
    // A handshake answer that is an error frame fails with its `TrezorChannelException`; an empty error
    // payload names no error.
    static void throwIfError(const ThpHeaders& headers, qvcommon::ByteView payload);
};

template <class Result> class TrezorTHPOperation : public TrezorOperation<Result>, protected ThpFrames {
public:
    explicit TrezorTHPOperation(std::shared_ptr<ThpState> state) : m_state(std::move(state)) {}
    const std::shared_ptr<ThpState>& state() const { return m_state; }

protected:
    std::shared_ptr<ThpState> m_state;
};

} // namespace qvtrezor
