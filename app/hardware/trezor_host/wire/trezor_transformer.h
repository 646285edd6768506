#pragma once
// The checks a transport applies to a finished message before an operation reads it.

#include "qvcommon/bytes.h"

#include <stdexcept>
#include <vector>

namespace qvtrezor {

class TrezorTransformer {
public:
    virtual ~TrezorTransformer() = default;
    // The bytes the operation will read, from the chunks of one message in order; a message that
    // fails the check throws.
    virtual qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& chunks) const = 0;
};

// The CRC closing a THP frame differs from the one computed over its header and payload; the
// Bluetooth transport drops such an answer and waits on, so it has a type of its own.
class CrcMismatchError : public std::runtime_error {
public:
    CrcMismatchError() : std::runtime_error("Crc Missmatch") {}
};

// THP frames: checks the CRC (`CrcMismatchError`) and turns an error frame into
// `TrezorChannelException`; a frame shorter than its length is a `ByteReaderError`.
class CrcValidator : public TrezorTransformer {
public:
    qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& chunks) const override;
};

// Version-1 messages: a `Failure` answer throws `TrezorFailureException`; a message shorter than its
// declared length is a `ByteReaderError`. Padding is left for the operation to drop.
class V1Transformer : public TrezorTransformer {
public:
    qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& chunks) const override;
};

} // namespace qvtrezor
