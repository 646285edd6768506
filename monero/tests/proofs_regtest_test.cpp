// Payment, spend and reserve proofs and message signatures on regtest, checked both ways against
// monero-wallet-rpc restoring the same seed.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"

#include <gtest/gtest.h>

using Monero::Wallet;
using namespace drazmel_test;

namespace {

class MoneroProofsRegtest : public WalletFolderTest {};

TEST_F(MoneroProofsRegtest, ProofsAndSignaturesOfOurWalletAndOfTheIndependentOneCheckEachOther) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});

    // A payment of the independent wallet's and one of ours, each mined before the next is built.
    const uint64_t amount = 1500000000000ULL;
    const std::string theirs = rpc.rpc(
        "transfer", {{"destinations", {{{"amount", amount}, {"address", kOtherAddress}}}}})["tx_hash"];
    ASSERT_TRUE(node.mineTransaction(theirs, kAddress));
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet);
    ASSERT_TRUE(wallet->init(node.rpcAddress())) << wallet->errorString();
    {
        PassCounter passes;
        ASSERT_TRUE(synchronise(wallet, passes, node.rpc("get_block_count")["count"]));
    }

    Monero::PendingTransaction* pending =
        wallet->createTransaction(kOtherAddress, "", Monero::optional<uint64_t>(amount), 15);
    ASSERT_EQ(pending->status(), 0) << pending->errorString();
    ASSERT_EQ(pending->txid().size(), 1u);
    const std::string ours = pending->txid()[0];
    ASSERT_TRUE(pending->commit()) << pending->errorString();
    wallet->disposeTransaction(pending);
    ASSERT_TRUE(node.mineTransaction(ours, kAddress));
    rpc.rpc("refresh");

    // The transaction key, in both directions.
    const std::string txKey = wallet->getTxKey(ours);
    ASSERT_EQ(txKey.size() % 64, 0u) << wallet->errorString();
    ASSERT_FALSE(txKey.empty());
    const auto checked =
        rpc.rpc("check_tx_key", {{"txid", ours}, {"tx_key", txKey}, {"address", kOtherAddress}});
    EXPECT_EQ(checked["received"], amount);
    const std::string theirKey = rpc.rpc("get_tx_key", {{"txid", theirs}})["tx_key"];
    uint64_t received = 0, confirmations = 0;
    bool inPool = true;
    ASSERT_TRUE(wallet->checkTxKey(theirs, theirKey, kOtherAddress, received, inPool, confirmations))
        << wallet->errorString();
    EXPECT_EQ(received, amount);
    EXPECT_FALSE(inPool);
    EXPECT_GE(confirmations, 1u);
    // The key text in 64-character pieces: a second piece is an additional key, a short one is refused.
    const std::string mainKey = theirKey.substr(0, 64);
    struct KeyCase {
        std::string text;
        std::string error;
    };
    for (const KeyCase& c :
         {KeyCase{mainKey, ""}, // The transaction has no additional key: the library, handed one, says so.
          KeyCase{mainKey + mainKey, "The size of additional derivations is wrong"},
          KeyCase{mainKey + mainKey.substr(0, 36), "Failed to parse tx key"},
          KeyCase{mainKey.substr(0, 63), "Failed to parse tx key"}, KeyCase{"", "Failed to parse tx key"}}) {
        EXPECT_EQ(wallet->checkTxKey(theirs, c.text, kOtherAddress, received, inPool, confirmations),
                  c.error.empty())
            << c.text.size();
        EXPECT_EQ(wallet->errorString(), c.error) << c.text.size();
    }
    EXPECT_FALSE(
        wallet->checkTxKey(theirs.substr(2), mainKey, kOtherAddress, received, inPool, confirmations));
    EXPECT_EQ(wallet->errorString(), "Failed to parse txid");
    EXPECT_FALSE(wallet->checkTxKey(theirs, mainKey, "4abc", received, inPool, confirmations));
    EXPECT_EQ(wallet->errorString(), "Failed to parse address");
    EXPECT_EQ(wallet->getTxKey(std::string(64, '0')), "");
    EXPECT_EQ(wallet->errorString(), "no tx keys found for this txid");

    // Paying two subaddresses takes an additional key per output: the key text carries them all, and both
    // wallets read each payment from it.
    {
        const std::vector<std::string> to = {wallet->address(0, 1), wallet->address(0, 2)};
        Monero::PendingTransaction* split = wallet->createTransactionMultDest(
            to, "", Monero::optional<std::vector<uint64_t>>(std::vector<uint64_t>{amount, 2 * amount}), 15);
        ASSERT_EQ(split->status(), 0) << split->errorString();
        const std::string txid = split->txid().at(0);
        ASSERT_TRUE(split->commit()) << split->errorString();
        wallet->disposeTransaction(split);
        ASSERT_TRUE(node.mineTransaction(txid, kAddress));
        const std::string keys = wallet->getTxKey(txid);
        ASSERT_GE(keys.size(), 64u * 3) << wallet->errorString();
        ASSERT_EQ(keys.size() % 64, 0u);
        EXPECT_EQ(rpc.rpc("check_tx_key", {{"txid", txid}, {"tx_key", keys}, {"address", to[0]}})["received"],
                  amount);
        ASSERT_TRUE(wallet->checkTxKey(txid, keys, to[1], received, inPool, confirmations))
            << wallet->errorString();
        EXPECT_EQ(received, 2 * amount);
    }

    // Payment proofs.
    const std::string proof = wallet->getTxProof(ours, kOtherAddress, "paid in full");
    ASSERT_FALSE(proof.empty()) << wallet->errorString();
    auto byRpc = rpc.rpc(
        "check_tx_proof",
        {{"txid", ours}, {"address", kOtherAddress}, {"message", "paid in full"}, {"signature", proof}});
    EXPECT_TRUE(byRpc["good"].get<bool>());
    EXPECT_EQ(byRpc["received"], amount);
    const std::string theirProof =
        rpc.rpc("get_tx_proof",
                {{"txid", theirs}, {"address", kOtherAddress}, {"message", "also paid"}})["signature"];
    bool good = false;
    ASSERT_TRUE(wallet->checkTxProof(theirs, kOtherAddress, "also paid", theirProof, good, received, inPool,
                                     confirmations))
        << wallet->errorString();
    EXPECT_TRUE(good);
    EXPECT_EQ(received, amount);
    ASSERT_TRUE(wallet->checkTxProof(theirs, kOtherAddress, "another message", theirProof, good, received,
                                     inPool, confirmations));
    EXPECT_FALSE(good);

    // Spend proofs.
    const std::string spend = wallet->getSpendProof(ours, "it was me");
    ASSERT_FALSE(spend.empty()) << wallet->errorString();
    EXPECT_TRUE(
        rpc.rpc("check_spend_proof", {{"txid", ours}, {"message", "it was me"}, {"signature", spend}})["good"]
            .get<bool>());
    const std::string theirSpend =
        rpc.rpc("get_spend_proof", {{"txid", theirs}, {"message", "me too"}})["signature"];
    ASSERT_TRUE(wallet->checkSpendProof(theirs, "me too", theirSpend, good)) << wallet->errorString();
    EXPECT_TRUE(good);
    ASSERT_TRUE(wallet->checkSpendProof(theirs, "not me", theirSpend, good));
    EXPECT_FALSE(good);

    // Reserve proofs, of everything and of an amount in the account.
    PassCounter passes;
    ASSERT_TRUE(synchronise(wallet, passes, node.rpc("get_block_count")["count"]));
    for (const bool all : {true, false}) {
        const std::string reserve = wallet->getReserveProof(all, 0, amount, "all mine");
        ASSERT_FALSE(reserve.empty()) << wallet->errorString();
        const auto check = rpc.rpc("check_reserve_proof",
                                   {{"address", kAddress}, {"message", "all mine"}, {"signature", reserve}});
        EXPECT_TRUE(check["good"].get<bool>()) << all;
        EXPECT_GE(check["total"].get<uint64_t>(), amount);
    }
    const std::string theirReserve =
        rpc.rpc("get_reserve_proof", {{"all", true}, {"message", "theirs"}})["signature"];
    uint64_t total = 0, spent = 0;
    ASSERT_TRUE(wallet->checkReserveProof(kAddress, "theirs", theirReserve, good, total, spent))
        << wallet->errorString();
    EXPECT_TRUE(good);
    EXPECT_GT(total, 0u);
    EXPECT_FALSE(
        wallet->checkReserveProof(wallet->address(0, 1), "theirs", theirReserve, good, total, spent));
    EXPECT_EQ(wallet->errorString(), "Address must not be a subaddress");

    // Message signatures: ours with the main key or a subaddress's, checked by the independent wallet, and
    // the other way.
    for (const std::string& address : {std::string(), wallet->address(0, 1)}) {
        const std::string signature = wallet->signMessage("hello", address);
        ASSERT_FALSE(signature.empty()) << wallet->errorString();
        const auto verified = rpc.rpc(
            "verify",
            {{"data", "hello"}, {"address", address.empty() ? kAddress : address}, {"signature", signature}});
        EXPECT_TRUE(verified["good"].get<bool>()) << address;
    }
    EXPECT_EQ(wallet->signMessage("hello", kOtherAddress), "");
    EXPECT_EQ(wallet->errorString(), "Address doesn't belong to the wallet");
    EXPECT_EQ(wallet->signMessage("hello", "nonsense"), "");
    EXPECT_EQ(wallet->errorString(), "Failed to parse address");
    const std::string theirSignature = rpc.rpc("sign", {{"data", "their words"}})["signature"];
    EXPECT_TRUE(wallet->verifySignedMessage("their words", kAddress, theirSignature));
    EXPECT_FALSE(wallet->verifySignedMessage("other words", kAddress, theirSignature));
    const Monero::MessageSignatureResult details =
        wallet->verifySignedMessageWithDetails("their words", kAddress, theirSignature);
    EXPECT_TRUE(details.valid);
    EXPECT_EQ(details.keyType, 1) << "signed with the spend key";
    EXPECT_GE(details.version, 1u);
    const Monero::MessageSignatureResult none =
        wallet->verifySignedMessageWithDetails("their words", "nonsense", theirSignature);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.version, 0u);
    EXPECT_FALSE(none.old);
    EXPECT_EQ(none.keyType, 0);

    EXPECT_FALSE(wallet->verifyMessageWithPublicKey("hello", std::string(62, 'a'), theirSignature));
    EXPECT_EQ(wallet->errorString(), "Given string is not a key");
    EXPECT_EQ(wallet->signMultisigParticipant("hello"), "");
    EXPECT_EQ(wallet->errorString(), "The wallet must be in multisig ready state");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

} // namespace
