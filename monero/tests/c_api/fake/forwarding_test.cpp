// What the forwarders hand the layer and how they write its lists back, on the scripted engine and on
// scripted layer objects.

#include "../../layer_fixtures.h"
#include "../../material.h"
#include "wallet2_api_c.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace drazmel_test;

namespace {

std::string taken(const char* text) {
    std::string copy(text);
    MONERO_free(const_cast<char*>(text));
    return copy;
}

// A wallet over the scripted engine that records what the exports ask of it.
class RecordingWallet final : public Monero::WalletImpl {
public:
    RecordingWallet()
        : Monero::WalletImpl(std::make_unique<qv::test::FakeMoneroEngine>(script), Monero::MAINNET) {}

    Monero::PendingTransaction*
    createTransactionMultDest(const std::vector<std::string>& destinations, const std::string& paymentId,
                              Monero::optional<std::vector<uint64_t>> amounts, uint32_t mixinCount,
                              Monero::PendingTransaction::Priority priority, uint32_t account,
                              std::set<uint32_t> indices, const std::set<std::string>& preferred) override {
        seenDestinations = destinations;
        seenAmounts = amounts;
        seenPriority = priority;
        seenIndices = indices;
        seenPreferred = preferred;
        return WalletImpl::createTransactionMultDest(destinations, paymentId, amounts, mixinCount, priority,
                                                     account, indices, preferred);
    }
    Monero::PendingTransaction* createTransaction(const std::string& destination,
                                                  const std::string& paymentId,
                                                  Monero::optional<uint64_t> amount, uint32_t mixinCount,
                                                  Monero::PendingTransaction::Priority priority,
                                                  uint32_t account, std::set<uint32_t> indices,
                                                  const std::set<std::string>& preferred) override {
        seenAmount = amount;
        seenPriority = priority;
        seenIndices = indices;
        seenPreferred = preferred;
        return WalletImpl::createTransaction(destination, paymentId, amount, mixinCount, priority, account,
                                             indices, preferred);
    }
    bool setupBackgroundSync(BackgroundSyncType type, const std::string& password,
                             const Monero::optional<std::string>& cachePassword) override {
        seenSyncType = type;
        seenCachePassword = cachePassword;
        return WalletImpl::setupBackgroundSync(type, password, cachePassword);
    }

    static inline std::shared_ptr<qv::test::FakeMoneroEngineScript> script =
        std::make_shared<qv::test::FakeMoneroEngineScript>();
    std::vector<std::string> seenDestinations;
    Monero::optional<std::vector<uint64_t>> seenAmounts;
    Monero::optional<uint64_t> seenAmount;
    int seenPriority = -100;
    std::set<uint32_t> seenIndices{99};
    std::set<std::string> seenPreferred;
    int seenSyncType = -1;
    Monero::optional<std::string> seenCachePassword;
};

const std::string kImageA(64, 'a');
const std::string kImageB(64, 'b');

TEST(DrazmelForwarding, DestinationsAmountsAndPreferredInputsAreSplitAsTheirKindsAsk) {
    RecordingWallet wallet;
    const struct {
        const char* destinations;
        const char* amounts;
        std::vector<std::string> expectedDestinations;
        std::vector<uint64_t> expectedAmounts;
    } cases[] = {
        {"", "", {}, {}},
        {"a", "5", {"a"}, {5}},
        {"a|", "1|2", {"a", ""}, {1, 2}},
        {"|", "0|18446744073709551615", {"", ""}, {0, 18446744073709551615u}},
        {"a||b", "1|2|3", {"a", "", "b"}, {1, 2, 3}},
    };
    for (const auto& each : cases) {
        MONERO_Wallet_createTransactionMultDest(&wallet, each.destinations, "|", "", false, each.amounts, "|",
                                                15, 1, 0, "", "|");
        EXPECT_EQ(wallet.seenDestinations, each.expectedDestinations) << each.destinations;
        ASSERT_TRUE(static_cast<bool>(wallet.seenAmounts)) << each.destinations;
        EXPECT_EQ(*wallet.seenAmounts, each.expectedAmounts) << each.amounts;
        EXPECT_TRUE(wallet.seenIndices.empty());
    }
    // Sending all reads no amount at all, not even one that is no number.
    MONERO_Wallet_createTransactionMultDest(&wallet, "a", "|", "", true, "x|", "|", 15, 1, 0, "", "|");
    EXPECT_FALSE(static_cast<bool>(wallet.seenAmounts));

    const std::string repeated = kImageB + "|" + kImageA + "|" + kImageB;
    MONERO_Wallet_createTransactionMultDest(&wallet, "a", "|", "", true, "", "|", 15, 1, 0, repeated.c_str(),
                                            "|");
    EXPECT_EQ(wallet.seenPreferred, (std::set<std::string>{kImageA, kImageB}));
    MONERO_Wallet_createTransaction(&wallet, kOtherAddress, "", 0, 15, 1, 0,
                                    (kImageA + ";" + kImageA).c_str(), ";");
    EXPECT_EQ(wallet.seenPreferred, std::set<std::string>{kImageA});
    MONERO_Wallet_createTransaction(&wallet, kOtherAddress, "", 0, 15, 1, 0, "", "|");
    EXPECT_TRUE(wallet.seenPreferred.empty());
}

TEST(DrazmelForwarding, AmountZeroSendsAllAndUnequalListsAreRefusedByTheWallet) {
    RecordingWallet wallet;
    MONERO_Wallet_createTransaction(&wallet, kOtherAddress, "", 0, 15, 1, 0, "", "|");
    EXPECT_FALSE(static_cast<bool>(wallet.seenAmount));
    MONERO_Wallet_createTransaction(&wallet, kOtherAddress, "", 5, 15, 1, 0, "", "|");
    ASSERT_TRUE(static_cast<bool>(wallet.seenAmount));
    EXPECT_EQ(*wallet.seenAmount, 5u);
    EXPECT_TRUE(wallet.seenIndices.empty());

    void* unequal = MONERO_Wallet_createTransactionMultDest(&wallet, "a|b", "|", "", false, "1|2|3", "|", 15,
                                                            1, 0, "", "|");
    ASSERT_NE(unequal, nullptr);
    EXPECT_EQ(MONERO_PendingTransaction_status(unequal), 1);
    EXPECT_EQ(taken(MONERO_PendingTransaction_errorString(unequal)), "Destinations and amounts are unequal");
    void* twoForAll = MONERO_Wallet_createTransactionMultDest(
        &wallet, (std::string(kOtherAddress) + "|" + kAddress).c_str(), "|", "", true, "", "|", 15, 1, 0, "",
        "|");
    EXPECT_EQ(taken(MONERO_PendingTransaction_errorString(twoForAll)),
              "Sending all requires one destination address");
}

TEST(DrazmelForwarding, PriorityCodesOutsideOneToThreeBecomeTheDefault) {
    RecordingWallet wallet;
    const std::pair<int, int> cases[] = {{4, 0}, {0, 0}, {-1, 0}, {99, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& [code, expected] : cases) {
        MONERO_Wallet_createTransaction(&wallet, kOtherAddress, "", 5, 15, code, 0, "", "|");
        EXPECT_EQ(wallet.seenPriority, expected) << code;
        MONERO_Wallet_createTransactionMultDest(&wallet, "a", "|", "", false, "1", "|", 15, code, 0, "", "|");
        EXPECT_EQ(wallet.seenPriority, expected) << code;
    }
}

TEST(DrazmelForwarding, BackgroundSyncIsSetUpWithItsOwnPasswordWhateverTheType) {
    for (const int type : {0, 1, 2, 7}) {
        RecordingWallet wallet;
        MONERO_Wallet_setupBackgroundSync(&wallet, type, "password", "");
        EXPECT_EQ(wallet.seenSyncType, Monero::Wallet::BackgroundSync_CustomPassword) << type;
        ASSERT_TRUE(static_cast<bool>(wallet.seenCachePassword));
        EXPECT_EQ(*wallet.seenCachePassword, "");
    }
}

TEST(DrazmelForwardingDeathTest, ANumberListWithAnEmptyLastItemTakesTheLastResortPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RecordingWallet wallet;
            MONERO_Wallet_createTransactionMultDest(&wallet, "a|b", "|", "", false, "1|", "|", 15, 1, 0, "",
                                                    "|");
        },
        "^Exception caught in function: MONERO_Wallet_createTransactionMultDest at [^\n]*:[0-9]+\nMessage: "
        "stoull\n$");
}

TEST(DrazmelForwarding, TheListenerHearsBlocksFromTheRefreshStartAndEveryThousandBefore) {
    FakeEngineWallet f;
    f.script->daemonHeight = 4000;
    f.script->daemonTargetHeight = 4000;
    f.script->synced = true;
    void* listener = MONERO_qv_getWalletListener(f.wallet.get());
    MONERO_Wallet_init(f.wallet.get(), "127.0.0.1:1", 0, "", "", false, false, "");
    // After the set-up, which moves a new wallet's start to the daemon's height.
    MONERO_Wallet_setRefreshFromBlockHeight(f.wallet.get(), 3000);
    const std::pair<uint64_t, uint64_t> events[] = {{1500, 0}, {2000, 2000}, {3001, 3001}};
    for (const auto& [height, expected] : events) {
        // Each pass runs with the library's refresh switched on, as a running wallet has it.
        f.script->refreshEnabled = true;
        f.script->refreshEvents = {[height](monero_wallet::EngineEvents& e) { e.newBlock(height); }};
        ASSERT_TRUE(MONERO_Wallet_refresh(f.wallet.get()))
            << taken(MONERO_Wallet_errorString(f.wallet.get()));
        EXPECT_EQ(MONERO_qv_WalletListener_height(listener), expected) << height;
    }
    EXPECT_TRUE(MONERO_qv_WalletListener_isNeedToRefresh(listener));
}

// Layer objects with fixed lists, to read the joins.
class ListedPending final : public Monero::PendingTransaction {
public:
    int status() const override { return 0; }
    std::string errorString() const override { return {}; }
    bool commit(const std::string&, bool) override { return false; }
    std::string commitUR(int) override { return {}; }
    std::string commitTrezor(uint64_t index) override { return std::to_string(index); }
    uint64_t amount() const override { return 0; }
    uint64_t dust() const override { return 0; }
    uint64_t fee() const override { return 0; }
    std::vector<std::string> txid() const override { return texts; }
    uint64_t txCount() const override { return 0; }
    std::vector<uint32_t> subaddrAccount() const override { return accounts; }
    std::vector<std::set<uint32_t>> subaddrIndices() const override { return sets; }
    std::string multisigSignData() override { return {}; }
    void signMultisigTx() override {}
    std::vector<std::string> signersKeys() const override { return texts; }
    std::vector<std::string> hex() const override { return texts; }
    std::vector<std::string> txKey() const override { return texts; }

    std::vector<std::string> texts;
    std::vector<uint32_t> accounts;
    std::vector<std::set<uint32_t>> sets;
};

TEST(DrazmelForwarding, ListsAreJoinedWithTheCallersSeparator) {
    ListedPending pending;
    EXPECT_EQ(taken(MONERO_PendingTransaction_txid(&pending, "|")), "");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrAccount(&pending, "|")), "");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrIndices(&pending, "|")), "");
    pending.texts = {"a"};
    pending.accounts = {7};
    pending.sets = {{}};
    EXPECT_EQ(taken(MONERO_PendingTransaction_txid(&pending, "|")), "a");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrAccount(&pending, "|")), "7");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrIndices(&pending, "|")), "{{}}");
    pending.texts = {"a", "b"};
    pending.accounts = {2, 2, 4294967295u};
    pending.sets = {{1, 0}, {2}};
    EXPECT_EQ(taken(MONERO_PendingTransaction_txid(&pending, "")), "ab");
    EXPECT_EQ(taken(MONERO_PendingTransaction_hex(&pending, ", ")), "a, b");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrAccount(&pending, ",")), "2,2,4294967295");
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrIndices(&pending, "|")), "{{0|1}|{2}}");
    pending.sets = {{1}, {5, 2}};
    EXPECT_EQ(taken(MONERO_PendingTransaction_subaddrIndices(&pending, ";")), "{{1};{2;5}}");
    // The caller's int index is widened with its sign.
    EXPECT_EQ(taken(MONERO_PendingTransaction_commitTrezor(&pending, -1)), "18446744073709551615");
}

class ListedInfo final : public Monero::TransactionInfo {
public:
    int direction() const override { return 0; }
    bool isPending() const override { return false; }
    bool isFailed() const override { return false; }
    bool isCoinbase() const override { return false; }
    uint64_t amount() const override { return 0; }
    uint64_t fee() const override { return 0; }
    uint64_t blockHeight() const override { return 0; }
    std::string description() const override { return {}; }
    std::set<uint32_t> subaddrIndex() const override { return indices; }
    uint32_t subaddrAccount() const override { return 0; }
    std::string label() const override { return {}; }
    uint64_t confirmations() const override { return 0; }
    uint64_t unlockTime() const override { return 0; }
    std::string hash() const override { return {}; }
    std::time_t timestamp() const override { return 0; }
    std::string paymentId() const override { return {}; }
    const std::vector<Transfer>& transfers() const override { return m_transfers; }

    std::set<uint32_t> indices;
    std::vector<Transfer> m_transfers;
};

TEST(DrazmelForwarding, OneIndexSetIsAlwaysJoinedWithACommaAndABlank) {
    ListedInfo info;
    EXPECT_EQ(taken(MONERO_TransactionInfo_subaddrIndex(&info, "|")), "");
    info.indices = {3, 1};
    EXPECT_EQ(taken(MONERO_TransactionInfo_subaddrIndex(&info, "|")), "1, 3");
    EXPECT_EQ(taken(MONERO_TransactionInfo_subaddrIndex(&info, "")), "1, 3");
    info.m_transfers.emplace_back(12, "there");
    EXPECT_EQ(MONERO_TransactionInfo_transfers_count(&info), 1);
    EXPECT_EQ(MONERO_TransactionInfo_transfers_amount(&info, 0), 12u);
    EXPECT_EQ(taken(MONERO_TransactionInfo_transfers_address(&info, 0)), "there");
}

TEST(DrazmelForwarding, TheDeviceProgressRecordIsReadThroughItsOperations) {
    struct Halfway : Monero::DeviceProgress {
        double progress() const override { return 0.5; }
        bool indeterminate() const override { return true; }
    } halfway;
    EXPECT_EQ(MONERO_DeviceProgress_progress(&halfway), 0.5);
    EXPECT_TRUE(MONERO_DeviceProgress_indeterminate(&halfway));
    Monero::DeviceProgress plain;
    EXPECT_EQ(MONERO_DeviceProgress_progress(&plain), 0.0);
    EXPECT_FALSE(MONERO_DeviceProgress_indeterminate(&plain));
}

} // namespace
