// Spending through the exports on a regtest monerod: a payment with its coins and history rows, a
// raw transaction relayed as hexadecimal, and a view-only wallet that spends through its signer by UR text.

#include "../material.h"
#include "drazmel_wallet_fixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace drazmel_c_test;
using namespace drazmel_test;

namespace {

constexpr uint64_t kOneXmr = 1000000000000u;

bool isHex(const std::string& text, std::size_t digits) {
    return text.size() == digits && std::regex_match(text, std::regex("[0-9a-f]+"));
}

class DrazmelSpendingTest : public DrazmelWalletTest {
protected:
    void* recovered(const char* name) {
        void* wallet = call<void*>("MONERO_WalletManager_recoveryWallet", m_manager, at(name).c_str(), "",
                                   kWords, 0, uint64_t{0}, uint64_t{0}, "");
        expectOk(wallet);
        return wallet;
    }
};

TEST_F(DrazmelSpendingTest, APaymentLeavesFromTheCoinsAndShowsInTheHistory) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    void* wallet = recovered("full");
    ASSERT_TRUE(synchronise(wallet, node));

    void* coins = call<void*>("MONERO_Wallet_coins", wallet);
    EXPECT_EQ(call<void*>("MONERO_Wallet_coins", wallet), coins);
    call<void>("MONERO_Coins_refresh", coins);
    const int count = call<int>("MONERO_Coins_count", coins);
    ASSERT_GT(count, 0);
    EXPECT_EQ(call<int>("MONERO_Coins_getAll_size", coins), count);
    EXPECT_EQ(call<void*>("MONERO_Coins_coin", coins, -1), nullptr);
    EXPECT_EQ(call<void*>("MONERO_Coins_coin", coins, count), nullptr);
    void* first = call<void*>("MONERO_Coins_coin", coins, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(call<void*>("MONERO_Coins_getAll_byIndex", coins, 0), first);
    EXPECT_GT(call<uint64_t>("MONERO_CoinsInfo_amount", first), 0u);
    EXPECT_FALSE(call<bool>("MONERO_CoinsInfo_spent", first));
    EXPECT_FALSE(call<bool>("MONERO_CoinsInfo_frozen", first));
    EXPECT_TRUE(call<bool>("MONERO_CoinsInfo_unlocked", first));
    EXPECT_TRUE(call<bool>("MONERO_CoinsInfo_coinbase", first));
    EXPECT_EQ(call<uint32_t>("MONERO_CoinsInfo_subaddrAccount", first), 0u);
    EXPECT_EQ(text("MONERO_CoinsInfo_address", first), kAddress);
    EXPECT_TRUE(isHex(text("MONERO_CoinsInfo_hash", first), 64));
    EXPECT_TRUE(isHex(text("MONERO_CoinsInfo_keyImage", first), 64));
    EXPECT_TRUE(isHex(text("MONERO_CoinsInfo_pubKey", first), 64));
    EXPECT_TRUE(call<bool>("MONERO_CoinsInfo_keyImageKnown", first));
    EXPECT_GT(call<uint64_t>("MONERO_CoinsInfo_blockHeight", first), 0u);

    EXPECT_EQ(call<uint32_t>("MONERO_CoinsInfo_subaddrIndex", first), 0u);
    EXPECT_EQ(call<uint64_t>("MONERO_CoinsInfo_spentHeight", first), 0u);
    const std::string publicKey = text("MONERO_CoinsInfo_pubKey", first);
    call<void>("MONERO_Coins_setDescription", coins, publicKey.c_str(), "first coin");
    call<void>("MONERO_Coins_setFrozenByPublicKey", coins, publicKey.c_str());
    call<void>("MONERO_Coins_refresh", coins);
    EXPECT_EQ(text("MONERO_CoinsInfo_description", call<void*>("MONERO_Coins_coin", coins, 0)), "first coin");
    EXPECT_TRUE(call<bool>("MONERO_CoinsInfo_frozen", call<void*>("MONERO_Coins_coin", coins, 0)));
    call<void>("MONERO_Coins_thawByPublicKey", coins, publicKey.c_str());

    // A frozen coin reads frozen after the next refresh of the list, and not after a thaw.
    call<void>("MONERO_Coins_setFrozen", coins, 0);
    call<void>("MONERO_Coins_refresh", coins);
    EXPECT_TRUE(call<bool>("MONERO_CoinsInfo_frozen", call<void*>("MONERO_Coins_coin", coins, 0)));
    call<void>("MONERO_Coins_thaw", coins, 0);
    call<void>("MONERO_Coins_refresh", coins);
    EXPECT_FALSE(call<bool>("MONERO_CoinsInfo_frozen", call<void*>("MONERO_Coins_coin", coins, 0)));

    void* pending = call<void*>("MONERO_Wallet_createTransaction", wallet, kOtherAddress, "", kOneXmr,
                                uint32_t{15}, 1, uint32_t{0}, "", "|");
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(call<int>("MONERO_PendingTransaction_status", pending), 0)
        << text("MONERO_PendingTransaction_errorString", pending);
    EXPECT_EQ(text("MONERO_PendingTransaction_errorString", pending), "");
    EXPECT_EQ(call<uint64_t>("MONERO_PendingTransaction_amount", pending), kOneXmr);
    const uint64_t fee = call<uint64_t>("MONERO_PendingTransaction_fee", pending);
    EXPECT_GT(fee, 0u);
    ASSERT_EQ(call<uint64_t>("MONERO_PendingTransaction_txCount", pending), 1u);
    const std::string txid = text("MONERO_PendingTransaction_txid", pending, "");
    EXPECT_TRUE(isHex(txid, 64)) << txid;
    EXPECT_FALSE(text("MONERO_PendingTransaction_hex", pending, "|").empty());
    EXPECT_EQ(text("MONERO_PendingTransaction_subaddrAccount", pending, "|"), "0");
    EXPECT_TRUE(isHex(text("MONERO_PendingTransaction_txKey", pending, "|").substr(0, 64), 64));
    EXPECT_EQ(call<uint64_t>("MONERO_PendingTransaction_dust", pending), 0u);
    ASSERT_TRUE(call<bool>("MONERO_PendingTransaction_commit", pending, "", false))
        << text("MONERO_PendingTransaction_errorString", pending);
    ASSERT_TRUE(node.mineTransaction(txid, kAddress));
    EXPECT_TRUE(isHex(text("MONERO_Wallet_getTxKey", wallet, txid.c_str()).substr(0, 64), 64));

    // Two destinations in one transaction, built and left unsent.
    const std::string both = std::string(kOtherAddress) + "|" + kOtherAddress;
    void* split = call<void*>("MONERO_Wallet_createTransactionMultDest", wallet, both.c_str(), "|", "", false,
                              "1000000|2000000", "|", uint32_t{15}, 2, uint32_t{0}, "", "|");
    ASSERT_EQ(call<int>("MONERO_PendingTransaction_status", split), 0)
        << text("MONERO_PendingTransaction_errorString", split);
    EXPECT_EQ(call<uint64_t>("MONERO_PendingTransaction_amount", split), 3000000u);
    // No transaction at that index: the request is refused.
    EXPECT_EQ(text("MONERO_PendingTransaction_commitTrezor", split, 1), "");
    EXPECT_EQ(text("MONERO_PendingTransaction_errorString", split), "Invalid transaction index");

    ASSERT_TRUE(call<bool>("MONERO_Wallet_refresh", wallet)) << text("MONERO_Wallet_errorString", wallet);
    void* history = call<void*>("MONERO_Wallet_history", wallet);
    call<void>("MONERO_TransactionHistory_refresh", history);
    const int rows = call<int>("MONERO_TransactionHistory_count", history);
    ASSERT_GT(rows, 1);
    EXPECT_NE(call<void*>("MONERO_TransactionHistory_transaction", history, 0), nullptr);
    EXPECT_EQ(call<void*>("MONERO_TransactionHistory_transaction", history, rows), nullptr);
    EXPECT_EQ(call<void*>("MONERO_TransactionHistory_transactionById", history, std::string(64, '0').c_str()),
              nullptr);
    void* sent = call<void*>("MONERO_TransactionHistory_transactionById", history, txid.c_str());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(call<int>("MONERO_TransactionInfo_direction", sent), 1);
    EXPECT_EQ(call<uint64_t>("MONERO_TransactionInfo_amount", sent), kOneXmr);
    EXPECT_EQ(call<uint64_t>("MONERO_TransactionInfo_fee", sent), fee);
    EXPECT_GT(call<uint64_t>("MONERO_TransactionInfo_blockHeight", sent), 0u);
    EXPECT_GE(call<uint64_t>("MONERO_TransactionInfo_confirmations", sent), 1u);
    EXPECT_EQ(text("MONERO_TransactionInfo_hash", sent), txid);
    EXPECT_GT(call<uint64_t>("MONERO_TransactionInfo_timestamp", sent), 0u);
    EXPECT_EQ(call<uint32_t>("MONERO_TransactionInfo_subaddrAccount", sent), 0u);
    EXPECT_EQ(text("MONERO_TransactionInfo_subaddrIndex", sent, "|"), "0");
    EXPECT_FALSE(call<bool>("MONERO_TransactionInfo_isPending", sent));
    EXPECT_FALSE(call<bool>("MONERO_TransactionInfo_isFailed", sent));
    EXPECT_EQ(text("MONERO_TransactionInfo_paymentId", sent), "0000000000000000");
    EXPECT_EQ(text("MONERO_TransactionInfo_label", sent), "Primary account");
    call<void>("MONERO_TransactionHistory_setTxNote", history, txid.c_str(), "rent");
    call<void>("MONERO_TransactionHistory_refresh", history);
    sent = call<void*>("MONERO_TransactionHistory_transactionById", history, txid.c_str());
    EXPECT_EQ(text("MONERO_TransactionInfo_description", sent), "rent");

    // The spent coin reads spent once the list is read again.
    call<void>("MONERO_Coins_refresh", coins);
    int spent = 0;
    for (int i = 0; i < call<int>("MONERO_Coins_count", coins); ++i)
        spent += call<bool>("MONERO_CoinsInfo_spent", call<void*>("MONERO_Coins_coin", coins, i)) ? 1 : 0;
    EXPECT_GT(spent, 0);

    // A signed transaction relayed as hexadecimal.
    void* raw = call<void*>("MONERO_Wallet_createTransaction", wallet, kOtherAddress, "", kOneXmr / 2,
                            uint32_t{15}, 1, uint32_t{0}, "", "|");
    ASSERT_EQ(call<int>("MONERO_PendingTransaction_status", raw), 0)
        << text("MONERO_PendingTransaction_errorString", raw);
    const std::string hex = text("MONERO_PendingTransaction_hex", raw, "");
    ASSERT_TRUE(call<bool>("MONERO_Wallet_submitTransactionHex", wallet, hex.c_str()))
        << text("MONERO_Wallet_errorString", wallet);
    EXPECT_TRUE(node.mineTransaction(text("MONERO_PendingTransaction_txid", raw, ""), kAddress));
    EXPECT_GT(call<uint64_t>("MONERO_Wallet_getBytesReceived", wallet), 0u);
    EXPECT_GT(call<uint64_t>("MONERO_Wallet_getBytesSent", wallet), 0u);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_rescanSpent", wallet)) << text("MONERO_Wallet_errorString", wallet);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_rescanBlockchain", wallet))
        << text("MONERO_Wallet_errorString", wallet);
    EXPECT_EQ(text("MONERO_Wallet_filename", wallet), at("full"));
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, true));
}

TEST_F(DrazmelSpendingTest, AViewOnlyWalletSpendsThroughItsSignerByURText) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    void* full = recovered("full");
    void* view = call<void*>("MONERO_WalletManager_createWalletFromKeys", m_manager, at("view").c_str(), "",
                             "English", 0, uint64_t{0}, kAddress, kViewKey, "", uint64_t{1});
    expectOk(view);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_watchOnly", view));
    for (void* wallet : {full, view})
        ASSERT_TRUE(synchronise(wallet, node));
    EXPECT_TRUE(call<bool>("MONERO_Wallet_hasUnknownKeyImages", view));
    EXPECT_GT(call<uint64_t>("MONERO_Wallet_balance", view, uint32_t{0}), 0u);

    const std::string outputs = text("MONERO_Wallet_exportOutputsUR", view, size_t{200}, true);
    ASSERT_EQ(outputs.substr(0, 1), "\n");
    EXPECT_NE(outputs.find("ur:xmr-output/"), std::string::npos);
    ASSERT_TRUE(call<bool>("MONERO_Wallet_importOutputsUR", full, outputs.c_str()))
        << text("MONERO_Wallet_errorString", full);
    const std::string keyImages = text("MONERO_Wallet_exportKeyImagesUR", full, size_t{200}, true);
    EXPECT_NE(keyImages.find("ur:xmr-keyimage/"), std::string::npos);
    // Missing parts never complete the message.
    const std::string firstPartOnly = keyImages.substr(0, keyImages.find('\n', 1));
    if (firstPartOnly != keyImages) {
        EXPECT_FALSE(call<bool>("MONERO_Wallet_importKeyImagesUR", view, firstPartOnly.c_str()));
        EXPECT_EQ(text("MONERO_Wallet_errorString", view), "file ended but ur didn't complete");
    }
    ASSERT_TRUE(call<bool>("MONERO_Wallet_importKeyImagesUR", view, keyImages.c_str()))
        << text("MONERO_Wallet_errorString", view);
    EXPECT_FALSE(call<bool>("MONERO_Wallet_hasUnknownKeyImages", view));
    // The same exchange as files.
    const std::string outputsFile = at("outputs"), keyImagesFile = at("key-images");
    ASSERT_TRUE(call<bool>("MONERO_Wallet_exportOutputs", view, outputsFile.c_str(), true))
        << text("MONERO_Wallet_errorString", view);
    ASSERT_TRUE(call<bool>("MONERO_Wallet_importOutputs", full, outputsFile.c_str()))
        << text("MONERO_Wallet_errorString", full);
    ASSERT_TRUE(call<bool>("MONERO_Wallet_exportKeyImages", full, keyImagesFile.c_str(), true))
        << text("MONERO_Wallet_errorString", full);
    ASSERT_TRUE(call<bool>("MONERO_Wallet_importKeyImages", view, keyImagesFile.c_str()))
        << text("MONERO_Wallet_errorString", view);
    void* missing = call<void*>("MONERO_Wallet_loadUnsignedTx", full, at("none").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(call<int>("MONERO_UnsignedTransaction_status", missing), 1);
    EXPECT_FALSE(call<bool>("MONERO_Wallet_submitTransaction", view, at("none").c_str()));
    EXPECT_GT(call<uint64_t>("MONERO_Wallet_viewOnlyBalance", view, uint32_t{0}), 0u);

    void* pending = call<void*>("MONERO_Wallet_createTransaction", view, kOtherAddress, "", kOneXmr,
                                uint32_t{15}, 1, uint32_t{0}, "", "|");
    ASSERT_EQ(call<int>("MONERO_PendingTransaction_status", pending), 0)
        << text("MONERO_PendingTransaction_errorString", pending);
    const std::string unsignedText = text("MONERO_PendingTransaction_commitUR", pending, 300);
    ASSERT_NE(unsignedText.find("ur:xmr-txunsigned/"), std::string::npos) << unsignedText;

    void* loaded = call<void*>("MONERO_Wallet_loadUnsignedTxUR", full, unsignedText.c_str());
    ASSERT_EQ(call<int>("MONERO_UnsignedTransaction_status", loaded), 0)
        << text("MONERO_UnsignedTransaction_errorString", loaded);
    EXPECT_EQ(call<uint64_t>("MONERO_UnsignedTransaction_txCount", loaded), 1u);
    EXPECT_EQ(text("MONERO_UnsignedTransaction_amount", loaded, "|"), std::to_string(kOneXmr));
    EXPECT_NE(text("MONERO_UnsignedTransaction_fee", loaded, "|"), "");
    EXPECT_EQ(text("MONERO_UnsignedTransaction_mixin", loaded, "|"), "15");
    EXPECT_EQ(text("MONERO_UnsignedTransaction_recipientAddress", loaded, "|"), kOtherAddress);
    EXPECT_EQ(call<uint64_t>("MONERO_UnsignedTransaction_minMixinCount", loaded), 15u);
    EXPECT_FALSE(text("MONERO_UnsignedTransaction_confirmationMessage", loaded).empty());
    // One transaction, one payment id (none given): no separator in the list.
    EXPECT_EQ(text("MONERO_UnsignedTransaction_paymentId", loaded, "|").find('|'), std::string::npos);
    const std::string signedText = text("MONERO_UnsignedTransaction_signUR", loaded, 100);
    ASSERT_NE(signedText.find("ur:xmr-txsigned/"), std::string::npos)
        << text("MONERO_UnsignedTransaction_errorString", loaded);
    EXPECT_FALSE(call<bool>("MONERO_Wallet_submitTransactionUR", view, keyImages.c_str()));
    ASSERT_TRUE(call<bool>("MONERO_Wallet_submitTransactionUR", view, signedText.c_str()))
        << text("MONERO_Wallet_errorString", view);
    // Both wallets see it in the pool.
    const auto pool = node.call("/get_transaction_pool");
    ASSERT_TRUE(pool.contains("transactions"));
    EXPECT_EQ(pool["transactions"].size(), 1u);
    for (void* wallet : {full, view})
        EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, false));
}

} // namespace
