// A 2-of-2 multisig wallet made of two of our wallets on regtest: the key exchange, funding by the
// independent wallet, the partial key images each side needs of the other, and a spend signed by both.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <algorithm>

using Monero::PendingTransaction;
using Monero::Wallet;
using namespace drazmel_test;

namespace {

constexpr uint64_t kXmr = 1000000000000ULL;

class MoneroMultisigRegtest : public WalletFolderTest {
protected:
    // Runs the key exchange of two fresh wallets until both say the 2-of-2 wallet is ready; returns the
    // last messages each gave, for the checks on a finished wallet.
    std::pair<std::string, std::string> becomeTwoOfTwo(Wallet* a, Wallet* b, const std::string& firstA,
                                                       const std::string& firstB) {
        std::string fromA = a->makeMultisig({firstB}, 2);
        std::string fromB = b->makeMultisig({firstA}, 2);
        EXPECT_EQ(a->status(), Wallet::Status_Ok) << a->errorString();
        EXPECT_EQ(b->status(), Wallet::Status_Ok) << b->errorString();
        EXPECT_TRUE(a->multisig().isMultisig);
        for (int round = 0; round < 4 && !(a->multisig().isReady && b->multisig().isReady); ++round) {
            const std::string nextA = a->multisig().isReady ? "" : a->exchangeMultisigKeys({fromB}, false);
            const std::string nextB = b->multisig().isReady ? "" : b->exchangeMultisigKeys({fromA}, false);
            EXPECT_EQ(a->status(), Wallet::Status_Ok) << a->errorString();
            EXPECT_EQ(b->status(), Wallet::Status_Ok) << b->errorString();
            fromA = nextA;
            fromB = nextB;
        }
        return {fromA, fromB};
    }
    // Attaches both wallets to the node and has the wallet of the premined chain (in monero-wallet-rpc, as
    // "funder") pay the shared address; the funding's hash. New wallets start at the daemon's height:
    // attached before the funding is mined, they see it.
    static std::string attachAndFund(const qv::test::MoneroWalletRpc& rpc,
                                     const qv::test::MoneroRegtest& node, Wallet* a, Wallet* b,
                                     uint64_t amount) {
        rpc.rpc("restore_deterministic_wallet",
                {{"filename", "funder"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
        rpc.rpc("refresh", {{"start_height", 0}});
        for (Wallet* w : {a, b})
            EXPECT_TRUE(w->init(node.rpcAddress())) << w->errorString();
        return rpc.rpc("transfer",
                       {{"destinations", {{{"amount", amount}, {"address", a->address()}}}}})["tx_hash"];
    }
    static void syncBoth(Wallet* a, Wallet* b, uint64_t tip) {
        for (Wallet* w : {a, b}) {
            PassCounter passes;
            ASSERT_TRUE(synchronise(w, passes, tip));
        }
    }
};

TEST_F(MoneroMultisigRegtest, TwoOfOurWalletsBecomeOneTwoOfTwoWalletThatIsFundedAndSharesItsImages) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    Wallet* a = m_manager->createWallet(at("a"), "pa", "English", Monero::MAINNET);
    Wallet* b = m_manager->createWallet(at("b"), "pb", "English", Monero::MAINNET);
    ASSERT_TRUE(a && b);

    // A wallet that is not multisig has no images to give or take.
    std::string images;
    EXPECT_FALSE(a->exportMultisigImages(images));
    EXPECT_EQ(a->errorString(), "Failed to export multisig images: Wallet is not multisig");
    EXPECT_EQ(a->importMultisigImages({"zz"}), 0u);
    EXPECT_EQ(a->errorString(), "Failed to import multisig images: Wallet is not multisig");
    EXPECT_EQ(a->exchangeMultisigKeys({"x"}, false), "");
    EXPECT_EQ(a->errorString(), "Failed to exchange multisig keys: Wallet is not multisig");
    EXPECT_FALSE(a->multisig().isMultisig);

    const std::string firstA = a->getMultisigInfo(), firstB = b->getMultisigInfo();
    ASSERT_FALSE(firstA.empty()) << a->errorString();
    ASSERT_FALSE(firstB.empty()) << b->errorString();
    const auto [fromA, fromB] = becomeTwoOfTwo(a, b, firstA, firstB);
    ASSERT_FALSE(HasFailure());
    for (Wallet* w : {a, b}) {
        const Monero::MultisigState state = w->multisig();
        EXPECT_TRUE(state.isMultisig);
        EXPECT_TRUE(state.isReady);
        EXPECT_EQ(state.threshold, 2u);
        EXPECT_EQ(state.total, 2u);
    }
    ASSERT_EQ(a->address(), b->address());
    EXPECT_EQ(a->makeMultisig({firstB}, 2), "");
    EXPECT_EQ(a->errorString(), "Failed to make multisig: Wallet is already multisig");
    EXPECT_EQ(a->exchangeMultisigKeys({fromB}, true), "");
    EXPECT_EQ(a->errorString(), "Failed to exchange multisig keys: Multisig wallet is already finalized");

    // Funded by the independent wallet; each side sees the money and needs the other's images to spend it.
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    const uint64_t amount = 3 * kXmr;
    const std::string funding = attachAndFund(rpc, node, a, b, amount);
    ASSERT_TRUE(node.mineTransaction(funding, kAddress));
    const uint64_t tip = node.rpc("get_block_count")["count"];
    for (Wallet* w : {a, b}) {
        PassCounter passes;
        ASSERT_TRUE(synchronise(w, passes, tip));
        EXPECT_EQ(w->balance(0), amount);
        EXPECT_TRUE(w->hasMultisigPartialKeyImages());
    }
    std::string imagesA, imagesB;
    ASSERT_TRUE(a->exportMultisigImages(imagesA)) << a->errorString();
    ASSERT_TRUE(b->exportMultisigImages(imagesB)) << b->errorString();
    EXPECT_EQ(imagesA.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a->importMultisigImages({imagesB, "zz"}), 0u) << "nothing of a list with one bad text";
    EXPECT_EQ(a->errorString(), "Failed to parse imported multisig images");
    EXPECT_TRUE(a->hasMultisigPartialKeyImages());
    EXPECT_EQ(a->importMultisigImages({imagesB}), 1u) << a->errorString();
    EXPECT_EQ(b->importMultisigImages({imagesA}), 1u) << b->errorString();
    for (Wallet* w : {a, b})
        EXPECT_FALSE(w->hasMultisigPartialKeyImages()) << w->errorString();

    EXPECT_EQ(a->restoreMultisigTransaction("not hex"), nullptr);
    EXPECT_EQ(a->errorString(),
              "Failed to restore multisig transaction: Failed to deserialize multisig transaction");
    EXPECT_EQ(a->restoreMultisigTransaction("00ff"), nullptr);
    EXPECT_EQ(a->errorString(),
              "Failed to restore multisig transaction: couldn't parse multisig transaction data");
    EXPECT_TRUE(m_manager->closeWallet(a, false));
    EXPECT_TRUE(m_manager->closeWallet(b, false));
}

// One side builds and half-signs the spend, the other restores the set, adds its signature and sends it;
// both see the same spend in their history once it is mined, and the payee receives it.
TEST_F(MoneroMultisigRegtest, OneSideBuildsTheSpendTheOtherSignsAndSendsItAndBothSeeItInTheirHistory) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    Wallet* a = m_manager->createWallet(at("a"), "pa", "English", Monero::MAINNET);
    Wallet* b = m_manager->createWallet(at("b"), "pb", "English", Monero::MAINNET);
    ASSERT_TRUE(a && b);
    becomeTwoOfTwo(a, b, a->getMultisigInfo(), b->getMultisigInfo());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(a->multisig().isReady && b->multisig().isReady);

    const uint64_t funded = 3 * kXmr;
    const std::string funding = attachAndFund(rpc, node, a, b, funded);
    ASSERT_TRUE(node.mineTransaction(funding, kOtherAddress));
    // The funding output unlocks after ten blocks.
    node.generateBlocks(10, kOtherAddress);
    syncBoth(a, b, node.rpc("get_block_count")["count"]);
    ASSERT_FALSE(HasFailure());
    std::string imagesA, imagesB;
    ASSERT_TRUE(a->exportMultisigImages(imagesA)) << a->errorString();
    ASSERT_TRUE(b->exportMultisigImages(imagesB)) << b->errorString();
    ASSERT_EQ(a->importMultisigImages({imagesB}), 1u) << a->errorString();
    ASSERT_EQ(b->importMultisigImages({imagesA}), 1u) << b->errorString();
    ASSERT_EQ(a->unlockedBalance(0), funded);

    PendingTransaction* half = a->createTransaction(kAddress, "", Monero::optional<uint64_t>(kXmr), 15,
                                                    PendingTransaction::Priority_Low);
    ASSERT_EQ(half->status(), PendingTransaction::Status_Ok) << half->errorString();
    ASSERT_EQ(half->txCount(), 1u);
    const std::vector<std::string> firstSigner = half->signersKeys();
    ASSERT_EQ(firstSigner.size(), 1u) << "the builder's own signature";
    EXPECT_EQ(firstSigner[0].size(), 44u);
    const std::string signData = half->multisigSignData();
    ASSERT_EQ(half->status(), PendingTransaction::Status_Ok) << half->errorString();
    ASSERT_FALSE(signData.empty());
    EXPECT_EQ(signData.find_first_not_of("0123456789abcdef"), std::string::npos);
    // One signature of two is not enough to send.
    EXPECT_FALSE(half->commit());
    EXPECT_EQ(half->errorString(), "Unknown exception: Not enough signers to send multisig transaction");
    EXPECT_EQ(half->txCount(), 1u);
    a->disposeTransaction(half);

    PendingTransaction* restored = b->restoreMultisigTransaction(signData);
    ASSERT_NE(restored, nullptr) << b->errorString();
    EXPECT_EQ(b->status(), Wallet::Status_Ok) << b->errorString();
    EXPECT_EQ(restored->signersKeys(), firstSigner);
    EXPECT_EQ(restored->amount(), kXmr);
    restored->signMultisigTx();
    ASSERT_EQ(restored->status(), PendingTransaction::Status_Ok) << restored->errorString();
    std::vector<std::string> signers = restored->signersKeys();
    ASSERT_EQ(signers.size(), 2u);
    EXPECT_NE(std::find(signers.begin(), signers.end(), firstSigner[0]), signers.end());
    ASSERT_EQ(restored->txCount(), 1u);
    const std::string txid = restored->txid()[0];
    const uint64_t fee = restored->fee();
    EXPECT_GT(fee, 0u);
    ASSERT_TRUE(restored->commit()) << restored->errorString();
    EXPECT_EQ(restored->txCount(), 0u);
    b->disposeTransaction(restored);
    // The sender lists it as pending under the hash the daemon took.
    b->history()->refresh();
    const Monero::TransactionInfo* sent = b->history()->transaction(txid);
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->isPending());
    const auto pool = node.call("/get_transaction_pool_hashes")["tx_hashes"];
    EXPECT_EQ(pool, nlohmann::json::array({txid}));
    ASSERT_TRUE(node.mineTransaction(txid, kOtherAddress));

    rpc.rpc("refresh");
    const auto paid = rpc.rpc("get_transfer_by_txid", {{"txid", txid}})["transfer"];
    EXPECT_EQ(paid["type"], "in");
    EXPECT_EQ(paid["amount"].get<uint64_t>(), kXmr);
    EXPECT_EQ(paid["fee"].get<uint64_t>(), fee);
    syncBoth(a, b, node.rpc("get_block_count")["count"]);
    ASSERT_FALSE(HasFailure());
    for (Wallet* w : {a, b}) {
        Monero::TransactionHistory* history = w->history();
        history->refresh();
        const Monero::TransactionInfo* row = history->transaction(txid);
        ASSERT_NE(row, nullptr) << (w == a ? "builder" : "sender");
        EXPECT_EQ(row->direction(), Monero::TransactionInfo::Direction_Out);
        EXPECT_FALSE(row->isPending());
        EXPECT_EQ(row->blockHeight(), paid["height"].get<uint64_t>());
        EXPECT_EQ(row->amount(), kXmr);
        EXPECT_EQ(row->fee(), fee);
        EXPECT_EQ(w->balance(0), funded - kXmr - fee);
    }
    EXPECT_TRUE(m_manager->closeWallet(a, false));
    EXPECT_TRUE(m_manager->closeWallet(b, false));
}

} // namespace
