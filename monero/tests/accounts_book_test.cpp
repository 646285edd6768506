// Accounts, subaddresses, the address book, cache attributes and user notes over the real wallet library,
// with monero-wallet-rpc deriving the same addresses and reading the same per-account balances.

#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using Monero::AddressBook;
using Monero::Wallet;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

class MoneroAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        fs::create_directories(m_dir.path() + "/home");
        m_manager = WalletManagerFactory::getWalletManager();
        m_wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
        ASSERT_EQ(m_wallet->status(), Wallet::Status_Ok) << m_wallet->errorString();
    }
    void TearDown() override {
        if (m_wallet)
            m_manager->closeWallet(m_wallet, false);
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
    Wallet* m_wallet = nullptr;
};

TEST_F(MoneroAccounts, AccountsAndSubaddressesAreTheIndependentWalletsWithTheirLabels) {
    m_wallet->addSubaddressAccount("Savings");
    m_wallet->addSubaddress(0, "shop");
    m_wallet->addSubaddress(1, "rent");
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Ok) << m_wallet->errorString();
    EXPECT_EQ(m_wallet->numSubaddressAccounts(), 2u);
    EXPECT_EQ(m_wallet->numSubaddresses(0), 2u);
    EXPECT_EQ(m_wallet->numSubaddresses(1), 2u);
    EXPECT_EQ(m_wallet->numSubaddresses(2), 0u);
    EXPECT_EQ(m_wallet->getSubaddressLabel(0, 0), "Primary account");
    EXPECT_EQ(m_wallet->getSubaddressLabel(1, 0), "Savings");
    EXPECT_EQ(m_wallet->getSubaddressLabel(1, 1), "rent");

    qv::test::MoneroWalletRpc rpc(m_dir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("create_account", {{"label", "Savings"}});
    rpc.rpc("create_address", {{"account_index", 0}, {"label", "shop"}});
    rpc.rpc("create_address", {{"account_index", 1}, {"label", "rent"}});
    for (uint32_t account = 0; account < 2; ++account) {
        const auto there =
            rpc.rpc("get_address", {{"account_index", account}, {"address_index", {0, 1}}})["addresses"];
        ASSERT_EQ(there.size(), 2u);
        for (uint32_t index = 0; index < 2; ++index)
            EXPECT_EQ(m_wallet->address(account, index), there[index]["address"]) << account << "/" << index;
    }

    // The rows show the tables as of their last refresh.
    Monero::Subaddress* subaddresses = m_wallet->subaddress();
    EXPECT_EQ(subaddresses, m_wallet->subaddress());
    EXPECT_TRUE(subaddresses->getAll().empty());
    subaddresses->refresh(1);
    ASSERT_EQ(subaddresses->getAll().size(), 2u);
    EXPECT_EQ(subaddresses->getAll()[1]->getRowId(), 1u);
    EXPECT_EQ(subaddresses->getAll()[1]->getAddress(), m_wallet->address(1, 1));
    EXPECT_EQ(subaddresses->getAll()[1]->getLabel(), "rent");
    subaddresses->addRow(1, "car");
    ASSERT_EQ(subaddresses->getAll().size(), 3u);
    EXPECT_EQ(subaddresses->getAll()[2]->getLabel(), "car");
    subaddresses->setLabel(1, 2, "bike");
    EXPECT_EQ(subaddresses->getAll()[2]->getLabel(), "bike");
    subaddresses->setLabel(1, 9, "nowhere"); // logged, rows unchanged
    EXPECT_EQ(subaddresses->getAll().size(), 3u);
    subaddresses->refresh(7);
    EXPECT_TRUE(subaddresses->getAll().empty());

    Monero::SubaddressAccount* accounts = m_wallet->subaddressAccount();
    accounts->addRow("Travel");
    const auto rows = accounts->getAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->getRowId(), 2u);
    EXPECT_EQ(rows[2]->getLabel(), "Travel");
    EXPECT_EQ(rows[2]->getAddress(), m_wallet->address(2, 0));
    EXPECT_EQ(rows[2]->getBalance(), "0.000000000000");
    EXPECT_EQ(rows[2]->getUnlockedBalance(), "0.000000000000");
    // An account's label is its address 0's.
    accounts->setLabel(2, "Holidays");
    EXPECT_EQ(accounts->getAll()[2]->getLabel(), "Holidays");
    EXPECT_EQ(m_wallet->getSubaddressLabel(2, 0), "Holidays");
}

TEST_F(MoneroAccounts, LabelAndAddErrorsCarryTheLibrarysText) {
    m_wallet->setSubaddressLabel(0, 5, "x");
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Error);
    EXPECT_EQ(m_wallet->errorString().rfind("Failed to set subaddress label: ", 0), 0u)
        << m_wallet->errorString();
    m_wallet->addSubaddress(4, "x");
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Error);
    EXPECT_FALSE(m_wallet->errorString().empty());
    EXPECT_EQ(m_wallet->numSubaddresses(4), 0u);
    // The library answers an empty label for an index it does not have.
    EXPECT_EQ(m_wallet->getSubaddressLabel(3, 3), "");
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Ok);
}

TEST_F(MoneroAccounts, TheAddressBookAddsChecksDescribesDeletesAndLooksUp) {
    AddressBook* book = m_wallet->addressBook();
    EXPECT_EQ(book, m_wallet->addressBook());
    EXPECT_EQ(book->lookupPaymentID(""), -1);
    m_wallet->addSubaddress(0, "own");
    const std::string subaddress = m_wallet->address(0, 1);

    Wallet* testnet = m_manager->createWallet(at("testnet"), "", "English", Monero::TESTNET);
    const std::string testnetAddress = testnet->address();
    m_manager->closeWallet(testnet, false);

    const struct {
        std::string address;
        std::string paymentId;
        bool added;
        int code;
        std::string error;
    } cases[] = {
        {kOtherAddress, "", true, AddressBook::Status_Ok, ""},
        {kIntegrated, "", true, AddressBook::Status_Ok, ""},
        {subaddress, "", true, AddressBook::Status_Ok, ""},
        {testnetAddress, "", false, AddressBook::Invalid_Address, "Invalid destination address"},
        {"not an address", "0000000000000000", false, AddressBook::Invalid_Address,
         "Invalid destination address"},
        {kOtherAddress, "0000000000000000", false, AddressBook::InvalidPaymentId,
         "Payment ID supplied: this is obsolete"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(book->addRow(each.address, each.paymentId, "note of " + each.address), each.added);
        EXPECT_EQ(book->errorCode(), each.code) << each.address;
        EXPECT_EQ(book->errorString(), each.error) << each.address;
    }
    auto rows = book->getAll();
    ASSERT_EQ(rows.size(), 3u);
    const std::string addresses[] = {kOtherAddress, kIntegrated, subaddress};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->getRowId(), i);
        EXPECT_EQ(rows[i]->getAddress(), addresses[i]);
        EXPECT_EQ(rows[i]->getDescription(), "note of " + addresses[i]);
        EXPECT_EQ(rows[i]->getPaymentId(), "");
    }

    EXPECT_FALSE(book->setDescription(3, "past the end"));
    EXPECT_EQ(book->errorCode(), AddressBook::Status_Ok);
    EXPECT_EQ(book->errorString(), "");
    EXPECT_TRUE(book->setDescription(1, "shop"));
    EXPECT_EQ(book->getAll()[1]->getDescription(), "shop");
    EXPECT_EQ(book->getAll()[1]->getAddress(), kIntegrated);

    // Rows carry no payment id: only the empty one and its long form match, at the first row.
    EXPECT_EQ(book->lookupPaymentID(""), 0);
    EXPECT_EQ(book->lookupPaymentID(std::string(64, '0')), 0);
    EXPECT_EQ(book->lookupPaymentID(kPaymentId), -1);
    EXPECT_EQ(book->lookupPaymentID(std::string(65, '0')), -1);
    EXPECT_EQ(book->lookupPaymentID(std::string(500, 'a')), -1);

    EXPECT_TRUE(book->deleteRow(0));
    rows = book->getAll();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->getRowId(), 0u);
    EXPECT_EQ(rows[0]->getAddress(), kIntegrated);
    EXPECT_EQ(rows[1]->getRowId(), 1u);
    EXPECT_FALSE(book->deleteRow(2));

    // The book is saved with the wallet and shown again when it opens.
    ASSERT_TRUE(m_wallet->store(""));
    ASSERT_TRUE(m_manager->closeWallet(m_wallet, false));
    m_wallet = m_manager->openWallet(at("w"), "", Monero::MAINNET);
    ASSERT_EQ(m_wallet->status(), Wallet::Status_Ok) << m_wallet->errorString();
    ASSERT_EQ(m_wallet->addressBook()->getAll().size(), 2u);
    EXPECT_EQ(m_wallet->addressBook()->getAll()[0]->getDescription(), "shop");
}

TEST_F(MoneroAccounts, CacheAttributesAndUserNotesAreKeptWithTheWallet) {
    EXPECT_EQ(m_wallet->getCacheAttribute("never set"), "");
    EXPECT_TRUE(m_wallet->setCacheAttribute("qovawallet.passphrase", "first"));
    EXPECT_TRUE(m_wallet->setCacheAttribute("qovawallet.passphrase", "second"));
    EXPECT_EQ(m_wallet->getCacheAttribute("qovawallet.passphrase"), "second");

    const std::string txid(64, 'b');
    EXPECT_EQ(m_wallet->getUserNote(txid), "");
    EXPECT_FALSE(m_wallet->setUserNote(std::string(63, 'b'), "short id"));
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Ok);
    EXPECT_EQ(m_wallet->getUserNote(std::string(63, 'b')), "");
    EXPECT_TRUE(m_wallet->setUserNote(txid, "rent for May"));
    EXPECT_EQ(m_wallet->getUserNote(txid), "rent for May");

    ASSERT_TRUE(m_wallet->store(""));
    ASSERT_TRUE(m_manager->closeWallet(m_wallet, false));
    m_wallet = m_manager->openWallet(at("w"), "", Monero::MAINNET);
    EXPECT_EQ(m_wallet->getCacheAttribute("qovawallet.passphrase"), "second");
    EXPECT_EQ(m_wallet->getUserNote(txid), "rent for May");
    EXPECT_TRUE(m_wallet->isDeterministic());
    EXPECT_FALSE(m_wallet->watchOnly());
}

TEST_F(MoneroAccounts, PerAccountBalancesAreTheIndependentWallets) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});
    const std::string savings = rpc.rpc("create_account", {{"label", "Savings"}})["address"];
    const std::string moved =
        rpc.rpc("transfer", {{"destinations", {{{"amount", 3000000000000ull}, {"address", savings}}}},
                             {"account_index", 0},
                             {"ring_size", 16}})["tx_hash"];
    ASSERT_TRUE(node.mineTransaction(moved, kOtherAddress));
    rpc.rpc("refresh");

    m_wallet->addSubaddressAccount("Savings");
    ASSERT_EQ(m_wallet->address(1, 0), savings);
    ASSERT_TRUE(m_wallet->init(node.rpcAddress()));
    PassCounter passes;
    ASSERT_TRUE(synchronise(m_wallet, passes, node.rpc("get_block_count")["count"]));

    Monero::SubaddressAccount* accounts = m_wallet->subaddressAccount();
    accounts->refresh();
    ASSERT_EQ(accounts->getAll().size(), 2u);
    for (uint32_t account = 0; account < 2; ++account) {
        const auto there = rpc.rpc("get_balance", {{"account_index", account}});
        EXPECT_EQ(m_wallet->balance(account), there["balance"].get<uint64_t>()) << account;
        EXPECT_EQ(m_wallet->unlockedBalance(account), there["unlocked_balance"].get<uint64_t>()) << account;
        EXPECT_EQ(accounts->getAll()[account]->getBalance(),
                  Wallet::displayAmount(there["balance"].get<uint64_t>()));
        EXPECT_EQ(accounts->getAll()[account]->getUnlockedBalance(),
                  Wallet::displayAmount(there["unlocked_balance"].get<uint64_t>()));
    }
    EXPECT_EQ(m_wallet->balance(1), 3000000000000ull);
    EXPECT_EQ(accounts->getAll()[1]->getLabel(), "Savings");
}

} // namespace
