#pragma once
// The command sequences of the Litecoin signing flow, built before anything is sent: a previous
// transaction streamed for its trusted input, the untrusted-hash start of a transaction, and the
// serialized outputs in blocks.

#include "hardware/ledger_litecoin/litecoin_operations.h"
#include "hardware/ledger_litecoin/transaction.h"

#include <string>
#include <vector>

namespace qv::ledger_litecoin {

// Index ‖ version ‖ input count; per input its outpoint and script length, then its script blocks
// with the sequence; the output count; each output whole; the lock time (zero when absent).
// An output whose command would exceed 255 data bytes fails with ArgumentException before any
// command exists.
std::vector<LitecoinGetTrustedInputOperation> trustedInputCommands(std::uint32_t outputIndex,
                                                                   const Transaction& previous);

// Version ‖ input count; per input 01 ‖ length ‖ trusted input ‖ script length, then its script
// blocks with the sequence. Input i goes with trusted input i.
std::vector<LitecoinUntrustedHashTxInputStartOperation>
untrustedHashStartCommands(const std::vector<std::string>& additionals,
                           const std::vector<TrustedInput>& trustedInputs, bool bip143, bool newTransaction,
                           const Transaction& tx);

// E0 4A P1 00 Lc block for blocks of at most 50 bytes, P1 80 on the last and 00 on the others.
std::vector<RawOperation> hashOutputFullCommands(ByteView serializedOutputs);

} // namespace qv::ledger_litecoin
