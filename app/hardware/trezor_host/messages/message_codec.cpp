#include "hardware/trezor_host/messages/message_codec.h"

#include "hardware/trezor_host/messages/trezor_exception.h"

#include <limits>
#include <string>

namespace qvtrezor {

qvcommon::Bytes encodeMessage(const google::protobuf::MessageLite& message) {
    qvcommon::Bytes out(message.ByteSizeLong());
    if (!out.empty() && !message.SerializePartialToArray(out.data(), static_cast<int>(out.size())))
        throw TrezorProtocolException("Cannot encode message");
    return out;
}

void decodeMessage(qvcommon::ByteView bytes, google::protobuf::MessageLite& message, const char* name) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw TrezorProtocolException(std::string("Malformed ") + name + " message");
}

} // namespace qvtrezor
