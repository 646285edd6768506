#pragma once
// Solana keys and addresses: one Ed25519 key pair per wallet, its address the base58 text of the
// 32-byte public key. Qt-free.

#include "qvcommon/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::solanachain {

using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::SecureBytes;

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSecretSeedSize = 32;
inline constexpr std::size_t kKeypairSize = 64;
inline constexpr std::size_t kSignatureSize = 64;

// The base58 text of a 32-byte public key; any other length is a CryptoError.
std::string encodeAddress(ByteView publicKey32);
// The 32 bytes of an address, or nothing for text that is not base58 of exactly 32 bytes.
std::optional<Bytes> parseAddress(std::string_view text);

// The 32-byte Ed25519 seed at m/44'/501'/0'/0' of a BIP-39 phrase and passphrase. The phrase's words
// and checksum are the caller's to check, so phrases of every language derive.
SecureBytes secretFromMnemonic(std::string_view mnemonic, std::string_view passphrase);
// A private key as the user entered it: first a base58 keypair (secret seed then its own public
// key; a public half that does not belong to the seed is refused), else the hex of the 32-byte
// seed. Neither is a CryptoError that never quotes the text.
SecureBytes secretFromPrivateKeyText(std::string_view text);

Bytes publicKeyOf(ByteView secret32);
// The lower-case hex of the 32-byte seed: the one exported form, whatever form was entered.
std::string privateKeyHex(ByteView secret32);
// The base58 keypair form of a seed (seed then public key).
std::string keypairText(ByteView secret32);

// Ed25519 over the message's raw bytes, as base58 text.
std::string signMessage(ByteView secret32, std::string_view message);
// False for an empty address or a wrong signature; a signature or address that does not decode
// is a CryptoError, so the caller can tell the user which.
bool verifyMessage(std::string_view message, std::string_view signatureText, std::string_view address);

} // namespace qv::solanachain
