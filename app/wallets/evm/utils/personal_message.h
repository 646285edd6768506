#pragma once
// EIP-191 personal messages (version 0x45): verifying a signature; the hash is common's
// personalMessageHash. Qt-free.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <string_view>

namespace qv::evmchain {

// Whether a 65-byte signature (v 0/1 or 27/28; hex with or without "0x", surrounding blanks ignored)
// over the message was made by the address (hex, any case). Never throws: anything malformed is false.
bool verifyPersonalMessage(qvcommon::ByteView message, std::string_view signatureHex,
                           std::string_view address);

} // namespace qv::evmchain
