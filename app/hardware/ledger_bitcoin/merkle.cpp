#include "hardware/ledger_bitcoin/merkle.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

// The plain functions are deprecated in OpenSSL 3 in favour of the digest API, not removed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>
#include <initializer_list>

namespace qv::ledger_bitcoin {

namespace {

// Trees hash thousands of short inputs, where the digest API's per-call set-up costs more than the
// hashing: the plain SHA-256 functions run the same accelerated block code without it.
void digestInto(std::uint8_t* out, std::initializer_list<ByteView> parts) {
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    for (ByteView part : parts)
        SHA256_Update(&ctx, part.data(), part.size());
    SHA256_Final(out, &ctx);
}

Bytes digestOf(std::initializer_list<ByteView> parts) {
    Bytes out(32);
    digestInto(out.data(), parts);
    return out;
}

constexpr std::uint8_t kLeafPrefix[1] = {0x00};
constexpr std::uint8_t kNodePrefix[1] = {0x01};

// The root of the subtree over hashes[begin, end), its nodes taken from `nodes` (reserved beforehand,
// so that no address moves); the leaves are appended left to right.
MerkleNode* calculateRoot(const std::vector<Digest>& hashes, std::size_t begin, std::size_t end,
                          std::vector<MerkleNode>& nodes, std::vector<MerkleNode*>& leaves) {
    MerkleNode* node = &nodes.emplace_back();
    const std::size_t n = end - begin;
    if (n == 0)
        return node; // the empty tree's root is 32 zero bytes

    if (n == 1) {
        node->hash = hashes[begin];
        leaves.push_back(node);
        return node;
    }
    const std::size_t k = highestPowerOf2LessThan(n);
    node->left = calculateRoot(hashes, begin, begin + k, nodes, leaves);
    node->right = calculateRoot(hashes, begin + k, end, nodes, leaves);
    node->left->parent = node;
    node->right->parent = node;
    digestInto(node->hash.data(), {kNodePrefix, node->left->hash, node->right->hash});
    return node;
}

} // namespace

Bytes sha256Hasher(ByteView data) {
    return digestOf({data});
}

Bytes hashLeaf(ByteView data) {
    return digestOf({kLeafPrefix, data});
}

Bytes hashConcat(ByteView a, ByteView b) {
    return digestOf({a, b});
}

Bytes hashNode(ByteView left, ByteView right) {
    return digestOf({kNodePrefix, left, right});
}

Digest leafDigest(ByteView data) {
    Digest out;
    digestInto(out.data(), {kLeafPrefix, data});
    return out;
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
        if (p->left == node) {
            if (!p->right)
                throw LedgerBitcoinError("Expected right child to exist");
            proof.emplace_back(p->right->hash.begin(), p->right->hash.end());
        } else {
            if (!p->left)
                throw LedgerBitcoinError("Expected left child to exist");
            proof.emplace_back(p->left->hash.begin(), p->left->hash.end());
        }
    }
    return proof;
}

Merkle::Merkle(const std::vector<Bytes>& leaves) {
    _leaves.reserve(leaves.size());
    for (const Bytes& leaf : leaves) {
        if (leaf.size() != 32)
            throw LedgerBitcoinError("A leaf hash is 32 bytes");
        Digest& d = _leaves.emplace_back();
        std::copy(leaf.begin(), leaf.end(), d.begin());
    }
    build();
}

Merkle::Merkle(std::vector<Digest> leaves) : _leaves(std::move(leaves)) {
    build();
}

void Merkle::build() {
    // A full binary tree of n leaves has 2n - 1 nodes.
    _nodes.reserve(_leaves.empty() ? 1 : 2 * _leaves.size() - 1);
    _leafNodes.reserve(_leaves.size());
    _rootNode = calculateRoot(_leaves, 0, _leaves.size(), _nodes, _leafNodes);
    _root.assign(_rootNode->hash.begin(), _rootNode->hash.end());
}

const Digest& Merkle::getLeafHash(std::size_t index) const {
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
