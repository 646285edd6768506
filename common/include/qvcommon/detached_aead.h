#pragma once
// XChaCha20-Poly1305 with the tag kept apart from the ciphertext, and BLAKE2b over several parts, for
// formats that lay them out separately: large payloads are sealed and opened in place, without the
// copies that joining them would take.

#include "qvcommon/bytes.h"

#include <initializer_list>
#include <span>

namespace qvcommon {

// Writes the ciphertext (as long as the plaintext) and the 16-byte tag where the caller wants them.
void xchacha20Poly1305EncryptDetached(ByteView key, ByteView nonce, ByteView plaintext,
                                      std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag,
                                      ByteView aad = {});
// A failed authentication is a CryptoError and writes no plaintext.
SecureBytes xchacha20Poly1305DecryptDetached(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag,
                                             ByteView aad = {});

// Unkeyed BLAKE2b (outLen 16..64) of the parts run together.
Bytes blake2bOfParts(std::initializer_list<ByteView> parts, std::size_t outLen);

} // namespace qvcommon
