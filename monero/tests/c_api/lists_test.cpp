// Accounts, subaddresses and the address book through the wallet's member handles and their rows.

#include "../material.h"
#include "drazmel_wallet_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace drazmel_c_test;
using namespace drazmel_test;

namespace {

class DrazmelListsTest : public DrazmelWalletTest {
protected:
    void SetUp() override {
        DrazmelWalletTest::SetUp();
        m_wallet = call<void*>("MONERO_WalletManager_recoveryWallet", m_manager, at("w").c_str(), "", kWords,
                               0, uint64_t{0}, uint64_t{0}, "");
        expectOk(m_wallet);
    }
    void TearDown() override { call<bool>("MONERO_WalletManager_closeWallet", m_manager, m_wallet, false); }
    void* m_wallet = nullptr;
};

TEST_F(DrazmelListsTest, AccountsShowInTheirListOnlyAfterARefresh) {
    void* accounts = call<void*>("MONERO_Wallet_subaddressAccount", m_wallet);
    EXPECT_EQ(call<void*>("MONERO_Wallet_subaddressAccount", m_wallet), accounts);
    EXPECT_EQ(call<size_t>("MONERO_Wallet_numSubaddressAccounts", m_wallet), 1u);
    EXPECT_EQ(call<int>("MONERO_SubaddressAccount_getAll_size", accounts), 0);
    call<void>("MONERO_SubaddressAccount_refresh", accounts);
    ASSERT_EQ(call<int>("MONERO_SubaddressAccount_getAll_size", accounts), 1);
    void* primary = call<void*>("MONERO_SubaddressAccount_getAll_byIndex", accounts, 0);
    EXPECT_EQ(call<size_t>("MONERO_SubaddressAccountRow_getRowId", primary), 0u);
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getAddress", primary), kAddress);
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getLabel", primary), "Primary account");
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getBalance", primary), "0.000000000000");
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getUnlockedBalance", primary), "0.000000000000");
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_extra", primary), "");

    call<void>("MONERO_SubaddressAccount_addRow", accounts, "Savings");
    ASSERT_EQ(call<int>("MONERO_SubaddressAccount_getAll_size", accounts), 2);
    void* savings = call<void*>("MONERO_SubaddressAccount_getAll_byIndex", accounts, 1);
    EXPECT_EQ(call<size_t>("MONERO_SubaddressAccountRow_getRowId", savings), 1u);
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getLabel", savings), "Savings");
    EXPECT_EQ(text("MONERO_Wallet_getSubaddressLabel", m_wallet, uint32_t{1}, uint32_t{0}), "Savings");
    call<void>("MONERO_SubaddressAccount_setLabel", accounts, uint32_t{1}, "Rainy day");
    EXPECT_EQ(text("MONERO_SubaddressAccountRow_getLabel",
                   call<void*>("MONERO_SubaddressAccount_getAll_byIndex", accounts, 1)),
              "Rainy day");

    // Direct additions reach the list with its next refresh.
    call<void>("MONERO_Wallet_addSubaddressAccount", m_wallet, "Travel");
    EXPECT_EQ(call<size_t>("MONERO_Wallet_numSubaddressAccounts", m_wallet), 3u);
    EXPECT_EQ(call<int>("MONERO_SubaddressAccount_getAll_size", accounts), 2);
    call<void>("MONERO_SubaddressAccount_refresh", accounts);
    EXPECT_EQ(call<int>("MONERO_SubaddressAccount_getAll_size", accounts), 3);
}

TEST_F(DrazmelListsTest, SubaddressesAreAddedAndLabelledDirectlyAndThroughTheirList) {
    void* list = call<void*>("MONERO_Wallet_subaddress", m_wallet);
    EXPECT_EQ(call<size_t>("MONERO_Wallet_numSubaddresses", m_wallet, uint32_t{0}), 1u);
    EXPECT_EQ(call<size_t>("MONERO_Wallet_numSubaddresses", m_wallet, uint32_t{7}), 0u);
    call<void>("MONERO_Wallet_addSubaddress", m_wallet, uint32_t{0}, "shop");
    EXPECT_EQ(call<size_t>("MONERO_Wallet_numSubaddresses", m_wallet, uint32_t{0}), 2u);
    EXPECT_EQ(text("MONERO_Wallet_getSubaddressLabel", m_wallet, uint32_t{0}, uint32_t{1}), "shop");
    call<void>("MONERO_Wallet_setSubaddressLabel", m_wallet, uint32_t{0}, uint32_t{1}, "market");
    EXPECT_EQ(text("MONERO_Wallet_getSubaddressLabel", m_wallet, uint32_t{0}, uint32_t{1}), "market");
    call<void>("MONERO_Wallet_setSubaddressLabel", m_wallet, uint32_t{0}, uint32_t{9}, "none");
    EXPECT_EQ(call<int>("MONERO_Wallet_status", m_wallet), 1);
    EXPECT_EQ(text("MONERO_Wallet_errorString", m_wallet).rfind("Failed to set subaddress label: ", 0), 0u);

    EXPECT_EQ(call<int>("MONERO_Subaddress_getAll_size", list), 0);
    call<void>("MONERO_Subaddress_refresh", list, uint32_t{0});
    ASSERT_EQ(call<int>("MONERO_Subaddress_getAll_size", list), 2);
    void* second = call<void*>("MONERO_Subaddress_getAll_byIndex", list, 1);
    EXPECT_EQ(call<size_t>("MONERO_SubaddressRow_getRowId", second), 1u);
    EXPECT_EQ(text("MONERO_SubaddressRow_getAddress", second),
              text("MONERO_Wallet_address", m_wallet, uint64_t{0}, uint64_t{1}));
    EXPECT_EQ(text("MONERO_SubaddressRow_getLabel", second), "market");
    EXPECT_EQ(text("MONERO_SubaddressRow_extra", second), "");

    call<void>("MONERO_Subaddress_addRow", list, uint32_t{0}, "third");
    ASSERT_EQ(call<int>("MONERO_Subaddress_getAll_size", list), 3);
    call<void>("MONERO_Subaddress_setLabel", list, uint32_t{0}, uint32_t{2}, "renamed");
    EXPECT_EQ(text("MONERO_SubaddressRow_getLabel", call<void*>("MONERO_Subaddress_getAll_byIndex", list, 2)),
              "renamed");
    // A direct change shows in the list only after its refresh.
    call<void>("MONERO_Wallet_setSubaddressLabel", m_wallet, uint32_t{0}, uint32_t{2}, "later");
    EXPECT_EQ(text("MONERO_SubaddressRow_getLabel", call<void*>("MONERO_Subaddress_getAll_byIndex", list, 2)),
              "renamed");
    // An account that does not exist leaves the list empty.
    call<void>("MONERO_Subaddress_refresh", list, uint32_t{1});
    EXPECT_EQ(call<int>("MONERO_Subaddress_getAll_size", list), 0);
    call<void>("MONERO_Wallet_setSubaddressLookahead", m_wallet, uint32_t{2}, uint32_t{20});
}

TEST_F(DrazmelListsTest, TheAddressBookAddsDescribesDeletesAndRenumbers) {
    void* book = call<void*>("MONERO_Wallet_addressBook", m_wallet);
    EXPECT_EQ(call<int>("MONERO_AddressBook_getAll_size", book), 0);
    EXPECT_EQ(call<int>("MONERO_AddressBook_lookupPaymentID", book, ""), -1);
    const struct {
        const char* address;
        const char* paymentId;
        bool added;
        int code;
    } cases[] = {
        {kOtherAddress, "", true, 0},
        {kIntegrated, "", true, 0},
        {"not an address", "", false, 2},
        {kOtherAddress, "0000000000000000", false, 3},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(call<bool>("MONERO_AddressBook_addRow", book, each.address, each.paymentId, "note"),
                  each.added)
            << each.address;
        EXPECT_EQ(call<int>("MONERO_AddressBook_errorCode", book), each.code) << each.address;
        EXPECT_EQ(text("MONERO_AddressBook_errorString", book).empty(), each.added) << each.address;
    }
    ASSERT_EQ(call<int>("MONERO_AddressBook_getAll_size", book), 2);
    void* row = call<void*>("MONERO_AddressBook_getAll_byIndex", book, 1);
    EXPECT_EQ(call<size_t>("MONERO_AddressBookRow_getRowId", row), 1u);
    EXPECT_EQ(text("MONERO_AddressBookRow_getAddress", row), kIntegrated);
    EXPECT_EQ(text("MONERO_AddressBookRow_getDescription", row), "note");
    EXPECT_EQ(text("MONERO_AddressBookRow_getPaymentId", row), "");
    EXPECT_EQ(text("MONERO_AddressBookRow_extra", row), "");
    EXPECT_EQ(call<int>("MONERO_AddressBook_lookupPaymentID", book, ""), 0);
    EXPECT_EQ(call<int>("MONERO_AddressBook_lookupPaymentID", book, kPaymentId), -1);

    EXPECT_TRUE(call<bool>("MONERO_AddressBook_setDescription", book, size_t{1}, "shop"));
    EXPECT_FALSE(call<bool>("MONERO_AddressBook_setDescription", book, size_t{5}, "past the end"));
    EXPECT_TRUE(call<bool>("MONERO_AddressBook_deleteRow", book, size_t{0}));
    // The rows left are numbered again from 0.
    ASSERT_EQ(call<int>("MONERO_AddressBook_getAll_size", book), 1);
    row = call<void*>("MONERO_AddressBook_getAll_byIndex", book, 0);
    EXPECT_EQ(call<size_t>("MONERO_AddressBookRow_getRowId", row), 0u);
    EXPECT_EQ(text("MONERO_AddressBookRow_getAddress", row), kIntegrated);
    EXPECT_EQ(text("MONERO_AddressBookRow_getDescription", row), "shop");
    call<void>("MONERO_AddressBook_refresh", book);
    EXPECT_EQ(call<int>("MONERO_AddressBook_getAll_size", book), 1);
}

TEST_F(DrazmelListsTest, AttributesNotesSignaturesAndTheMultisigRecordOfAnOrdinaryWallet) {
    EXPECT_EQ(text("MONERO_Wallet_getCacheAttribute", m_wallet, "qovawallet.passphrase"), "");
    EXPECT_TRUE(call<bool>("MONERO_Wallet_setCacheAttribute", m_wallet, "qovawallet.passphrase", "offset"));
    EXPECT_EQ(text("MONERO_Wallet_getCacheAttribute", m_wallet, "qovawallet.passphrase"), "offset");
    // The cache document lists the attributes set so far, their texts escaped; the passphrase stays out.
    ASSERT_TRUE(call<bool>("MONERO_Wallet_setCacheAttribute", m_wallet, "shop", "a: ,\"b\""));
    const auto cache = nlohmann::json::parse(text("MONERO_Wallet_serializeCacheToJson", m_wallet));
    EXPECT_EQ(cache.at("version"), 2);
    EXPECT_EQ(cache.at("m_attributes").at("shop"), "a: ,\"b\"");
    EXPECT_FALSE(cache.at("m_attributes").contains("qovawallet.passphrase"));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_setUserNote", m_wallet, "short", "note"));
    const std::string txid(64, 'a');
    EXPECT_TRUE(call<bool>("MONERO_Wallet_setUserNote", m_wallet, txid.c_str(), "note"));
    EXPECT_EQ(text("MONERO_Wallet_getUserNote", m_wallet, txid.c_str()), "note");

    const std::string signature = text("MONERO_Wallet_signMessage", m_wallet, "hello", "");
    EXPECT_FALSE(signature.empty());
    EXPECT_TRUE(
        call<bool>("MONERO_Wallet_verifySignedMessage", m_wallet, "hello", kAddress, signature.c_str()));
    EXPECT_FALSE(
        call<bool>("MONERO_Wallet_verifySignedMessage", m_wallet, "hullo", kAddress, signature.c_str()));
    EXPECT_EQ(text("MONERO_Wallet_getTxKey", m_wallet, txid.c_str()), "");

    void* state = call<void*>("MONERO_Wallet_multisig", m_wallet);
    EXPECT_FALSE(call<bool>("MONERO_MultisigState_isMultisig", state));
    EXPECT_FALSE(call<bool>("MONERO_MultisigState_isReady", state));
    EXPECT_EQ(call<uint32_t>("MONERO_MultisigState_threshold", state), 0u);
    EXPECT_EQ(call<uint32_t>("MONERO_MultisigState_total", state), 0u);
    EXPECT_EQ(text("MONERO_Wallet_exportMultisigImages", m_wallet), "");
    EXPECT_NE(call<int>("MONERO_Wallet_status", m_wallet), 0);

    EXPECT_EQ(call<int>("MONERO_Wallet_getDeviceType", m_wallet), 0);
    EXPECT_EQ(text("MONERO_Wallet_exportTrezorTdis", m_wallet), "{\"tdis\":[]}");
    EXPECT_FALSE(call<bool>("MONERO_Wallet_importTrezorEncryptedKeyImagesJson", m_wallet, "not json"));
    EXPECT_NE(text("MONERO_Wallet_errorString", m_wallet), "");
}

TEST_F(DrazmelListsTest, TwoWalletsBecomeATwoOfTwoMultisigWallet) {
    void* a =
        call<void*>("MONERO_WalletManager_createWallet", m_manager, at("a").c_str(), "pa", "English", 0);
    void* b =
        call<void*>("MONERO_WalletManager_createWallet", m_manager, at("b").c_str(), "pb", "English", 0);
    expectOk(a);
    expectOk(b);
    EXPECT_EQ(call<size_t>("MONERO_Wallet_importMultisigImages", a, "zz", "|"), 0u);
    EXPECT_EQ(text("MONERO_Wallet_exchangeMultisigKeys", a, "x", "|", false), "");
    const std::string firstA = text("MONERO_Wallet_getMultisigInfo", a);
    const std::string firstB = text("MONERO_Wallet_getMultisigInfo", b);
    ASSERT_FALSE(firstA.empty());
    ASSERT_FALSE(firstB.empty());
    std::string fromA = text("MONERO_Wallet_makeMultisig", a, firstB.c_str(), "|", uint32_t{2});
    std::string fromB = text("MONERO_Wallet_makeMultisig", b, firstA.c_str(), "|", uint32_t{2});
    const auto ready = [&](void* wallet) {
        return call<bool>("MONERO_MultisigState_isReady", call<void*>("MONERO_Wallet_multisig", wallet));
    };
    for (int round = 0; round < 4 && !(ready(a) && ready(b)); ++round) {
        const std::string nextA =
            ready(a) ? "" : text("MONERO_Wallet_exchangeMultisigKeys", a, fromB.c_str(), "|", false);
        const std::string nextB =
            ready(b) ? "" : text("MONERO_Wallet_exchangeMultisigKeys", b, fromA.c_str(), "|", false);
        fromA = nextA;
        fromB = nextB;
    }
    for (void* wallet : {a, b}) {
        void* state = call<void*>("MONERO_Wallet_multisig", wallet);
        EXPECT_TRUE(call<bool>("MONERO_MultisigState_isMultisig", state));
        EXPECT_TRUE(call<bool>("MONERO_MultisigState_isReady", state));
        EXPECT_EQ(call<uint32_t>("MONERO_MultisigState_threshold", state), 2u);
        EXPECT_EQ(call<uint32_t>("MONERO_MultisigState_total", state), 2u);
        EXPECT_EQ(text("MONERO_Wallet_publicMultisigSignerKey", wallet).size(), 64u);
        EXPECT_FALSE(call<bool>("MONERO_Wallet_hasMultisigPartialKeyImages", wallet));
        EXPECT_EQ(call<void*>("MONERO_Wallet_restoreMultisigTransaction", wallet, "00"), nullptr);
    }
    EXPECT_EQ(text("MONERO_Wallet_address", a, uint64_t{0}, uint64_t{0}),
              text("MONERO_Wallet_address", b, uint64_t{0}, uint64_t{0}));
    for (void* wallet : {a, b})
        EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, false));
}

TEST_F(DrazmelListsTest, BackgroundSyncIsSetUpForItsOwnPasswordWhateverTypeIsNamed) {
    // The layer refuses an unknown type by name; the export never hands it one.
    EXPECT_FALSE(call<bool>("MONERO_Wallet_setupBackgroundSync", m_wallet, 7, "", ""));
    const std::string error = text("MONERO_Wallet_errorString", m_wallet);
    EXPECT_EQ(error.find("Unknown background sync type"), std::string::npos) << error;
    EXPECT_NE(error.find("background sync is not available in this build"), std::string::npos) << error;
    EXPECT_FALSE(call<bool>("MONERO_Wallet_startBackgroundSync", m_wallet));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_stopBackgroundSync", m_wallet, ""));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_isBackgroundSyncing", m_wallet));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_isBackgroundWallet", m_wallet));
    EXPECT_EQ(call<int>("MONERO_Wallet_getBackgroundSyncType", m_wallet), 0);
}

TEST(DrazmelLedgerRelay, AnAnswerWithNoExchangeWaitingIsKeptForTheHostToRead) {
    call<void>("MONERO_Wallet_setLedgerCallback",
               static_cast<void (*)(unsigned char*, unsigned int)>([](unsigned char*, unsigned int) {}));
    unsigned char answer[] = {0x90, 0x00, 0x42};
    call<void>("MONERO_Wallet_setDeviceReceivedData", static_cast<unsigned char*>(answer), sizeof answer);
    answer[2] = 0;
    ASSERT_EQ(call<size_t>("MONERO_Wallet_getReceivedFromDeviceLength"), 3u);
    const unsigned char* kept = call<unsigned char*>("MONERO_Wallet_getReceivedFromDevice");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[2], 0x42);
    EXPECT_FALSE(call<bool>("MONERO_Wallet_getWaitsForDeviceReceive"));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_getWaitsForDeviceSend"));
}

} // namespace
