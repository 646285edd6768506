#include "hardware/ledger_bitcoin/merkelized_psbt.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "qvcommon/encoding.h"

#include <algorithm>

namespace qv::ledger_bitcoin {

MerkleMap _createMerkleMap(const qvcommon::PsbtMap& map) {
    std::vector<const qvcommon::PsbtMap::Entry*> sorted;
    sorted.reserve(map.size());
    for (const auto& entry : map.entries())
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::vector<Bytes> keys;
    std::vector<Bytes> values;
    keys.reserve(sorted.size());
    values.reserve(sorted.size());
    for (const auto* entry : sorted) {
        keys.push_back(qvcommon::fromHex(entry->first));
        values.push_back(entry->second);
    }
    return MerkleMap(std::move(keys), std::move(values));
}

namespace {

const qvcommon::PsbtV2& copied(const qvcommon::PsbtV2& source, qvcommon::PsbtV2& target) {
    source.copy(target);
    return target;
}

std::size_t checkedCount(std::uint64_t count, std::size_t maps, const char* what) {
    if (count > maps)
        throw LedgerBitcoinError(std::string("The PSBT declares more ") + what + " than it holds");
    return static_cast<std::size_t>(count);
}

} // namespace

MerkelizedPsbt::MerkelizedPsbt(const qvcommon::PsbtV2& psbt)
    : globalMerkleMap(_createMerkleMap(copied(psbt, *this).globalMap)) {
    const std::size_t inputs = checkedCount(getGlobalInputCount(), inputMaps.size(), "inputs");
    for (std::size_t i = 0; i < inputs; ++i) {
        inputMerkleMaps.push_back(_createMerkleMap(inputMaps[i]));
        inputMapCommitments.push_back(inputMerkleMaps.back().commitment());
    }
    const std::size_t outputs = checkedCount(getGlobalOutputCount(), outputMaps.size(), "outputs");
    for (std::size_t i = 0; i < outputs; ++i) {
        outputMerkleMaps.push_back(_createMerkleMap(outputMaps[i]));
        outputMapCommitments.push_back(outputMerkleMaps.back().commitment());
    }
}

} // namespace qv::ledger_bitcoin
