#pragma once
// The crypto-asset list's signed ERC-20 descriptions: the list's parsing, and the token-information
// command data that the device checks against the list's signing key.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qv::ledger_ethereum {

struct ERC20TokenRecord {
    std::string ticker;
    std::uint32_t decimals = 0;
    std::string signature; // lower-case hex of the list's signature bytes
    bool operator==(const ERC20TokenRecord&) const = default;
};

// Keyed by the chain id in decimal, ":", "0x" and the contract address in lower-case hex.
using ERC20TokenTable = std::map<std::string, ERC20TokenRecord>;

// The list's text: Base64 of records, each a 4-byte big-endian length and that many bytes: the
// ticker's length and ASCII text, the 20-byte contract, the decimals and the chain id (4 bytes
// big-endian each), the signature. A later record of the same key replaces an earlier one. Bad Base64,
// a length past the end or a record too short for its fields fails with QovaException.
ERC20TokenTable parseERC20Signatures(std::string_view base64);

// Ticker length ‖ ticker ‖ contract (20 bytes, from hex without "0x") ‖ decimals ‖ chain id (4 bytes
// big-endian each) ‖ signature: one list record rebuilt byte for byte. A ticker over 255 bytes, a
// contract that is not 20 bytes of hex or a signature that is not hex fails with QovaException.
qvcommon::Bytes erc20TokenInformation(std::uint32_t chainId, std::uint32_t decimals, std::string_view contract,
                                      std::string_view ticker, std::string_view signatureHex);

// The contract address with every "0x" removed.
std::string asShortenedContractAddress(std::string_view contract);

} // namespace qv::ledger_ethereum
