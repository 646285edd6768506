// The Solana engine against the local node: keys, the refresh and its timer on a fake clock, the health
// check, history positions, sends and the poll after a broadcast.
#include "wallets/solana/solana_wallet.h"

#include "core/app_database.h"
#include "core/sync_status.h"
#include "core/transaction_exceptions.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/solana_exceptions.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"
#include "spy_log.h"

#include <prefs/preferences.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAbandonAddress = QStringLiteral("HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");

// A fake clock that tells the short waits (pauses, polls) from the 30-second refresh timer.
class TestClock : public reactive::Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        const bool isShort = delay < SolanaWallet::refreshPeriod;
        m_short += isShort;
        m_clock.schedule(delay, [this, isShort, task = std::move(task)] {
            m_short -= isShort;
            task();
        });
    }
    void advance(std::chrono::milliseconds by) { m_clock.advance(by); }
    std::chrono::milliseconds now() const { return m_clock.now(); }
    std::size_t pendingCount() const { return m_clock.pendingCount(); }
    int shortWaits() const { return m_short; }

private:
    reactive::ManualScheduler m_clock;
    int m_short = 0;
};

// Runs a task whose short waits are on `clock`: while one is pending the clock moves on by `step`;
// otherwise the event loop runs until the next event (a node answer).
template <class T>
T runOnClock(QCoro::Task<T> task, TestClock& clock,
             std::chrono::milliseconds step = std::chrono::seconds(1)) {
    bool done = false;
    std::exception_ptr error;
    std::optional<T> result;
    auto driver = [](QCoro::Task<T>& t, std::optional<T>& r, std::exception_ptr& e,
                     bool& d) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await t;
            else
                r.emplace(co_await t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(task, result, error, done);
    while (!done) {
        if (clock.shortWaits() > 0)
            clock.advance(step);
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

struct Done {};
QCoro::Task<Done> finished(QCoro::Task<void> task) {
    co_await task;
    co_return Done{};
}

class SolanaWalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        initDb();
        // As on the real chain, the health check's USDC mint exists.
        node.createMint(6, QStringLiteral("token"),
                        QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v"));
    }
    void TearDown() override {
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }

    std::unique_ptr<SolanaWallet> makeWallet(SolanaWallet::Keys keys, const QString& name = "sol") {
        auto info =
            WalletInfo::external(WalletBase::idFor(name, WalletType::solana), name, WalletType::solana, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        info->save();
        auto wallet = std::make_unique<SolanaWallet>(info, std::move(keys), QStringLiteral("pw"), files,
                                                     [this] { return preferences; });
        wallet->setScheduler(&clock);
        return wallet;
    }
    std::unique_ptr<SolanaWallet> walletOf(const Party& party) {
        const std::string hex = solanachain::privateKeyHex(party.secret);
        auto wallet = makeWallet({std::nullopt, std::nullopt, QString::fromStdString(hex)});
        runTask(wallet->init());
        EXPECT_EQ(wallet->solanaAddress(), party.address);
        return wallet;
    }
    void connect(SolanaWallet& wallet) { ASSERT_TRUE(wallet.client().connect(nodeAt(node.hostPort()))); }
    static BigInt solOf(SolanaWallet& wallet) {
        return (*wallet.balance.get(solCurrency()))->available().amount();
    }
    int callsOf(const QString& method) {
        int count = 0;
        for (const auto& request : node.requests())
            count += request.toObject().value(QStringLiteral("method")).toString() == method;
        return count;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    std::shared_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
    TestClock clock;
    SolanaSvmNode node;
    Party party{21};
    Party other{22};
};

TEST_F(SolanaWalletTest, KeysComeFromThePhraseFirstThenFromTheKeyText) {
    auto seeded = makeWallet({kAbandon, std::nullopt, std::nullopt}, QStringLiteral("a"));
    runTask(seeded->init());
    EXPECT_EQ(seeded->solanaAddress(), kAbandonAddress);
    EXPECT_EQ(seeded->walletAddresses().address(), kAbandonAddress);
    const QString hex = *seeded->privateKey();
    EXPECT_EQ(hex.size(), 64);
    EXPECT_EQ(hex, hex.toLower());
    EXPECT_EQ(seeded->walletKeysData().mnemonic, kAbandon);

    // The base58 keypair and the hex seed of the same key give one private key and address; a phrase
    // decides over a key text.
    const qvcommon::SecureBytes secret = SolanaWallet::getPrivateKey({kAbandon, std::nullopt, std::nullopt});
    const QString keypair = QString::fromStdString(solanachain::keypairText(secret));
    for (const auto& keys : {SolanaWallet::Keys{std::nullopt, std::nullopt, keypair},
                             SolanaWallet::Keys{std::nullopt, std::nullopt, hex},
                             SolanaWallet::Keys{kAbandon, std::nullopt, party.address}})
        EXPECT_EQ(QString::fromStdString(solanachain::privateKeyHex(SolanaWallet::getPrivateKey(keys))), hex);
    // A passphrase makes another key.
    EXPECT_NE(QString::fromStdString(solanachain::privateKeyHex(
                  SolanaWallet::getPrivateKey({kAbandon, QStringLiteral("x"), std::nullopt}))),
              hex);
    EXPECT_ANY_THROW(SolanaWallet::getPrivateKey({std::nullopt, std::nullopt, party.address}));
    // A second init would set the key again.
    EXPECT_THROW(runTask(seeded->init()), std::logic_error);
}

TEST_F(SolanaWalletTest, SignsMessagesAndVerifiesWithoutRaising) {
    auto wallet = walletOf(party);
    const QString signature = runTask(wallet->signMessage(QStringLiteral("hello"), std::nullopt));
    EXPECT_EQ(QString::fromStdString(solanachain::signMessage(party.secret, "hello")), signature);
    EXPECT_TRUE(runTask(wallet->verifyMessage(QStringLiteral("hello"), signature, party.address)));
    EXPECT_FALSE(runTask(wallet->verifyMessage(QStringLiteral("hellO"), signature, party.address)));
    EXPECT_FALSE(runTask(wallet->verifyMessage(QStringLiteral("hello"), signature, other.address)));
    EXPECT_FALSE(runTask(wallet->verifyMessage(QStringLiteral("hello"), signature, QString())));
    EXPECT_FALSE(
        runTask(wallet->verifyMessage(QStringLiteral("hello"), QStringLiteral("0OIl"), party.address)));
    EXPECT_FALSE(runTask(wallet->verifyMessage(QStringLiteral("hello"), signature, QStringLiteral("bad"))));
}

TEST_F(SolanaWalletTest, ConnectingStartsOneThirtySecondTimerAndARefusedNodeKeepsTheOldOne) {
    auto wallet = walletOf(party);
    runTask(wallet->connectToNode(std::make_shared<Node>(nodeAt(node.hostPort()))));
    EXPECT_TRUE(isSyncStatus<ConnectedSyncStatus>(wallet->syncStatus.get()));
    EXPECT_TRUE(wallet->hasRefreshTimer());
    EXPECT_EQ(clock.pendingCount(), 1u);

    runTask(wallet->connectToNode(std::make_shared<Node>(nodeAt(QString()))));
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));
    EXPECT_TRUE(wallet->hasRefreshTimer());

    // The timer's tick refreshes: funds that arrived meanwhile are read once 30 s have passed.
    node.fund(party.address, 5'000'000);
    (void)callsOf(QStringLiteral("getBalance"));
    clock.advance(std::chrono::seconds(29));
    EXPECT_EQ(callsOf(QStringLiteral("getBalance")), 0);
    EXPECT_FALSE(wallet->isRefreshing());
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(wallet->isRefreshing());
    runOnClock(finished(wallet->refresh()), clock, std::chrono::milliseconds(100));
    EXPECT_EQ(solOf(*wallet), BigInt(5'000'000));
    EXPECT_FALSE(wallet->isRefreshing());

    runTask(wallet->close(false));
    EXPECT_FALSE(wallet->hasRefreshTimer());
}

TEST_F(SolanaWalletTest, SyncReadsBalanceHistoryAndFeeAndSharesARunningRefresh) {
    auto wallet = walletOf(party);
    EXPECT_EQ(wallet->toString().toStdString(),
              "estimatedFee: null,\nsyncStatus: Not Connected,\nbalance: {SOL: {\"balance\":\"0\"}}\n");
    node.fund(party.address, 2'000'000'000);
    runTask(wallet->connectToNode(std::make_shared<Node>(nodeAt(node.hostPort()))));
    (void)node.requests();
    auto first = wallet->refresh();
    auto second = wallet->refresh();
    runOnClock(finished(std::move(first)), clock, std::chrono::milliseconds(100));
    runOnClock(finished(std::move(second)), clock, std::chrono::milliseconds(100));
    int balances = 0;
    int signatureLists = 0;
    for (const auto& request : node.requests()) {
        const QString method = request.toObject().value(QStringLiteral("method")).toString();
        balances += method == QStringLiteral("getBalance");
        signatureLists += method == QStringLiteral("getSignaturesForAddress");
    }
    EXPECT_EQ(balances, 1);
    EXPECT_EQ(signatureLists, 1);

    EXPECT_EQ(solOf(*wallet), BigInt(2'000'000'000));
    ASSERT_TRUE(wallet->estimatedFee.get());
    EXPECT_EQ(wallet->estimatedFee.get()->amount(), BigInt(5000));
    ASSERT_EQ(wallet->history()->transactions.size(), 1u);
    const auto row = wallet->history()->transactions.values().front();
    EXPECT_EQ(row->direction(), TransactionDirection::incoming);
    EXPECT_EQ(row->amount().amount(), BigInt(2'000'000'000));
    // The native position is the funding's signature, kept under the wallet's name.
    EXPECT_EQ(preferences->getString(QStringLiteral("solana_last_synced_signature_sol_native")), row->id());

    runOnClock(finished(wallet->startSync()), clock, std::chrono::milliseconds(100));
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
    EXPECT_EQ(wallet->toString().toStdString(),
              "estimatedFee: 0.000005,\nsyncStatus: Synced,\nbalance: {SOL: {\"balance\":\"2\"}}\n");
}

// Diagnostics know the engine's cells and actions by name: what connecting and synchronising change is
// heard inside the action that changed it.
TEST_F(SolanaWalletTest, ConnectingAndSynchronisingAreNamedActionsOverNamedCells) {
    test::SpyLog spy;
    auto wallet = walletOf(party);
    EXPECT_TRUE(spy.has("write SolanaWalletAddressesBase.address"));
    spy.clear();
    node.fund(party.address, 1'000'000'000);
    runTask(wallet->connectToNode(std::make_shared<Node>(nodeAt(node.hostPort()))));
    EXPECT_EQ(spy.only("start"), std::vector<std::string>{"start SolanaWalletBase.connectToNode"});
    EXPECT_TRUE(spy.hasInOrder({"start SolanaWalletBase.connectToNode", "write SolanaWalletBase.syncStatus",
                                "write SolanaWalletBase.syncStatus", "end SolanaWalletBase.connectToNode"}));
    spy.clear();
    runOnClock(finished(wallet->startSync()), clock, std::chrono::milliseconds(100));
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
    for (const char* cell : {"balance", "estimatedFee", "syncStatus"}) {
        SCOPED_TRACE(cell);
        EXPECT_TRUE(
            spy.hasInOrder({"start SolanaWalletBase.startSync", std::string("write SolanaWalletBase.") + cell,
                            "end SolanaWalletBase.startSync"}));
    }
}

TEST_F(SolanaWalletTest, HealthCheckNeedsBothReadsToAnswer) {
    auto wallet = walletOf(party);
    connect(*wallet);
    // No USDC account is an answer too.
    EXPECT_TRUE(runTask(wallet->checkNodeHealth()));
    node.fail(QStringLiteral("getTokenAccountsByOwner"), 2, -32005, QStringLiteral("Node is behind"));
    EXPECT_FALSE(runTask(wallet->checkNodeHealth()));
    runTask(wallet->startSync());
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));
}

TEST_F(SolanaWalletTest, APositionMovesOnlyAfterItsRowsWereWrittenAndAnEmptyHistoryReadsInFull) {
    auto wallet = walletOf(party);
    connect(*wallet);
    const QString funding = node.fund(party.address, 3'000'000);
    const QString key = QStringLiteral("solana_last_synced_signature_sol_native");
    preferences->setString(key, funding);
    // Positions count only with a history to go with them.
    EXPECT_FALSE(wallet->_lastSyncedSignature(QStringLiteral("native")));
    runOnClock(finished(wallet->updateTransactionsHistory()), clock, std::chrono::milliseconds(100));
    EXPECT_EQ(wallet->history()->transactions.size(), 1u);
    EXPECT_EQ(wallet->_lastSyncedSignature(QStringLiteral("native")), funding);

    // A second transfer whose history write fails: the row is there, the position stays.
    const QString later = node.fund(party.address, 4'000'000);
    QFile::remove(wallet->history()->filePath());
    ASSERT_TRUE(QDir().mkpath(wallet->history()->filePath())); // a folder in the file's place
    runOnClock(finished(wallet->updateTransactionsHistory()), clock, std::chrono::milliseconds(100));
    EXPECT_EQ(wallet->history()->transactions.size(), 2u);
    EXPECT_EQ(preferences->getString(key), funding);
    ASSERT_TRUE(QDir(wallet->history()->filePath()).removeRecursively());
    runOnClock(finished(wallet->updateTransactionsHistory()), clock, std::chrono::milliseconds(100));
    EXPECT_EQ(wallet->history()->transactions.size(), 2u);
    EXPECT_EQ(preferences->getString(key), later);
}

TEST_F(SolanaWalletTest, ASwapRowPairReplacesThePlainRowOfItsSignature) {
    auto wallet = walletOf(party);
    const Money one = lamports(1000);
    const auto row = [&](const QString& id, bool out) {
        return SolanaTransactionModel(id, party.address, other.address, one, out,
                                      QDateTime::fromSecsSinceEpoch(1'700'000'000), lamports(5000));
    };
    runTask(wallet->addTransactionsToTransactionHistory({row(QStringLiteral("sig"), true)}));
    runTask(wallet->addTransactionsToTransactionHistory(
        {row(QStringLiteral("sig_outgoing"), true), row(QStringLiteral("sig_incoming"), false)}));
    QStringList ids;
    for (const auto& record : wallet->history()->transactions.values())
        ids.append(record->id());
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("sig_incoming"), QStringLiteral("sig_outgoing")}));
}

TEST_F(SolanaWalletTest, SendsSolAndThePollFindsItAtTheThirdAttempt) {
    auto wallet = walletOf(party);
    connect(*wallet);
    node.fund(party.address, 1'000'000'000);
    const auto credentials = [&](std::vector<Money> amounts, CryptoCurrency::Ptr currency, bool all = false) {
        QList<OutputInfo> outputs;
        for (const Money& amount : amounts) {
            outputs.append(OutputInfo{amount, other.address, std::nullopt, all, false, std::nullopt, {}});
        }
        return std::make_shared<SolanaTransactionCredentials>(outputs, currency);
    };
    const auto sol = solCurrency();
    EXPECT_THROW(runTask(wallet->createTransaction(credentials({lamports(1), lamports(1)}, sol))),
                 SolanaTransactionCreationException);
    EXPECT_THROW(runTask(wallet->createTransaction(credentials({lamports(1'000'000'001)}, sol))),
                 SolanaTransactionWrongBalanceException);
    const auto disabled = qv::test::tokenOf(other.address, 6);
    try {
        runTask(wallet->createTransaction(credentials({Money::fromInt(1, disabled)}, disabled)));
        ADD_FAILURE() << "a token without a balance entry was sent";
    } catch (const BadCurrencyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Currency TKN SOL is not accessible in the wallet, try to "
                                              "enable it first."));
    }

    auto pending = runTask(wallet->createTransaction(credentials({lamports(100'000'000)}, sol)));
    EXPECT_EQ(pending->id(), QString());
    runTask(pending->commit());
    const QString signature = pending->id();
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_EQ(node.lamports(other.address), 100'000'000);
    // The pending record the send flow adds, then the poll: hidden twice, found after 1 + 2 + 3 s.
    wallet->history()->addOne(std::make_shared<SolanaTransactionInfo>(
        signature, lamports(100'000'000), pending->fee(), TransactionDirection::outgoing,
        QDateTime::currentDateTime(), true, other.address, party.address));
    node.hide(signature, 2);
    const auto start = clock.now();
    runOnClock(finished(wallet->pollForTransaction(signature)), clock);
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(6));
    int looks = 0;
    for (const auto& request : node.requests())
        looks +=
            request.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("getTransaction");
    EXPECT_GE(looks, 3);
    const auto record = wallet->history()->transactions.get(signature);
    ASSERT_TRUE(record);
    EXPECT_FALSE((*record)->isPending());
    EXPECT_EQ(solOf(*wallet), BigInt(node.lamports(party.address)));
}

TEST_F(SolanaWalletTest, AClosedWalletsPollEndsAtItsNextAttemptAskingTheNodeNothing) {
    auto wallet = walletOf(party);
    connect(*wallet);
    const auto before = node.requests().size();
    auto poll = finished(wallet->pollForTransaction(
        QStringLiteral("1111111111111111111111111111111111111111111111111111111111111111")));
    runTask(wallet->close(false));
    const auto start = clock.now();
    runOnClock(std::move(poll), clock);
    // Not five attempts and a full refresh: the first wake-up after the close ends it.
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(1));
    EXPECT_EQ(node.requests().size(), before);
}

TEST_F(SolanaWalletTest, SendsTheBuiltInUsdcAndAnNftThatClosesItsAccount) {
    const QString usdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
    node.fund(party.address, 1'000'000'000);
    node.mintTo(usdcMint, party.address, QStringLiteral("5000000"));
    auto wallet = walletOf(party);
    wallet->addInitialTokens();
    connect(*wallet);
    std::shared_ptr<SPLToken> usdc;
    for (const auto& token : wallet->splTokenCurrencies())
        if (token->mintAddress() == usdcMint)
            usdc = token;
    ASSERT_TRUE(usdc);
    ASSERT_TRUE(usdc->enabled());
    QList<OutputInfo> outputs{OutputInfo{
        Money::fromInt(1'500'000, usdc), other.address, std::nullopt, false, false, std::nullopt, {}}};
    auto pending =
        runTask(wallet->createTransaction(std::make_shared<SolanaTransactionCredentials>(outputs, usdc)));
    EXPECT_EQ((*wallet->balance.get(usdc))->available().amount(), BigInt(5'000'000));
    // The recipient has no account yet: the transfer makes it, and says what its rent costs.
    ASSERT_TRUE(std::dynamic_pointer_cast<PendingSolanaTransaction>(pending)->recipientAccountRent());
    runTask(pending->commit());
    const auto received = runTask(wallet->client().getSplTokenBalance(usdc, other.address, true));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->balance().amount(), BigInt(1'500'000));

    // An NFT is a mint of supply one without decimals; a token with decimals is none.
    const QString nft = node.createMint(0);
    node.mintTo(nft, party.address, QStringLiteral("1"));
    const QString coin = node.createMint(2);
    node.mintTo(coin, party.address, QStringLiteral("1"));
    EXPECT_THROW(runTask(wallet->sendNFT(other.address, coin)), SolanaNotAnNFTException);
    auto transfer = runTask(wallet->sendNFT(other.address, nft, QStringLiteral("Ape")));
    runTask(transfer->commit());
    EXPECT_FALSE(
        runTask(wallet->client().getSplTokenBalance(qv::test::tokenOf(nft, 0), party.address, true)));
    const auto moved =
        runTask(wallet->client().getSplTokenBalance(qv::test::tokenOf(nft, 0), other.address, true));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->balance().amount(), BigInt(1));
}

TEST_F(SolanaWalletTest, AssetsResolveToTheWalletsOwnKey) {
    const auto sol = solCurrency();
    const auto usdc = qv::test::tokenOf(party.address, 6);
    const auto twin = qv::test::tokenOf(other.address, 6); // same symbol, another mint
    const QList<CryptoCurrency::Ptr> keys{sol, usdc, twin};
    EXPECT_EQ(SolanaWallet::resolveTransactionCurrency(CryptoCurrency::deserialize(currency_raw::sol), keys),
              sol);
    EXPECT_EQ(SolanaWallet::resolveTransactionCurrency(qv::test::tokenOf(party.address, 6), keys), usdc);
    EXPECT_THROW(SolanaWallet::resolveTransactionCurrency(qv::test::tokenOf(kAbandonAddress, 6), keys),
                 BadCurrencyException);
    try {
        CryptoCurrency::Fields fields;
        fields.title = QStringLiteral("TKN");
        fields.name = QStringLiteral("tkn");
        fields.tag = QStringLiteral("SOL");
        fields.decimals = 6;
        SolanaWallet::resolveTransactionCurrency(std::make_shared<CryptoCurrency>(fields), keys);
        ADD_FAILURE() << "two keys fit";
    } catch (const AmbiguousTokenSymbolException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ambigous token: TKN"));
    }
}

} // namespace
