#pragma once
// The SHA-256 Merkle tree of the Ledger Bitcoin protocol: leaves hashed with a 0x00 prefix, nodes with
// 0x01, and the left-complete shape (the left subtree holds the largest power of two below n leaves).

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::ledger_bitcoin {

using qvcommon::Bytes;
using qvcommon::ByteView;
using Digest = std::array<std::uint8_t, 32>;

Bytes sha256Hasher(ByteView data);
// SHA-256(0x00 || data)
Bytes hashLeaf(ByteView data);
// SHA-256(a || b)
Bytes hashConcat(ByteView a, ByteView b);
// SHA-256(0x01 || left || right)
Bytes hashNode(ByteView left, ByteView right);
// hashLeaf into a fixed-size digest: trees hash thousands of short elements, one allocation each adds up.
Digest leafDigest(ByteView data);
// The largest power of two strictly below n; n below 2 fails with "Expected n >= 2".
std::uint64_t highestPowerOf2LessThan(std::uint64_t n);

// A node of a Merkle tree; the tree owns all its nodes.
class MerkleNode {
public:
    MerkleNode* left = nullptr;
    MerkleNode* right = nullptr;
    MerkleNode* parent = nullptr;
    Digest hash{};

    // The sibling hashes from this node up to the root, lowest first.
    std::vector<Bytes> proveNode() const;
};

class Merkle {
public:
    // Each leaf hash is 32 bytes; another length fails with "A leaf hash is 32 bytes".
    explicit Merkle(const std::vector<Bytes>& leaves);
    explicit Merkle(std::vector<Digest> leaves);
    // The nodes point at each other: a copy would point into the original.
    Merkle(const Merkle&) = delete;
    Merkle& operator=(const Merkle&) = delete;
    Merkle(Merkle&&) = default;
    Merkle& operator=(Merkle&&) = default;

    const Bytes& root() const { return _root; }
    std::size_t size() const { return _leaves.size(); }
    const Digest& getLeafHash(std::size_t index) const;
    // Fails with "Index out of bounds" for an index not below size.
    std::vector<Bytes> getProof(std::size_t index) const;
    const std::vector<Digest>& leaves() const { return _leaves; }

private:
    void build();

    std::vector<Digest> _leaves;
    Bytes _root;
    std::vector<MerkleNode> _nodes; // every node, allocated at once; their addresses never change
    MerkleNode* _rootNode = nullptr;
    std::vector<MerkleNode*> _leafNodes;
};

} // namespace qv::ledger_bitcoin
