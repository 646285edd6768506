#include "ledger_fixture.h"

namespace qv::ledger_bitcoin::testing {

qvcommon::PsbtV2 psbtOf(const std::vector<Spend>& spends, std::uint64_t amount,
                        const qvcommon::Bytes& script) {
    qvcommon::PsbtV2 psbt;
    psbt.setGlobalPsbtVersion();
    psbt.setGlobalTxVersion(2);
    psbt.setGlobalFallbackLocktime(0);
    psbt.setGlobalInputCount(spends.size());
    psbt.setGlobalOutputCount(1);
    for (std::size_t i = 0; i < spends.size(); ++i) {
        const Spend& s = spends[i];
        psbt.setInputPreviousTxId(i, s.txid);
        psbt.setInputOutputIndex(i, s.vout);
        psbt.setInputSequence(i, 0xFFFFFFFD);
        psbt.setInputWitnessUtxo(i, qvcommon::toUint64LE(s.amount), s.script);
        const auto levels = qvcommon::BIPPath::fromString(s.path).path();
        const qvcommon::Bytes key = keyOf(s.path);
        if (s.taproot) {
            const qvcommon::Bytes xonly(key.begin() + 1, key.end());
            psbt.setInputTapBip32Derivation(i, xonly, fingerprintOf(), levels);
            psbt.setInputTapInternalKey(i, xonly);
        } else {
            psbt.setInputBip32Derivation(i, key, fingerprintOf(), levels);
        }
    }
    psbt.setOutputAmount(0, static_cast<std::int64_t>(amount));
    psbt.setOutputScript(0, script);
    return psbt;
}

} // namespace qv::ledger_bitcoin::testing
