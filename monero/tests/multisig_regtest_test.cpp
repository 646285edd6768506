// A 2-of-2 multisig wallet made of two of our wallets on regtest: the key exchange, funding by the
// independent wallet, and the partial key images each side needs of the other.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"

#include <gtest/gtest.h>

using Monero::Wallet;
using namespace drazmel_test;

namespace {

class MoneroMultisigRegtest : public WalletFolderTest {};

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
    std::string fromA = a->makeMultisig({firstB}, 2);
    std::string fromB = b->makeMultisig({firstA}, 2);
    ASSERT_EQ(a->status(), Wallet::Status_Ok) << a->errorString();
    ASSERT_EQ(b->status(), Wallet::Status_Ok) << b->errorString();
    EXPECT_TRUE(a->multisig().isMultisig);
    for (int round = 0; round < 4 && !(a->multisig().isReady && b->multisig().isReady); ++round) {
        const std::string nextA = a->multisig().isReady ? "" : a->exchangeMultisigKeys({fromB}, false);
        const std::string nextB = b->multisig().isReady ? "" : b->exchangeMultisigKeys({fromA}, false);
        ASSERT_EQ(a->status(), Wallet::Status_Ok) << a->errorString();
        ASSERT_EQ(b->status(), Wallet::Status_Ok) << b->errorString();
        fromA = nextA;
        fromB = nextB;
    }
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
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "funder"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});
    // New wallets start at the daemon's height: attached before the funding is mined, they see it.
    for (Wallet* w : {a, b})
        ASSERT_TRUE(w->init(node.rpcAddress())) << w->errorString();
    const uint64_t amount = 3000000000000ULL;
    const std::string funding =
        rpc.rpc("transfer", {{"destinations", {{{"amount", amount}, {"address", a->address()}}}}})["tx_hash"];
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

} // namespace
