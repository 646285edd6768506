#include "hardware/ledger_bitcoin/merkle.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include <openssl/evp.h>

#include <initializer_list>

namespace qv::ledger_bitcoin {

namespace {

// Trees hash thousands of short inputs: one digest context per thread is set up once and reused, and
// the parts are fed in turn instead of being joined first.
class Sha256Context {
public:
    Sha256Context() : m_md(EVP_MD_fetch(nullptr, "SHA2-256", nullptr)), m_ctx(EVP_MD_CTX_new()) {
        if (!m_md || !m_ctx)
            throw LedgerBitcoinError("SHA-256 is not available");
    }
    ~Sha256Context() {
        EVP_MD_CTX_free(m_ctx);
        EVP_MD_free(m_md);
    }
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    Bytes of(std::initializer_list<ByteView> parts) {
        Bytes out(32);
        unsigned int length = 0;
        bool ok = EVP_DigestInit_ex2(m_ctx, m_md, nullptr) == 1;
        for (ByteView part : parts)
            ok = ok && EVP_DigestUpdate(m_ctx, part.data(), part.size()) == 1;
        ok = ok && EVP_DigestFinal_ex(m_ctx, out.data(), &length) == 1;
        if (!ok || length != 32)
            throw LedgerBitcoinError("SHA-256 failed");
        return out;
    }

private:
    EVP_MD* m_md;
    EVP_MD_CTX* m_ctx;
};

Bytes digestOf(std::initializer_list<ByteView> parts) {
    thread_local Sha256Context context;
    return context.of(parts);
}

constexpr std::uint8_t kLeafPrefix[1] = {0x00};
constexpr std::uint8_t kNodePrefix[1] = {0x01};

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
