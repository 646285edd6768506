#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"
#include "hardware/ledger_bitcoin/merkelized_psbt.h"
#include "hardware/ledger_bitcoin/merkle.h"
#include "hardware/ledger_bitcoin/merkle_map.h"
#include "hardware/ledger_bitcoin/wallet_policy.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qv::ledger_bitcoin {
namespace {

using qvcommon::fromHex;

Bytes leaf(std::uint8_t tag) {
    return hashLeaf(Bytes{tag});
}

Bytes concat(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (ByteView p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void expectError(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(Merkle, HashesLeavesAndNodesWithTheirPrefixes) {
    const Bytes a = leaf(1);
    EXPECT_EQ(a, sha256Hasher(Bytes{0x00, 0x01}));
    EXPECT_EQ(hashNode(a, a), sha256Hasher(concat({Bytes{0x01}, a, a})));
    EXPECT_EQ(hashConcat(a, a), sha256Hasher(concat({a, a})));
}

TEST(Merkle, HighestPowerOfTwoBelow) {
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {{2, 1}, {3, 2}, {4, 2},
                                                                        {5, 4}, {8, 4}, {9, 8}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(highestPowerOf2LessThan(n), expected) << n;
    for (std::uint64_t n : {0, 1})
        expectError([n] { highestPowerOf2LessThan(n); }, "Expected n >= 2");
}

TEST(Merkle, ShapesOfZeroOneThreeAndFiveLeaves) {
    const Merkle empty(std::vector<Bytes>{});
    EXPECT_EQ(empty.root(), Bytes(32, 0));
    EXPECT_EQ(empty.size(), 0u);

    const Merkle one({leaf(1)});
    EXPECT_EQ(one.root(), leaf(1));
    EXPECT_TRUE(one.getProof(0).empty());

    const Bytes a = leaf(1), b = leaf(2), c = leaf(3), d = leaf(4), e = leaf(5);
    const Merkle three({a, b, c});
    EXPECT_EQ(three.root(), hashNode(hashNode(a, b), c));
    EXPECT_EQ(three.getProof(2), std::vector<Bytes>{hashNode(a, b)});
    EXPECT_EQ(three.getProof(0), (std::vector<Bytes>{b, c}));
    EXPECT_EQ(Bytes(three.getLeafHash(1).begin(), three.getLeafHash(1).end()), b);

    // A full tree of four, then the fifth leaf on its own.
    const Merkle five({a, b, c, d, e});
    EXPECT_EQ(five.root(), hashNode(hashNode(hashNode(a, b), hashNode(c, d)), e));
    EXPECT_EQ(five.getProof(4), std::vector<Bytes>{hashNode(hashNode(a, b), hashNode(c, d))});
    EXPECT_EQ(five.getProof(3), (std::vector<Bytes>{c, hashNode(a, b), e}));

    for (const Merkle* tree : {&empty, &one, &three, &five})
        expectError([tree] { tree->getProof(tree->size()); }, "Index out of bounds");

    // A tree is over 32-byte hashes: anything else is refused, not hashed as given.
    for (const Bytes& bad : {Bytes(31, 1), Bytes(33, 1), Bytes{}})
        expectError([&] { Merkle({a, bad}); }, "A leaf hash is 32 bytes");
}

TEST(MerkleMap, CommitsToSortedKeysAndTheirValues) {
    const MerkleMap map({{0x01}, {0x02, 0x00}, {0x03}}, {{0xAA}, {0xBB}, {0xCC}});
    const Bytes commitment = map.commitment();
    ASSERT_EQ(commitment.size(), 65u);
    EXPECT_EQ(commitment[0], 0x03);
    EXPECT_EQ(Bytes(commitment.begin() + 1, commitment.begin() + 33),
              Merkle({hashLeaf(Bytes{0x01}), hashLeaf(Bytes{0x02, 0x00}), hashLeaf(Bytes{0x03})}).root());
    EXPECT_EQ(Bytes(commitment.begin() + 33, commitment.end()),
              Merkle({hashLeaf(Bytes{0xAA}), hashLeaf(Bytes{0xBB}), hashLeaf(Bytes{0xCC})}).root());

    expectError([] { MerkleMap({{0x01}}, {}); }, "keys and values should have the same length");
    // 02 00 sorts after 02, so this order is decreasing.
    expectError(
        [] {
            MerkleMap({{0x02, 0x00}, {0x02}}, {{0}, {0}});
        },
        "keys must be in strictly increasing order");
}

TEST(MerkleMap, IsSortedComparesNeighbours) {
    auto cmp = [](int a, int b) { return a - b; };
    EXPECT_TRUE(isSorted(std::vector<int>{}, cmp));
    EXPECT_TRUE(isSorted(std::vector<int>{5}, cmp));
    EXPECT_TRUE(isSorted(std::vector<int>{1, 2, 2, 3}, cmp));
    EXPECT_FALSE(isSorted(std::vector<int>{1, 3, 2}, cmp));
}

TEST(MerkelizedPsbt, CommitsTheGlobalMapInKeyOrderAndLeavesTheSourceAlone) {
    qvcommon::PsbtV2 psbt;
    psbt.setGlobalInputCount(1);       // 04
    psbt.setGlobalTxVersion(2);        // 02
    psbt.setGlobalOutputCount(1);      // 05
    psbt.setGlobalFallbackLocktime(0); // 03
    psbt.setGlobalPsbtVersion();       // fb
    psbt.setInputPreviousTxId(0, Bytes(32, 0x11));
    psbt.setInputOutputIndex(0, 1);
    psbt.setOutputAmount(0, 1000);
    psbt.setOutputScript(0, fromHex("0014" + std::string(40, '2')));
    const Bytes before = psbt.serialize();

    const MerkelizedPsbt merkleized(psbt);
    std::vector<std::string> order;
    for (const Bytes& key : merkleized.globalMerkleMap.keys)
        order.push_back(qvcommon::toHex(key));
    EXPECT_EQ(order, (std::vector<std::string>{"02", "03", "04", "05", "fb"}));
    EXPECT_EQ(merkleized.globalMerkleMap.values[0], qvcommon::toUint32LE(2));
    EXPECT_EQ(merkleized.globalKeysValuesRoot(), merkleized.globalMerkleMap.commitment());
    ASSERT_EQ(merkleized.inputMapCommitments.size(), 1u);
    EXPECT_EQ(merkleized.inputMapCommitments[0], merkleized.inputMerkleMaps[0].commitment());
    ASSERT_EQ(merkleized.outputMapCommitments.size(), 1u);
    EXPECT_EQ(merkleized.outputMapCommitments[0][0], 0x02);
    EXPECT_EQ(psbt.serialize(), before);
    EXPECT_EQ(merkleized.serialize(), before);

    qvcommon::PsbtV2 noCounts;
    noCounts.setGlobalTxVersion(2);
    EXPECT_THROW(MerkelizedPsbt{noCounts}, std::exception);
}

TEST(WalletPolicy, SerializesTheTemplateAndTheKeysRoot) {
    const std::string key = "[f5acc2fd/84'/1'/"
                            "0']"
                            "tpubDCtKfsNyRhULjZ9XMS4VKKtVcPdVDi8MKUbcSD9MJDyjRu1A2ND5MiipozyyspBT9bg8upEp7a8E"
                            "AgFxNxXn1d7QkdbL52Ty5jiSLcxPt1P/**";
    const WalletPolicy policy = NativeSegwitWalletPolicy(key);
    const Bytes bytes = policy.serialize();
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              concat({Bytes{0x01, 0x00, 0x08}, qvcommon::toBytes("wpkh(@0)"), Bytes{0x01}}));
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.end()), hashLeaf(qvcommon::view(key)));
    EXPECT_EQ(policy.id(), sha256Hasher(bytes));

    // Each character of the key is committed.
    for (std::size_t i : {std::size_t{0}, std::size_t{5}, key.size() - 1}) {
        std::string changed = key;
        changed[i] = changed[i] == 'x' ? 'y' : 'x';
        EXPECT_NE(NativeSegwitWalletPolicy(changed).id(), policy.id()) << i;
    }
}

TEST(WalletPolicy, KeyInformationText) {
    const Bytes fingerprint{0xf1, 0xf2, 0xf3, 0xf4};
    EXPECT_EQ(createKey(fingerprint, qvcommon::BIPPath::fromString("m/84'/0'/0'").path(), "xpubX"),
              "[f1f2f3f4/84'/0'/0']xpubX/**");
    expectError([&] { createKey(fingerprint, {}, "xpubX"); }, "Path must contain at least one level");
}

} // namespace
} // namespace qv::ledger_bitcoin
