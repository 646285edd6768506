#pragma once
// A key/value map committed as two Merkle trees, one over the sorted keys and one over their values.

#include "hardware/ledger_bitcoin/merkle.h"

#include <algorithm>
#include <functional>

namespace qv::ledger_bitcoin {

// True for fewer than two elements; false as soon as one compares greater than the next.
template <class T, class Compare> bool isSorted(const std::vector<T>& items, Compare compare) {
    for (std::size_t i = 1; i < items.size(); ++i)
        if (compare(items[i - 1], items[i]) > 0)
            return false;
    return true;
}

class MerkleMap {
public:
    // Keys in increasing byte order, values alongside: else "keys and values should have the same
    // length" or "keys must be in strictly increasing order".
    MerkleMap(std::vector<Bytes> keys, std::vector<Bytes> values);

    // compact-size(key count) || keys root || values root
    Bytes commitment() const;

    std::vector<Bytes> keys;
    std::vector<Bytes> values;
    std::shared_ptr<const Merkle> keysTree;
    std::shared_ptr<const Merkle> valuesTree;
};

} // namespace qv::ledger_bitcoin
