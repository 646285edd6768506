#pragma once
// Whether a P2WPKH input's signature verifies under our BIP-143 digest of the transaction: the witness
// is [signature with its hash-type byte, compressed key], the spent script pays that key's hash.

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

namespace qv::test {

inline ::testing::AssertionResult p2wpkhSignatureVerifies(const btc::Transaction& tx, std::size_t input,
                                                          std::uint64_t amount,
                                                          qvcommon::ByteView spentScript) {
    const auto& witness = tx.inputs.at(input).witness;
    if (witness.size() != 2 || witness[0].empty() || witness[1].size() != 33)
        return ::testing::AssertionFailure() << "input " << input << " has no P2WPKH witness";
    const qvcommon::Bytes& key = witness[1];
    if (qvcommon::Bytes(spentScript.begin(), spentScript.end()) != btc::p2wpkhScriptOfKey(key))
        return ::testing::AssertionFailure() << "input " << input << " does not spend its witness key";
    const qvcommon::Bytes& signature = witness[0];
    const std::uint32_t hashType = signature.back();
    const qvcommon::Bytes der(signature.begin(), signature.end() - 1);
    const auto digest =
        btc::SignatureHasher(tx).witnessV0(input, btc::p2pkhScriptOfKey(key), amount, hashType);
    if (!qvcommon::secp256k1::verifyDer(key, digest, der))
        return ::testing::AssertionFailure() << "input " << input << ": the signature does not verify";
    return ::testing::AssertionSuccess();
}

} // namespace qv::test
