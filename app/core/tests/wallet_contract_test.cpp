#include "core/qt_timer_scheduler.h"
#include "core/subaddress.h"
#include "core/transaction_exceptions.h"
#include "core/unspent.h"
#include "core/wallet_base.h"

#include "stub_wallet.h"

#include <QCoroTask>
#include <qvreactive/reaction.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace qv;
using namespace std::chrono_literals;

namespace {

class FakeHistory : public TransactionHistoryBase {
public:
    void addOne(std::shared_ptr<TransactionInfo> tx) override { transactions.set(tx->id(), tx); }
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& txs) override {
        for (const auto& tx : txs)
            addOne(tx);
    }
    QCoro::Task<void> save() override { co_return; }
};

// The receive address of the books below.
const QString kCurrentAddress = QStringLiteral("addr-current");

// A do-nothing wallet (stub_wallet.h) whose accounts, sync and sending the tests look at; what is left to
// the base is what they check.
class FakeWallet : public test::StubWallet {
public:
    FakeWallet(WalletType type, std::optional<HardwareWalletType> hw, bool alwaysAccounts = false,
               bool setHistory = true)
        : StubWallet(nullptr, nullptr, type, hw), m_alwaysAccounts(alwaysAccounts) {
        if (setHistory)
            setTransactionHistory(std::make_shared<FakeHistory>());
    }
    int startSyncCalls = 0;
    int stopSyncCalls = 0;

    WalletAddresses& walletAddresses() override { return m_addresses; }
    bool hasAccountsSupport() const override { return true; }
    bool accountsAlwaysEnabled() const override { return m_alwaysAccounts; }
    QCoro::Task<void> startSync() override {
        ++startSyncCalls;
        co_return;
    }
    QCoro::Task<void> stopSync() override {
        ++stopSyncCalls;
        co_return;
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials>) override {
        throw TransactionNoInputsException("no inputs");
        co_return std::shared_ptr<PendingTransaction>();
    }

private:
    test::OneAddressBook m_addresses{nullptr, kCurrentAddress};
    bool m_alwaysAccounts;
};

class FakeTransaction : public TransactionInfo {
public:
    FakeTransaction() {
        setId("tx-1");
        setAmount(Money::fromInt(5, CryptoCurrency::deserialize(currency_raw::btc)));
        setDirection(TransactionDirection::incoming);
        setIsPending(false);
        setDate(QDateTime::fromSecsSinceEpoch(1'700'000'000));
    }
};

class FakePending : public PendingTransaction {
public:
    explicit FakePending(Money fee) : m_fee(std::move(fee)) {}
    QString id() const override { return "p"; }
    Money amount() const override { return m_fee; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return {}; }
    QString hex() const override { return {}; }
    QCoro::Task<void> commit() override { co_return; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }

private:
    Money m_fee;
};

// A coin-control row: another class naming the same output.
class CoinRow : public UnspentComparable {
public:
    QString address() const override { return "bc1q"; }
    QString hash() const override { return "ab"; }
    qint64 value() const override { return 1000; }
    int vout() const override { return 1; }
    std::optional<QString> keyImage() const override { return std::nullopt; }
};

} // namespace

TEST(WalletBase, IdForUsesTheLowerCaseDisplayName) {
    EXPECT_EQ(WalletBase::idFor("Main", WalletType::bitcoinCash), "bitcoin cash_Main");
    EXPECT_EQ(WalletBase::idFor("A", WalletType::none), "_A");
    EXPECT_EQ(WalletBase::idFor("Gold", WalletType::bsc), "bnb smart chain_Gold");
}

TEST(WalletBase, SigningAndHardwareByDeviceKind) {
    struct Case {
        std::optional<HardwareWalletType> hw;
        bool hardware;
        bool canSign;
    };
    const Case cases[] = {
        {std::nullopt, false, true},
        {HardwareWalletType::ledger, true, true},
        {HardwareWalletType::bitbox, true, true},
        {HardwareWalletType::trezor, true, true},
        {HardwareWalletType::pastelle, false, false},
        {HardwareWalletType::coldcard, false, false},
        {HardwareWalletType::seedsigner, false, false},
        {HardwareWalletType::keystone, false, false},
    };
    for (const auto& c : cases) {
        FakeWallet w(WalletType::bitcoin, c.hw);
        EXPECT_EQ(w.isHardwareWallet(), c.hardware);
        EXPECT_EQ(w.canSignMessages(), c.canSign);
    }
}

TEST(WalletBase, BaseMembers) {
    FakeWallet monero(WalletType::monero, std::nullopt, /*alwaysAccounts=*/true);
    EXPECT_FALSE(monero.canToggleMultiAccounts()) << "accounts always on";
    FakeWallet bitcoin(WalletType::bitcoin, std::nullopt);
    EXPECT_TRUE(bitcoin.canToggleMultiAccounts());
    EXPECT_EQ(bitcoin.currency()->raw(), currency_raw::btc);
    EXPECT_FALSE(bitcoin.hasRescan());
    EXPECT_FALSE(bitcoin.hasCoinControl());
    bitcoin.setEnabledAutoGenerateSubaddress(true);
    EXPECT_FALSE(bitcoin.isEnabledAutoGenerateSubaddress()) << "writes are ignored by the base";
    EXPECT_TRUE(bitcoin.receiveOptionAvailable(ReceivePageOption{"mainnet"}));
    EXPECT_TRUE(isSyncStatus<NotConnectedSyncStatus>(bitcoin.syncStatus.get()));
    EXPECT_FALSE(isSyncStatus<LostConnectionSyncStatus>(bitcoin.syncStatus.get()));

    QCoro::waitFor(bitcoin.stopBackgroundSync("pw"));
    QCoro::waitFor(bitcoin.startBackgroundSync());
    EXPECT_EQ(bitcoin.stopSyncCalls, 1);
    EXPECT_EQ(bitcoin.startSyncCalls, 1);
    EXPECT_TRUE(QCoro::waitFor(bitcoin.checkSocketHealth()));
    // waitFor does not pass exceptions on, so the failure is caught inside a coroutine.
    auto failsToBuild = [](FakeWallet& w) -> QCoro::Task<bool> {
        try {
            co_await w.createTransaction(nullptr);
        } catch (const TransactionGenerationException&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(QCoro::waitFor(failsToBuild(bitcoin)));

    FakeWallet early(WalletType::bitcoin, std::nullopt, false, /*setHistory=*/false);
    EXPECT_THROW(early.transactionHistory(), std::logic_error);
}

TEST(WalletBase, ObservableStatusAndHistory) {
    FakeWallet w(WalletType::litecoin, std::nullopt);
    std::vector<QString> seen;
    auto status = qv::reactive::reaction([&] { return w.syncStatus.get(); },
                                         [&](const SyncStatusPtr& s) { seen.push_back(s->toString()); });
    w.syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    w.syncStatus.set(std::make_shared<SyncedSyncStatus>());
    EXPECT_EQ(seen, (std::vector<QString>{"Connected", "Synced"}));

    int historySize = -1;
    auto history =
        qv::reactive::autorun([&] { historySize = int(w.transactionHistory().transactions.size()); });
    w.transactionHistory().addOne(std::make_shared<FakeTransaction>());
    EXPECT_EQ(historySize, 1);

    const auto ltc = w.currency();
    w.balance.set(ltc, std::make_shared<Balance>(Money::fromInt(10, ltc), Money::zero(ltc)));
    EXPECT_EQ(w.balance.at(ltc)->available().amount(), 10);
    EXPECT_TRUE(w.balance.at(ltc)->frozen().isZero());
}

TEST(TransactionInfo, DefaultsAndFiatText) {
    FakeTransaction tx;
    EXPECT_EQ(tx.txHash(), "tx-1") << "the id stands in for a hash never set";
    EXPECT_EQ(tx.keyIndex(), "tx-1");
    EXPECT_EQ(tx.confirmations(), 0);
    EXPECT_FALSE(tx.fee().has_value());
    EXPECT_EQ(tx.fiatAmount(), "");
    for (auto [in, out] : {std::pair{"12", "12.00"}, {"12.5", "12.5"}, {"12.", "12.00"}}) {
        tx.changeFiatAmount(in);
        EXPECT_EQ(tx.fiatAmount(), out);
    }
    tx.setTxHash("hash");
    EXPECT_EQ(tx.txHash(), "hash");

    class Unset : public TransactionInfo {};
    Unset unset;
    EXPECT_THROW(unset.id(), std::logic_error);
    EXPECT_THROW(unset.amount(), std::logic_error);
    EXPECT_THROW(unset.date(), std::logic_error);
}

TEST(PendingTransaction, FeeTexts) {
    FakePending oneSat(Money::fromInt(1, CryptoCurrency::deserialize(currency_raw::btc)));
    EXPECT_EQ(oneSat.feeFormattedValue(), "0.00000001");
    EXPECT_EQ(oneSat.feeFormatted(), "0.00000001 BTC");
    FakePending wei(Money::fromInt(123456789012, CryptoCurrency::deserialize(currency_raw::eth)));
    EXPECT_EQ(wei.feeFormattedValue(), "0.00000012") << "cut, not rounded, to 8 digits";
}

TEST(Unspent, EqualityAcrossKindsIgnoresFlags) {
    Unspent u("bc1q", "ab", 1000, 1);
    const CoinRow row;
    EXPECT_TRUE(u == row);
    EXPECT_EQ(u.hashCode(), row.hashCode());
    u.setNote("rent");
    u.setIsFrozen(true);
    u.setIsSending(false);
    EXPECT_TRUE(u == row);
    EXPECT_EQ(u.hashCode(), row.hashCode());
    EXPECT_FALSE(Unspent("bc1q", "ab", 1000, 2) == row);
    EXPECT_FALSE(Unspent("bc1q", "ab", 1000, 1, QString("ki")) == row);
    EXPECT_EQ(u.toString(),
              "Unspent(address: bc1q, hash: ab, value: 1000, vout: 1, keyImage: null, isSending: false, "
              "isFrozen: true, isChange: false, note: rent)");
    EXPECT_TRUE(Unspent("a", "b", 1, 0).isSending()) << "selected for sending by default";
}

TEST(WalletAddresses, BaseMembers) {
    test::OneAddressBook book(nullptr, kCurrentAddress);
    book.allAddressesMap.set("only-in-all", "");
    book.addressesMap.set("offered", "Active");
    EXPECT_TRUE(book.containsAddress("only-in-all"));
    EXPECT_TRUE(book.containsAddress("offered"));
    EXPECT_FALSE(book.containsAddress("elsewhere"));
    EXPECT_EQ(book.receivePageOptions(), QList<ReceivePageOption>{ReceivePageOption{"mainnet"}});
    EXPECT_EQ(book.latestAddress(), "addr-current");
    EXPECT_EQ(book.addressForExchange(), "addr-current");
    book.setUsedAddresses({"a", "b"});
    book.setUsedAddresses({"b", "c"});
    EXPECT_EQ(book.usedAddresses.values(), (std::vector<QString>{"b", "c"}));
}

TEST(Subaddress, DisplayLabel) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    for (auto [stored, shown] : {Case{"Savings", "#3 Savings"}, Case{"", "#3"}, Case{"#3 mine", "#3 mine"},
                                 Case{"#30 rent", "#30 rent"}, Case{"  x ", "#3   x"}})
        EXPECT_EQ(subaddressDisplayLabel(3, stored), shown) << stored;
}

TEST(TransactionExceptions, KindsAndMessages) {
    const auto btc = CryptoCurrency::deserialize(currency_raw::btc);
    const TransactionWrongBalanceException known(btc, BigInt("1000000000000000000000"));
    EXPECT_EQ(known.message(), "wrong balance: BTC 1000000000000000000000");
    const TransactionWrongBalanceException unknown(btc);
    EXPECT_EQ(unknown.message(), "wrong balance: BTC");
    EXPECT_FALSE(unknown.amount().has_value());

    const TransactionCommitFailedDustChange dust;
    const TransactionSendingException& asSending = dust;
    EXPECT_EQ(asSending.message(), "TransactionCommitFailedDustChange");
    EXPECT_EQ(TransactionCommitFailed(QString("min relay fee not met")).message(), "min relay fee not met");
    EXPECT_NE(dynamic_cast<const QovaException*>(&asSending), nullptr);
    EXPECT_STREQ(DeviceNotConnectedException().what(), "DeviceNotConnectedException");
}

TEST(QtTimerScheduler, RunsADelayedReactionOnTheEventLoop) {
    QtTimerScheduler scheduler;
    qv::reactive::Observable<int> value(0);
    qv::reactive::ReactionOptions options;
    options.delay = 30ms;
    options.scheduler = &scheduler;
    QEventLoop loop;
    std::vector<int> fired;
    QElapsedTimer clock;
    auto r = qv::reactive::reaction([&] { return value.get(); },
                                    [&](int v) {
                                        fired.push_back(v);
                                        loop.quit();
                                    },
                                    options);
    clock.start();
    value.set(1);
    value.set(2);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_GE(clock.elapsed(), 30);

    // Destroying the scheduler drops a pending task.
    auto dropped = std::make_unique<QtTimerScheduler>();
    options.scheduler = dropped.get();
    int late = 0;
    auto r2 = qv::reactive::reaction([&] { return value.get(); }, [&](int) { ++late; }, options);
    value.set(3);
    dropped.reset();
    QEventLoop wait;
    QTimer::singleShot(80, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(late, 0);
}
