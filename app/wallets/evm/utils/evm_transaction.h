#pragma once
// EVM transactions signed here: the EIP-155 legacy form and the EIP-1559 type 2 form. Qt-free.

#include "qvcommon/bytes.h"
#include "wallets/evm/utils/evm_signer.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>

namespace qv::evmchain {

using Quantity = boost::multiprecision::cpp_int;

// The tip of a type 2 transaction that names none: 1 gwei.
inline const Quantity kDefaultPriorityFeePerGas{1000000000};

struct EvmTransaction {
    std::uint64_t chainId = 1;
    Quantity nonce;
    Quantity gasLimit;
    std::optional<Quantity> gasPrice;
    std::optional<Quantity> maxFeePerGas;
    std::optional<Quantity> maxPriorityFeePerGas;
    std::optional<Bytes> to; // 20 bytes; none creates a contract
    Quantity value;
    Bytes data;

    // Either EIP-1559 field makes it a type 2 transaction.
    bool isEip1559() const { return maxFeePerGas.has_value() || maxPriorityFeePerGas.has_value(); }
};

// What the signature commits to: the EIP-155 list with the chain id, or 0x02 and the type 2 list.
// std::invalid_argument for a transaction that cannot be signed (no fee, a bad recipient).
Bytes signingPayload(const EvmTransaction& tx);
// The signed list: a complete legacy transaction, or a type 2 transaction without its type byte
// (the client that sends it adds the EIP-2718 envelope).
Bytes encodeSigned(const EvmTransaction& tx, const EvmSignature& signature);
Bytes signTransaction(const EvmTransaction& tx, EvmKeySigner& signer);

} // namespace qv::evmchain
