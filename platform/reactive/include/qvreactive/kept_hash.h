#pragma once
// A hasher whose codes the standard library's hash tables keep.
//
// libstdc++ keeps no hash code in the nodes of a table whose hasher is declared noexcept, as Qt's
// std::hash of its strings is: every rehash then hashes every key again, and every step along a bucket
// hashes the next node's key to learn whether it still belongs there. For transaction ids that is 64
// characters read from another allocation each time. The same hash, not declared noexcept, makes the
// table keep each code in its node: a rehash moves nodes without hashing, and a look-up compares codes
// before keys.

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace qv::reactive {

template <class Hash> struct KeptHash {
    [[no_unique_address]] Hash hash;
    // Deliberately not noexcept: that is what makes the table keep the codes.
    template <class T> std::size_t operator()(const T& value) const { return hash(value); }
};

// A standard hash table keyed by K that keeps its keys' hash codes.
template <class K, class V, class Hash = std::hash<K>, class Equals = std::equal_to<K>>
using KeptHashMap = std::unordered_map<K, V, KeptHash<Hash>, Equals>;

} // namespace qv::reactive
