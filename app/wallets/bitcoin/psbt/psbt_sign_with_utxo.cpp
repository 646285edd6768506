#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"

#include "wallets/bitcoin/tx/sighash.h"

#include "qvcommon/encoding.h"

#include <algorithm>

namespace qv::btc {

using qvcommon::Bytes;
using qvcommon::PsbtV2;

namespace {

const UtxoWithPrivateKey* spentWalletOutput(const std::vector<UtxoWithPrivateKey>& utxos, const TxInput& in) {
    const std::string txid = txidToHex(in.prevTxid);
    for (const UtxoWithPrivateKey& u : utxos)
        if (u.utxo.txHash == txid && u.utxo.vout == in.prevIndex)
            return &u;
    return nullptr;
}

} // namespace

QCoro::Task<void> PsbtSigner::signWithUTXO(PsbtV2& psbt, std::vector<UtxoWithPrivateKey> utxos, Signer signer,
                                           PreviousOutputFetcher fetcher) {
    const Transaction tx = Transaction::parse(extractUnsignedTX(psbt));
    SignatureHasher hasher(tx);

    // Taproot signatures commit to the amount and script of every input, the counterparty's too.
    const bool anyTaproot = std::ranges::any_of(
        utxos, [](const UtxoWithPrivateKey& u) { return u.utxo.scriptType == UtxoScriptType::p2tr; });
    if (anyTaproot) {
        std::vector<TxOutput> spent;
        spent.reserve(tx.inputs.size());
        for (const TxInput& in : tx.inputs) {
            if (const UtxoWithPrivateKey* own = spentWalletOutput(utxos, in))
                spent.push_back(
                    {static_cast<std::uint64_t>(own->utxo.value), findLockingScript(own->utxo, true)});
            else
                spent.push_back(co_await fetcher(txidToHex(in.prevTxid), in.prevIndex));
        }
        hasher.setSpentOutputs(std::move(spent));
    }

    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const UtxoWithPrivateKey* own = spentWalletOutput(utxos, tx.inputs[i]);
        if (!own)
            continue;
        const UtxoWithOwner& utxo = own->utxo;
        const Bytes scriptCode = findLockingScript(utxo, false);
        const bool taproot = utxo.scriptType == UtxoScriptType::p2tr;
        qvcommon::Hash256 sighash;
        if (taproot)
            sighash = hasher.taprootKeyPath(i, kSighashDefault);
        else if (isNativeSegwit(utxo.scriptType) || isP2shSegwit(utxo.scriptType))
            sighash = hasher.witnessV0(i, scriptCode, static_cast<std::uint64_t>(utxo.value), kSighashAll);
        else
            sighash = hasher.legacy(i, scriptCode, kSighashAll);
        const std::string signature =
            co_await signer(Bytes(sighash.begin(), sighash.end()), *own, own->privateKey,
                            taproot ? kSighashDefault : kSighashAll);
        const Bytes sig = qvcommon::fromHex(signature);
        if (taproot)
            psbt.setInputTapKeySig(i, sig);
        else
            psbt.setInputPartialSig(i, qvcommon::fromHex(utxo.ownerPublicKey), sig);
    }
}

} // namespace qv::btc
