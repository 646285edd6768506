#pragma once
// What turns a PsbtV2 into something else: the unsigned transaction, the version-0 bytes, the final
// scripts of a signed input and the network transaction.

#include "psbt/psbt_v2.h"

namespace qvcommon {

// version, inputs with empty script sigs (sequence 0xFFFFFFFF when absent), outputs, locktime (the
// fallback locktime or 0); never a witness.
Bytes extractUnsignedTX(const PsbtV2& psbt);

// A script data push: up to 75 bytes one length byte, then OP_PUSHDATA1 / OP_PUSHDATA2 forms.
// Longer data (over 65535 bytes) is refused.
void writePush(BufferWriter& w, ByteView data);

// Drops what a final input no longer needs: BIP-32 and taproot derivations, partial and taproot key
// signatures, and the whole previous transaction when the witness UTXO is there.
void clearFinalizedInput(PsbtV2& psbt, std::size_t i);

// The version-0 (BIP-174) bytes of the container. Sets the source's PSBT_GLOBAL_VERSION to 0.
Bytes asPsbtV0(PsbtV2& psbt);

// Turns the one signature that a signer left in each input into its final script sig and/or
// witness. Every input must carry a signature ("No signature for input N present").
void finalize(PsbtV2& psbt);

// How an unsigned input is treated by finalizeInput.
enum class UnsignedInput { fail, leave };
// Finalises input i from its single signature: P2PKH, P2WPKH, P2SH-P2WPKH, the 1-of-1 P2WSH and
// P2SH-P2WSH form the wallet builds, and taproot key-path spends. emptyRedeemMessage is the text
// before the index when the redeem script is empty.
void finalizeInput(PsbtV2& psbt, std::size_t i, UnsignedInput whenUnsigned,
                   std::string_view emptyRedeemMessage);

// The network transaction of a finalised container. It takes the segwit form as soon as one input
// has a final witness; inputs without a witness UTXO then get an empty witness.
Bytes extract(const PsbtV2& psbt);

} // namespace qvcommon
