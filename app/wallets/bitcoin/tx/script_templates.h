#pragma once
// The standard output scripts the wallet pays to and spends from, built from keys, key hashes and
// script hashes, and the taproot output-key tweak (BIP-341; BIP-86 when there is no script tree).

#include "qvcommon/bytes.h"

namespace qv::btc {

// Output scripts from what they commit to.
qvcommon::Bytes p2pkhScriptOfKey(qvcommon::ByteView pubkey);
qvcommon::Bytes p2wpkhScriptOfKey(qvcommon::ByteView pubkey);
qvcommon::Bytes p2shScriptOf(qvcommon::ByteView redeemScript);
qvcommon::Bytes p2wshScriptOf(qvcommon::ByteView witnessScript);
// key OP_CHECKSIG
qvcommon::Bytes p2pkScript(qvcommon::ByteView pubkey);
// OP_1 key OP_1 OP_CHECKMULTISIG: the witness script of a single-key P2WSH output.
qvcommon::Bytes singleKeyMultisigScript(qvcommon::ByteView pubkey);

struct TaprootOutputKey {
    qvcommon::Bytes tweak;     // 32 bytes: tagged hash "TapTweak" of the internal key (and merkle root)
    qvcommon::Bytes outputKey; // 32-byte x-only key
    bool oddY = false;
};

// BIP-341 tweak of an x-only internal key; an empty merkle root means a key-path-only output (BIP-86).
TaprootOutputKey taprootTweak(qvcommon::ByteView internalXOnly, qvcommon::ByteView merkleRoot = {});
// The private key of the tweaked output key.
qvcommon::SecureBytes taprootTweakPrivateKey(qvcommon::ByteView privateKey,
                                             qvcommon::ByteView merkleRoot = {});
// The same from the key's compressed public key, without any point multiplication: what signing
// many taproot inputs needs.
qvcommon::SecureBytes taprootTweakPrivateKey(qvcommon::ByteView privateKey,
                                             qvcommon::ByteView compressedPublicKey,
                                             qvcommon::ByteView merkleRoot);
// P2TR script of a compressed or x-only key, tweaked as BIP-86 prescribes.
qvcommon::Bytes p2trScriptOfKey(qvcommon::ByteView pubkey);

} // namespace qv::btc
