// Accounts of the engine: which wallets have them, start-up, balances seeded at open, the periodic
// save and the account switch.

#include "electrum_wallet_test_support.h"

#include "core/wallet_directories.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/tx/address_script.h"

namespace qv::test {
namespace {

struct Build {
    std::optional<DerivationType> derivation = DerivationType::bip39;
    bool seeded = true;
    std::optional<HardwareWalletType> hardware{};
    std::vector<AddressRecordPtr> records{};
    std::optional<ElectrumBalance> initialBalance{};
};

class AccountsTest : public EngineFixture {
protected:
    // The engine as a coin class makes it: keys first, then the address book over the engine's keys.
    TestElectrumWallet& build(const Build& b = {}, const btc::Network& network = btc::bitcoinMainnet(),
                              WalletType type = WalletType::bitcoin) {
        info = WalletInfo::external(QStringLiteral("accounts"), QStringLiteral("accounts"), type, false, 0,
                                    QDateTime::currentDateTime(), QString(), QString(), false, std::nullopt,
                                    b.hardware);
        info->id = WalletBase::idFor(info->name, type);
        info->save();
        info->getAccounts(); // a stored wallet always has its primary account
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = b.derivation;
        p.password = QStringLiteral("pw");
        p.network = &network;
        if (b.seeded)
            p.seedBytes = qvcommon::bip39::toSeed(kTestMnemonic);
        else
            p.xpub = QString::fromStdString(testRoot().derivePath("m/84'/0'/0'").neutered().toXpub());
        p.initialBalance = b.initialBalance;
        p.encryptionFileUtils = files;
        p.unspentCoinsInfo = coins;
        wallet = std::make_unique<TestElectrumWallet>(std::move(p));
        auto params = wallet->addressBookParams();
        params.initialAddresses = b.records;
        book = std::make_shared<BitcoinWalletAddresses>(std::move(params));
        wallet->setWalletAddresses(book);
        wallet->timings.autoSave = std::chrono::milliseconds(100);
        return *wallet;
    }
    static AddressRecordPtr funded(int account, qint64 amount) {
        const auto& net = btc::bitcoinMainnet();
        const HdNode chain = accountNode(BitcoinAddressType::p2wpkh, account, net).derive(0);
        BitcoinAddressRecord::Options o;
        o.accountIndex = account;
        o.balance = amount;
        return std::make_shared<BitcoinAddressRecord>(generateP2WPKHAddress(chain, 0, net), 0, &net,
                                                      BitcoinAddressType::p2wpkh, o);
    }
    static qint64 confirmedOf(const ElectrumBalance& b) {
        return b.confirmed().amount().convert_to<qint64>();
    }
    qint64 shownConfirmed() const { return confirmedOf(wallet->currentBalance()); }
    QStringList historyRequests() const {
        QStringList out;
        for (const auto& r : server.requestsFor(QStringLiteral("blockchain.scripthash.get_history")))
            out << r.params.at(0).toString();
        return out;
    }

    std::shared_ptr<WalletInfo> info;
    FakeElectrumServer server;
};

TEST_F(AccountsTest, OnlyBitcoinSoftwareWalletsOfBip39SeedsHaveSeveralAccounts) {
    struct Case {
        const char* name;
        Build build;
        const btc::Network* network;
        WalletType type;
        bool accounts;
    };
    const Case cases[] = {
        {"bitcoin bip39", {}, &btc::bitcoinMainnet(), WalletType::bitcoin, true},
        {"bitcoin electrum seed",
         {.derivation = DerivationType::electrum},
         &btc::bitcoinMainnet(),
         WalletType::bitcoin,
         false},
        {"watch-only", {.seeded = false}, &btc::bitcoinMainnet(), WalletType::bitcoin, false},
        {"ledger",
         {.seeded = false, .hardware = HardwareWalletType::ledger},
         &btc::bitcoinMainnet(),
         WalletType::bitcoin,
         false},
        {"litecoin", {}, &btc::litecoinMainnet(), WalletType::litecoin, false},
        {"dogecoin", {}, &btc::dogecoinMainnet(), WalletType::dogecoin, false},
    };
    for (const auto& c : cases) {
        auto& w = build(c.build, *c.network, c.type);
        info->addAccount(1, QStringLiteral("Account 1"));
        info->addAccount(2, QStringLiteral("Account 2"));
        EXPECT_EQ(w.hasAccountsSupport(), c.accounts) << c.name;
        EXPECT_EQ(w.loadAccountIndexes(), (c.accounts ? QList<int>{0, 1, 2} : QList<int>{0})) << c.name;
        info->isMultiAccountsEnabled = true;
        EXPECT_EQ(w.isInitialBitcoinAccountsSync(), c.accounts) << c.name;
        info->accountDiscoveryLimit = 3;
        EXPECT_FALSE(w.isInitialBitcoinAccountsSync()) << c.name;
    }
}

TEST_F(AccountsTest, StartUpPreparesEveryStoredAccountAndSavesEveryMinute) {
    auto& w = build();
    info->addAccount(1, QStringLiteral("Account 1"));
    runTask(w.init());
    EXPECT_EQ(book->accountIndexes, (QList<int>{0, 1}));
    EXPECT_EQ(w.receiveHdByAccount.at(1).size(), 1u);
    EXPECT_EQ(w.changeHdByAccount.at(1).at(BitcoinAddressType::p2wpkh).publicKey(),
              testRoot().derivePath("m/84'/0'/1'/1").publicKey());
    EXPECT_TRUE(std::ranges::any_of(book->allAddresses(), [](const AddressRecordPtr& r) {
        return r->accountIndex == 1 && r->type == BitcoinAddressType::p2wpkh;
    }));
    EXPECT_EQ(w.saves, 1);
    EXPECT_TRUE(files->files.contains(pathForWallet(info->name, info->type)));
    EXPECT_EQ(w.loadCurrentAccount().label, QStringLiteral("Primary account"));

    ASSERT_TRUE(waitUntil([&] { return w.saves >= 3; }, std::chrono::milliseconds(3000)));
    runTask(w.close(false));
    const int saves = w.saves;
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(w.saves, saves);
}

TEST_F(AccountsTest, BalancesAtOpenComeFromTheRecordsElseFromTheWalletFile) {
    const auto btc = CryptoCurrency::deserialize(currency_raw::btc);
    auto& a = build({.records = {funded(0, 700), funded(1, 300)}});
    info->addAccount(1, QStringLiteral("Account 1"));
    runTask(a.init());
    EXPECT_EQ(confirmedOf(a.balanceForAccount(0)), 700);
    EXPECT_EQ(confirmedOf(a.balanceForAccount(1)), 300);
    EXPECT_EQ(shownConfirmed(), 700);

    // Records without balances: the wallet file's balance stands for the current account.
    auto& b = build({.initialBalance = ElectrumBalance(Money(5000, btc), Money(20, btc), Money::zero(btc))});
    runTask(b.init());
    EXPECT_EQ(confirmedOf(b.balanceForAccount(0)), 5000);
    EXPECT_EQ(shownConfirmed(), 5000);
    EXPECT_EQ(b.currentBalance().unconfirmed().amount(), 20);
    EXPECT_EQ(confirmedOf(b.balanceForAccount(9)), 0);
}

TEST_F(AccountsTest, ANewAccountStartsAtZeroAndFetchesItsHistoryAKnownOneOnlyItsCoins) {
    auto& w = build();
    runTask(w.init());
    connect(server.port());
    const auto byType = [](int account) {
        return generateP2WPKHAddress(
            accountNode(BitcoinAddressType::p2wpkh, account, btc::bitcoinMainnet()).derive(0), 0,
            btc::bitcoinMainnet());
    };
    const auto coinRequests = [&] {
        return server.requestsFor(QStringLiteral("blockchain.scripthash.listunspent")).size();
    };

    runTask(w.setCurrentAccount(2));
    EXPECT_TRUE(book->accountIndexes.contains(2));
    EXPECT_EQ(info->currentAccountIndex, 2);
    EXPECT_EQ(book->currentAccountIndex.get(), 2);
    EXPECT_EQ(book->address(), byType(2));
    EXPECT_TRUE(w.accountBalances.contains(2));
    EXPECT_EQ(shownConfirmed(), 0);
    EXPECT_EQ(w.receiveHdByAccount.at(2).at(BitcoinAddressType::p2wpkh).publicKey(),
              testRoot().derivePath("m/84'/0'/2'/0").publicKey());
    const QString account2 =
        electrumScriptHashOfAddress(byType(2), btc::bitcoinMainnet(), BitcoinAddressType::p2wpkh);
    ASSERT_TRUE(waitUntil([&] { return historyRequests().contains(account2) && coinRequests() > 0; }));
    spin(std::chrono::milliseconds(100));

    const auto histories = historyRequests().size();
    const auto coinsBefore = coinRequests();
    runTask(w.setCurrentAccount(0));
    EXPECT_EQ(book->address(), byType(0));
    ASSERT_TRUE(waitUntil([&] { return coinRequests() > coinsBefore; }));
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(historyRequests().size(), histories);
}

TEST_F(AccountsTest, AFirstSyncDiscoversUsedAccountsAndStopsAtTheFirstUnusedOne) {
    auto& w = build();
    info->isMultiAccountsEnabled = true;
    runTask(w.init());
    ASSERT_TRUE(w.isInitialBitcoinAccountsSync());
    server.setTip(100, QStringLiteral("00"));
    // Accounts 0 and 1 have been used, account 2 not: a served transaction pays each first address.
    const auto historyAt = [&](int account, std::uint8_t salt) {
        const QString address = funded(account, 0)->address;
        btc::Transaction tx;
        tx.inputs.push_back({qvcommon::Bytes(32, salt), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFFu, {}});
        tx.outputs.push_back(
            {1000, btc::outputScriptOfAddress(address.toStdString(), btc::bitcoinMainnet())});
        const QString txid = QString::fromStdString(tx.txidHex());
        server.addTransaction(txid, QString::fromStdString(qvcommon::toHex(tx.serialize())));
        const QString sh =
            electrumScriptHashOfAddress(address, btc::bitcoinMainnet(), BitcoinAddressType::p2wpkh);
        server.setHistory(sh, QJsonArray{QJsonObject{{"tx_hash", txid}, {"height", 90}}});
        return sh;
    };
    historyAt(0, 0xb);
    const QString account1 = historyAt(1, 0xa);
    connect(server.port());
    runTask(w.startSync());

    QStringList labels;
    for (const auto& account : info->getAccounts())
        labels << QStringLiteral("%1 %2").arg(account.accountIndex).arg(account.label);
    EXPECT_EQ(labels, (QStringList{"0 Primary account", "1 Account 1"}));
    EXPECT_EQ(info->accountDiscoveryLimit, 3);
    EXPECT_FALSE(w.isInitialBitcoinAccountsSync());
    EXPECT_EQ(book->accountIndexes, (QList<int>{0, 1}));
    EXPECT_TRUE(std::ranges::none_of(book->allAddresses(),
                                     [](const AddressRecordPtr& r) { return r->accountIndex == 2; }));
    EXPECT_TRUE(historyRequests().contains(account1));
}

} // namespace
} // namespace qv::test
