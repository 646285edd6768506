#pragma once
// Tron keys and signatures: the secp256k1 key at m/44'/195'/0'/0/0 of a BIP-39 phrase or a hex private
// key, recoverable signatures r || s || (recovery id + 27), and TRON message signing. Qt-free.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <string>
#include <string_view>

namespace qv::tronchain {

using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::SecureBytes;

inline constexpr std::size_t kSignatureSize = 65;
inline constexpr const char* kDerivationPath = "m/44'/195'/0'/0/0";

// The phrase's words and checksum are the caller's to check; the empty passphrase is no passphrase.
SecureBytes privateKeyFromMnemonic(std::string_view mnemonic, std::string_view passphrase);
// 64 hex digits (an optional "0x") of a key in 1..n-1; a CryptoError that never quotes the text.
SecureBytes privateKeyFromHex(std::string_view hex);
// 65-byte uncompressed public key.
Bytes publicKeyOf(ByteView privateKey);
std::string addressOf(ByteView privateKey);

// RFC 6979, low S, v = recovery id + 27.
Bytes signDigest(ByteView privateKey, ByteView digest32);
// The 65-byte public key of a signature; v may be 27/28 or 0/1. A CryptoError when none recovers.
Bytes recoverSigner(ByteView signature65, ByteView digest32);

// Keccak-256 of 0x19 "TRON Signed Message:\n", the decimal byte length and the message; a message with
// a character outside ASCII is a CryptoError.
qvcommon::Hash256 messageDigest(std::string_view message);
// 130 lower-case hex digits.
std::string signMessage(ByteView privateKey, std::string_view message);
// True when the signature's signer has the given address (Base58Check); false for an empty address
// or a signature that recovers no key. A non-ASCII message is a CryptoError.
bool verifyMessage(std::string_view message, std::string_view signatureHex, std::string_view address);

} // namespace qv::tronchain
