#pragma once
// Signing a Litecoin segwit spend on the Ledger Litecoin app: every previous transaction streamed for
// its trusted input, the new transaction hashed with the BIP-143 untrusted-hash commands, each input
// signed on its own, and the signed transaction assembled here.

#include "hardware/ledger_litecoin/transaction.h"

#include <ledger_transport/ledger_transport.h>

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qv::ledger_litecoin {

// One coin to spend.
struct LedgerTransaction {
    std::string rawTx; // hex of the previous transaction
    std::uint32_t outputIndex = 0;
    std::string ownerDerivationPath;
    Bytes ownerPublicKey; // compressed, 33 bytes
};

// The trusted input of output `outputIndex` of `previous`, as lower-case hex.
QCoro::Task<std::string> getTrustedInput(LedgerConnection& connection, std::uint32_t outputIndex,
                                         Transaction previous);
QCoro::Task<void> startUntrustedHashTransactionInput(LedgerConnection& connection,
                                                     std::vector<std::string> additionals,
                                                     std::vector<TrustedInput> trustedInputs, bool bip143,
                                                     bool newTransaction, Transaction tx);
QCoro::Task<void> provideOutputFullChangePath(LedgerConnection& connection, std::string changePath);
// The transformed reply of the last block; no outputs leave nothing to hash and fail.
QCoro::Task<Bytes> hashOutputFull(LedgerConnection& connection, Bytes serializedOutputs);

// The signed transaction as lower-case hex. "bech32" in the options gives native segwit inputs,
// otherwise P2SH-wrapped ones. Everything that can be refused without the device (no outputs, a
// malformed previous transaction, a spent output it lacks, an output too long for one command, a bad
// key or path) is refused before the first command is sent.
QCoro::Task<std::string> createTransaction(LedgerConnection& connection, std::vector<std::string> additionals,
                                           std::optional<std::string> changePath,
                                           std::vector<LedgerTransaction> inputs,
                                           std::vector<TransactionOutput> outputs);

} // namespace qv::ledger_litecoin
