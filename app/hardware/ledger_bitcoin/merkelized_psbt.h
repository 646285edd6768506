#pragma once
// A PSBT as the Ledger Bitcoin app sees it: a copy of the container with a Merkle map committing to
// its global map and to each input and output map.

#include "hardware/ledger_bitcoin/merkle_map.h"

#include "psbt/psbt_v2.h"

namespace qv::ledger_bitcoin {

// The merkle map of one PSBT map: its keys sorted (type byte then key data), values in that order.
MerkleMap _createMerkleMap(const qvcommon::PsbtMap& map);

class MerkelizedPsbt : public qvcommon::PsbtV2 {
public:
    // Copies the source, which is left unchanged; a global map without the input or output count
    // fails with that key's text.
    explicit MerkelizedPsbt(const qvcommon::PsbtV2& psbt);

    Bytes globalKeysValuesRoot() const { return globalMerkleMap.commitment(); }

    MerkleMap globalMerkleMap;
    std::vector<MerkleMap> inputMerkleMaps;
    std::vector<MerkleMap> outputMerkleMaps;
    std::vector<Bytes> inputMapCommitments;
    std::vector<Bytes> outputMapCommitments;
};

} // namespace qv::ledger_bitcoin
