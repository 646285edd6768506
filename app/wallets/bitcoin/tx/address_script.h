#pragma once
// Output scripts of the Bitcoin-family address kinds, the address texts of keys and scripts on a
// network, and the Electrum script hash. Qt-free.

#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/bytes.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv::btc {

enum class OutputKind { p2pkh, p2sh, p2wpkh, p2wsh, p2tr };

// A classified output script: its kind and its hash or witness program.
struct ScriptDestination {
    OutputKind kind;
    qvcommon::Bytes program;
};

qvcommon::Bytes p2pkhScript(qvcommon::ByteView hash160);
qvcommon::Bytes p2shScript(qvcommon::ByteView hash160);
qvcommon::Bytes witnessScript(int version, qvcommon::ByteView program);
qvcommon::Bytes scriptOf(const ScriptDestination& destination);

// BIP-86: the x-only output key of a key tweaked with no script tree.
qvcommon::Bytes taprootOutputKey(qvcommon::ByteView compressedKey);

// The destinations of a compressed public key.
ScriptDestination p2pkhOfKey(qvcommon::ByteView compressedKey);
ScriptDestination p2shP2wpkhOfKey(qvcommon::ByteView compressedKey);
ScriptDestination p2wpkhOfKey(qvcommon::ByteView compressedKey);
ScriptDestination p2wshOfKey(qvcommon::ByteView compressedKey);
ScriptDestination p2trOfKey(qvcommon::ByteView compressedKey);

// The address text of a destination: base58check, CashAddr on Bitcoin Cash, bech32/bech32m for
// witness programs. A witness destination on a network without segwit is a CryptoError.
std::string encodeAddress(const ScriptDestination& destination, const Network& network);

// Reads any address text of the network (base58, CashAddr with or without its prefix, bech32/m).
// A text that is none of these is a CryptoError.
ScriptDestination decodeAddress(std::string_view address, const Network& network);
qvcommon::Bytes outputScriptOfAddress(std::string_view address, const Network& network);

// P2PKH, P2SH, witness v0 of 20 or 32 bytes, witness v1 of 32 bytes; std::invalid_argument
// "Invalid script" for anything else.
ScriptDestination destinationOfScript(qvcommon::ByteView script);

// Litecoin's MWEB addresses. An output paying one carries the address's 66-byte payload as its script
// (the daemon that completes the transaction moves it into MWEB); no standard script has that size.
inline constexpr std::size_t kMwebScriptSize = 66;
bool isMwebScript(qvcommon::ByteView script);
// The script of an MWEB address text of the network ("ltcmweb" on the main network, "tmweb" on the
// others, in either case); none for a text of another kind or a network other than Litecoin's. A text
// with the MWEB prefix that does not decode is a CryptoError.
std::optional<qvcommon::Bytes> mwebScriptOfAddress(std::string_view address, const Network& network);
// The main-network address text of an MWEB script (the daemon's PSBT recipients are always written so).
std::string mwebAddressOfScript(qvcommon::ByteView script);

// SHA-256 of the output script, bytes reversed, lower-case hex.
std::string electrumScriptHash(qvcommon::ByteView outputScript);

} // namespace qv::btc
