#pragma once
// The unspent-output records the PSBT code receives from the engine: the outpoint with its owner,
// extended for building (previous transaction, derivation) or for signing (private key).

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::btc {

// The script kinds of a spent output, as the engine's unspent records name them.
enum class UtxoScriptType {
    p2pk,
    p2pkh,
    p2wpkh,
    p2wsh,
    p2tr,
    mweb,
    p2shP2pkh,
    p2shP2wpkh,
    p2shP2wsh,
    p2shP2pk,
    unknown
};

// Native segwit kinds; the P2SH-wrapped ones are told apart where it matters.
bool isNativeSegwit(UtxoScriptType type);
bool isP2shSegwit(UtxoScriptType type);

struct UtxoWithOwner {
    std::string txHash; // display order hex
    std::uint32_t vout = 0;
    std::int64_t value = 0;
    UtxoScriptType scriptType = UtxoScriptType::p2wpkh;
    bool isSilentPayment = false;
    std::string ownerPublicKey; // compressed key, hex
    std::string ownerAddress;
    qvcommon::Bytes ownerScript; // the output script of ownerAddress
};

struct PSBTReadyUtxoWithAddress {
    UtxoWithOwner utxo;
    std::string rawTx; // the whole previous transaction, hex
    std::string derivationPath;
    qvcommon::Bytes masterFingerprint; // four zero bytes when unknown
    std::string publicKey;             // hex, 33 bytes once decoded
};

struct UtxoWithPrivateKey {
    UtxoWithOwner utxo;
    qvcommon::SecureBytes privateKey;
};

} // namespace qv::btc
