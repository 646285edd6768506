#include "hardware/ledger_bitcoin/merkle.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "qvcommon/hash.h"

namespace qv::ledger_bitcoin {

namespace {

Bytes digest(ByteView data) {
    const auto h = qvcommon::sha256(data);
    return Bytes(h.begin(), h.end());
}

struct MerkleTree {
    std::unique_ptr<MerkleNode> root;
    std::vector<MerkleNode*> leaves;
};

MerkleTree calculateRoot(const std::vector<Bytes>& hashes, std::size_t begin, std::size_t end) {
    const std::size_t n = end - begin;
    MerkleTree tree;
    tree.root = std::make_unique<MerkleNode>();
    if (n == 0) {
        tree.root->hash = Bytes(32, 0);
        return tree;
    }
    if (n == 1) {
        tree.root->hash = hashes[begin];
        tree.leaves.push_back(tree.root.get());
        return tree;
    }
    const std::size_t k = highestPowerOf2LessThan(n);
    MerkleTree left = calculateRoot(hashes, begin, begin + k);
    MerkleTree right = calculateRoot(hashes, begin + k, end);
    tree.root->hash = hashNode(left.root->hash, right.root->hash);
    left.root->parent = tree.root.get();
    right.root->parent = tree.root.get();
    tree.leaves = std::move(left.leaves);
    tree.leaves.insert(tree.leaves.end(), right.leaves.begin(), right.leaves.end());
    tree.root->left = std::move(left.root);
    tree.root->right = std::move(right.root);
    return tree;
}

} // namespace

Bytes sha256Hasher(ByteView data) {
    return digest(data);
}

Bytes hashLeaf(ByteView data) {
    Bytes buf;
    buf.reserve(data.size() + 1);
    buf.push_back(0x00);
    buf.insert(buf.end(), data.begin(), data.end());
    return digest(buf);
}

Bytes hashConcat(ByteView a, ByteView b) {
    Bytes buf(a.begin(), a.end());
    buf.insert(buf.end(), b.begin(), b.end());
    return digest(buf);
}

Bytes hashNode(ByteView left, ByteView right) {
    Bytes buf;
    buf.reserve(1 + left.size() + right.size());
    buf.push_back(0x01);
    buf.insert(buf.end(), left.begin(), left.end());
    buf.insert(buf.end(), right.begin(), right.end());
    return digest(buf);
}

std::uint64_t highestPowerOf2LessThan(std::uint64_t n) {
    if (n < 2)
        throw LedgerBitcoinError("Expected n >= 2");
    std::uint64_t p = 1;
    while (p * 2 < n)
        p *= 2;
    return p;
}

std::vector<Bytes> MerkleNode::proveNode() const {
    std::vector<Bytes> proof;
    for (const MerkleNode* node = this; node->parent; node = node->parent) {
        const MerkleNode* p = node->parent;
        if (p->left.get() == node) {
            if (!p->right)
                throw LedgerBitcoinError("Expected right child to exist");
            proof.push_back(p->right->hash);
        } else {
            if (!p->left)
                throw LedgerBitcoinError("Expected left child to exist");
            proof.push_back(p->left->hash);
        }
    }
    return proof;
}

Merkle::Merkle(std::vector<Bytes> leaves) : _leaves(std::move(leaves)) {
    MerkleTree tree = calculateRoot(_leaves, 0, _leaves.size());
    _rootNode = std::move(tree.root);
    _leafNodes = std::move(tree.leaves);
}

const Bytes& Merkle::getLeafHash(std::size_t index) const {
    if (index >= _leaves.size())
        throw LedgerBitcoinError("Index out of bounds");
    return _leaves[index];
}

std::vector<Bytes> Merkle::getProof(std::size_t index) const {
    if (index >= _leaves.size())
        throw LedgerBitcoinError("Index out of bounds");
    return _leafNodes[index]->proveNode();
}

} // namespace qv::ledger_bitcoin
