#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"

#include "wallets/bitcoin/tx/sighash.h"

#include "qvcommon/encoding.h"

#include <algorithm>
#include <map>

namespace qv::btc {

using qvcommon::Bytes;
using qvcommon::PsbtV2;

namespace {

// The wallet's outputs by outpoint; the first record of an outpoint wins.
class WalletOutputs {
public:
    explicit WalletOutputs(const std::vector<UtxoWithPrivateKey>& utxos) {
        for (const UtxoWithPrivateKey& u : utxos)
            m_byOutpoint.emplace(std::make_pair(u.utxo.txHash, u.utxo.vout), &u);
    }
    const UtxoWithPrivateKey* spentBy(const TxInput& in) const {
        const auto it = m_byOutpoint.find(std::make_pair(txidToHex(in.prevTxid), in.prevIndex));
        return it == m_byOutpoint.end() ? nullptr : it->second;
    }

private:
    std::map<std::pair<std::string, std::uint32_t>, const UtxoWithPrivateKey*> m_byOutpoint;
};

// The script of the wallet's own output: its address's script when the record carries it, which
// spares recomputing a taproot tweak per input.
Bytes previousOutputScript(const UtxoWithOwner& utxo) {
    return utxo.ownerScript.empty() ? PsbtSigner::findLockingScript(utxo, true) : utxo.ownerScript;
}

} // namespace

QCoro::Task<void> PsbtSigner::signWithUTXO(PsbtV2& psbt, std::vector<UtxoWithPrivateKey> utxos, Signer signer,
                                           PreviousOutputFetcher fetcher) {
    const Transaction tx = Transaction::parse(extractUnsignedTX(psbt));
    SignatureHasher hasher(tx);
    const WalletOutputs walletOutputs(utxos);

    // Taproot signatures commit to the amount and script of every input, the counterparty's too.
    const bool anyTaproot = std::ranges::any_of(
        utxos, [](const UtxoWithPrivateKey& u) { return u.utxo.scriptType == UtxoScriptType::p2tr; });
    if (anyTaproot) {
        std::vector<TxOutput> spent;
        spent.reserve(tx.inputs.size());
        for (const TxInput& in : tx.inputs) {
            if (const UtxoWithPrivateKey* own = walletOutputs.spentBy(in))
                spent.push_back(
                    {static_cast<std::uint64_t>(own->utxo.value), previousOutputScript(own->utxo)});
            else
                spent.push_back(co_await fetcher(txidToHex(in.prevTxid), in.prevIndex));
        }
        hasher.setSpentOutputs(std::move(spent));
    }

    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const UtxoWithPrivateKey* own = walletOutputs.spentBy(tx.inputs[i]);
        if (!own)
            continue;
        const UtxoWithOwner& utxo = own->utxo;
        const bool taproot = utxo.scriptType == UtxoScriptType::p2tr;
        qvcommon::Hash256 sighash;
        if (taproot) {
            // The key-path hash commits to the spent outputs, not to a script code.
            sighash = hasher.taprootKeyPath(i, kSighashDefault);
        } else {
            const Bytes scriptCode = findLockingScript(utxo, false);
            if (isNativeSegwit(utxo.scriptType) || isP2shSegwit(utxo.scriptType))
                sighash =
                    hasher.witnessV0(i, scriptCode, static_cast<std::uint64_t>(utxo.value), kSighashAll);
            else
                sighash = hasher.legacy(i, scriptCode, kSighashAll);
        }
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
