#pragma once
// Signing the wallet's inputs of a PSBT; the engine supplies the signer and the previous-output
// fetcher, both asynchronous.

#include "wallets/bitcoin/psbt/psbt_signer.h"

#include <QCoroTask>

#include <functional>

namespace qv::btc::PsbtSigner {

// (signature hash, wallet output, its private key, signature-hash type) -> signature hex: DER plus the
// type byte for ECDSA, 64 bytes for a taproot key-path Schnorr signature.
using Signer = std::function<QCoro::Task<std::string>(qvcommon::Bytes, const UtxoWithPrivateKey&,
                                                      const qvcommon::SecureBytes&, std::uint8_t)>;
// (transaction id in display hex, output index) -> the amount and script of that output.
using PreviousOutputFetcher = std::function<QCoro::Task<TxOutput>(std::string, std::uint32_t)>;

// Signs, in input order and one at a time, every input that spends one of the given outputs; the
// others stay unsigned. The container must stay untouched by anyone else until it completes.
QCoro::Task<void> signWithUTXO(qvcommon::PsbtV2& psbt, std::vector<UtxoWithPrivateKey> utxos, Signer signer,
                               PreviousOutputFetcher fetcher);

} // namespace qv::btc::PsbtSigner
