#pragma once
// Bitcoin signed messages: the prefixed double-SHA-256 message hash, 65-byte compact recoverable
// signatures (header 31 + recovery id for a compressed key), and their check against a P2PKH, P2WPKH
// or single-key P2WSH address.

#include "wallets/bitcoin/tx/address_script.h"

#include "qvcommon/hash.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::btc {

class UnsupportedOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The length-prefixed texts every signed message starts with.
inline constexpr std::string_view kBitcoinMessagePrefix = "\x18"
                                                          "Bitcoin Signed Message:\n";
inline constexpr std::string_view kLitecoinMessagePrefix = "\x19"
                                                           "Litecoin Signed Message:\n";

// hash256(prefix || varint(len) || message).
qvcommon::Hash256 signedMessageHash(std::string_view message,
                                    std::string_view prefix = kBitcoinMessagePrefix);

// The 65 signature bytes with the key of an address of the given kind; a Taproot address is an
// UnsupportedOperation "Cannot sign message with Taproot address".
qvcommon::Bytes signMessage(std::string_view message, qvcommon::ByteView privateKey, OutputKind kind,
                            std::string_view prefix = kBitcoinMessagePrefix);
// The same in standard Base64, the text users exchange.
std::string signMessageBase64(std::string_view message, qvcommon::ByteView privateKey, OutputKind kind);

// A text ending in "=" is Base64, any other hex; malformed text is a std::invalid_argument, and so is
// a length other than 64 or 65 bytes ("signature must be 64 bytes without recover-id or 65 bytes with
// recover-id").
qvcommon::Bytes decodeMessageSignature(std::string_view text);

// True when the key recovered with id 0 or 1 gives exactly this address; a 65-byte signature's
// header byte is not read. P2SH, P2TR and other kinds never verify.
bool verifyMessage(std::string_view message, std::string_view signatureText, std::string_view address,
                   const Network& network, std::string_view prefix = kBitcoinMessagePrefix);

} // namespace qv::btc
