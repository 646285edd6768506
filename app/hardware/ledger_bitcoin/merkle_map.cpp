#include "hardware/ledger_bitcoin/merkle_map.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "psbt/buffer.h"

namespace qv::ledger_bitcoin {

namespace {

std::shared_ptr<const Merkle> treeOfLeaves(const std::vector<Bytes>& items) {
    std::vector<Digest> hashes;
    hashes.reserve(items.size());
    for (const Bytes& item : items)
        hashes.push_back(leafDigest(item));
    return std::make_shared<const Merkle>(std::move(hashes));
}

// Lowercase hex text order is the bytes' lexicographic order.
int compareBytes(const Bytes& a, const Bytes& b) {
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()))
        return -1;
    return a == b ? 0 : 1;
}

} // namespace

MerkleMap::MerkleMap(std::vector<Bytes> keysIn, std::vector<Bytes> valuesIn)
    : keys(std::move(keysIn)), values(std::move(valuesIn)) {
    if (keys.size() != values.size())
        throw LedgerBitcoinError("keys and values should have the same length");
    if (!isSorted(keys, compareBytes))
        throw LedgerBitcoinError("keys must be in strictly increasing order");
    keysTree = treeOfLeaves(keys);
    valuesTree = treeOfLeaves(values);
}

Bytes MerkleMap::commitment() const {
    Bytes out = qvcommon::toVarint(keys.size());
    out.insert(out.end(), keysTree->root().begin(), keysTree->root().end());
    out.insert(out.end(), valuesTree->root().begin(), valuesTree->root().end());
    return out;
}

} // namespace qv::ledger_bitcoin
