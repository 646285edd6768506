#pragma once
// Version-0 PSBTs as the payjoin peers, outside signers and the BitBox exchange them: reading them
// into the shared container, signing the inputs that spend the wallet's outputs, finalising.

#include "wallets/bitcoin/psbt/utxo_records.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/psbt_conversion.h"

namespace qv::btc {

namespace PsbtSigner {

// Reads version-0 bytes into an empty container and fills the version-2 fields from the unsigned
// transaction. The bytes are untrusted: every length is checked, and an unsigned transaction with a
// witness or a script sig is refused.
void deserializeV0(qvcommon::PsbtV2& psbt, qvcommon::ByteView bytes);

using qvcommon::extractUnsignedTX;

// With previousOutputScript set: the spent output's script; clear: the script code a signature
// commits to. "invalid bitcoin address type" for kinds that cannot be signed.
qvcommon::Bytes findLockingScript(const UtxoWithOwner& utxo, bool previousOutputScript);

} // namespace PsbtSigner

namespace InputFinalizer {

// Finalises every signed input that is not final yet; unsigned inputs (a payjoin counterparty's)
// are left as they are.
void finalizeV0(qvcommon::PsbtV2& psbt);
using qvcommon::clearFinalizedInput;
using qvcommon::writePush;
bool isFinalized(const qvcommon::PsbtV2& psbt, std::size_t i);

} // namespace InputFinalizer

} // namespace qv::btc
