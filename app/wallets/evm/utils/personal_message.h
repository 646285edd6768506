#pragma once
// EIP-191 personal messages (version 0x45): sign and verify. Qt-free.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <string_view>

namespace qv::evmchain {

// Keccak-256 of 0x19 "Ethereum Signed Message:\n", the byte count in decimal, and the bytes.
qvcommon::Hash256 personalMessageHash(qvcommon::ByteView message);
// Whether a 65-byte signature (v 0/1 or 27/28; hex with or without "0x", surrounding blanks ignored)
// over the message was made by the address (hex, any case). Never throws: anything malformed is false.
bool verifyPersonalMessage(qvcommon::ByteView message, std::string_view signatureHex,
                           std::string_view address);

} // namespace qv::evmchain
