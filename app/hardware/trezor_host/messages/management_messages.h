#pragma once
// Session start and device features: `Initialize` and `GetFeatures` are sent empty, `Features` is read.

#include "qvcommon/bytes.h"

#include <optional>
#include <string>

namespace qvtrezor {

struct Initialize {
    qvcommon::Bytes toBuffer() const;
};

struct GetFeatures {
    qvcommon::Bytes toBuffer() const;
};

// The three fields the client acts on; every other field of the device's answer is parsed and ignored.
struct Features {
    std::optional<qvcommon::Bytes> sessionId;
    std::optional<bool> passphraseAlwaysOnDevice;
    std::optional<std::string> internalModel;

    // Malformed bytes fail with `TrezorProtocolException`.
    static Features fromBuffer(qvcommon::ByteView bytes);
};

} // namespace qvtrezor
