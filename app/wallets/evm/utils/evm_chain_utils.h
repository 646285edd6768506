#pragma once
// The fee rules of the EVM chains: priority fees, the buffered gas price, the Base send-all buffer, and
// the small checks of call data the send and WalletConnect flows make.

#include "core/big_int.h"
#include "core/transaction_priority.h"

#include <QString>

#include <optional>

namespace qv::evmchain {

// False on the chains that take no tip (56, 4663, 42161).
bool hasPriorityFee(int chainId);
// The tip in wei of a priority on a chain; 0 without a priority.
BigInt getTotalPriorityFee(int chainId, const EVMChainTransactionPriority* priority);
// The gas price a send signs with: the node's price on 56, price + tip without a base fee, else the base fee
// and tip with a buffer (1 %, or 15 % / 5 % of it, whichever is larger).
BigInt bufferedGasPrice(int chainId, const BigInt& gasPrice, const std::optional<BigInt>& baseFee,
                        const BigInt& priorityFee);
// The price of the send screens' fee estimates: no buffer.
BigInt estimateGasPrice(int chainId, const BigInt& gasPrice, const std::optional<BigInt>& baseFee,
                        const BigInt& priorityFee);
// What a send of the whole native balance keeps for the fee: on Base 10 % more, at least 10000 wei more.
BigInt sendAllFee(int chainId, const BigInt& estimatedFee);
// More than the selector and one word, and something other than zeros after them.
bool isValidContractData(const QString& hex);
// The call data that carries a memo: "0x" and the hex of its UTF-8 bytes; none for an empty memo.
std::optional<QString> memoCallData(const QString& memo);

} // namespace qv::evmchain
