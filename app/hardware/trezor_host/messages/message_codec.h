#pragma once
// Binary encoding of the generated messages with the partial functions: nothing here enforces
// "required" fields, so the flows can test presence themselves.

#include "qvcommon/bytes.h"

#include <google/protobuf/message_lite.h>

namespace qvtrezor {

qvcommon::Bytes encodeMessage(const google::protobuf::MessageLite& message);
// Malformed bytes fail with `TrezorProtocolException` naming `name`.
void decodeMessage(qvcommon::ByteView bytes, google::protobuf::MessageLite& message, const char* name);

} // namespace qvtrezor
