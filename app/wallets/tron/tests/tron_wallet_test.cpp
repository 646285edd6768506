#include "wallets/tron/tron_wallet.h"

#include "core/app_database.h"
#include "core/qova_exception.h"
#include "core/sync_status.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/tron/default_tron_tokens.h"
#include "wallets/tron/tron_endpoints.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "spy_log.h"
#include "tron_node/tron_fake_node.h"
#include "wait_until.h"

#include <qvreactive/scheduler.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::tronwallet;
using qv::test::runTask;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// Made by tronweb (tests/fixtures/tron/tron_fixtures.json).
const QString kAbandonAddress = QStringLiteral("TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH");
const QString kTrezorAddress = QStringLiteral("TAyDUYP5rcf56xFwrg8cU1qQwvnWpkeapM");
const QString kAbandonKey =
    QStringLiteral("b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28");
const QString kSignature = QStringLiteral("f58a65f8b398041aeb2586009268f86e39c3c608a76be4d4531b0a442ce84f133a"
                                          "ae8f27a1365e648de7db24051c1ca472487d1ca22d9bbc72d5"
                                          "5b611d37f2f21b");
const QString kOther = QStringLiteral("TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc");

CryptoCurrency::Ptr trx() {
    return CryptoCurrency::deserialize(currency_raw::trx);
}

QJsonObject tokenEntry(const char* symbol, int decimals, const QString& held) {
    return QJsonObject{{QStringLiteral("symbol"), QString::fromLatin1(symbol)},
                       {QStringLiteral("name"), QString::fromLatin1(symbol)},
                       {QStringLiteral("decimals"), decimals},
                       {QStringLiteral("balances"), QJsonObject{{kAbandonAddress, held}}}};
}

QJsonObject ledger() {
    QJsonObject tokens;
    for (const auto& token : DefaultTronTokens::initialTronTokens())
        if (token->enabled())
            tokens.insert(token->contractAddress(), tokenEntry(token->symbol().toLatin1().constData(),
                                                               token->decimal(), QStringLiteral("7000000")));
    return QJsonObject{{QStringLiteral("accounts"),
                        QJsonObject{{kAbandonAddress, QJsonObject{{QStringLiteral("balance"), 50000000},
                                                                  {QStringLiteral("freeNetLimit"), 600}}}}},
                       {QStringLiteral("tokens"), tokens}};
}

class TronWalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        initDb();
        TronEndpoints::replace({QStringLiteral("http://") + node.hostPort(), QString(), QString()});
        node.setLedger(ledger());
    }
    void TearDown() override {
        // Work a wallet started in the background ends before the wallet and its node go.
        for (const auto& wallet : m_wallets)
            EXPECT_TRUE(qv::test::waitUntil([&] { return !wallet->hasBackgroundWork(); }));
        m_wallets.clear();
        TronEndpoints::replace({});
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }
    std::shared_ptr<WalletInfo> info(const QString& name) {
        auto info = WalletInfo::external(WalletBase::idFor(name, WalletType::tron), name, WalletType::tron,
                                         false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        return info;
    }
    TronWallet& make(const QString& name, TronWallet::Keys keys,
                     std::optional<TronBalance> initial = std::nullopt) {
        m_wallets.push_back(
            std::make_unique<TronWallet>(info(name), keys, QStringLiteral("pw"), files, initial));
        runTask(m_wallets.back()->init());
        m_wallets.back()->addInitialTokens();
        return *m_wallets.back();
    }
    TronWallet& reopen(const QString& name) {
        auto wallet = runTask(TronWallet::open(name, QStringLiteral("pw"), info(name), files));
        runTask(wallet->init());
        wallet->addInitialTokens();
        m_wallets.push_back(std::move(wallet));
        return *m_wallets.back();
    }
    std::shared_ptr<Node> localNode() {
        Node::Params params;
        params.uri = node.hostPort();
        params.type = WalletType::tron;
        return std::make_shared<Node>(params);
    }
    static BigInt amountOf(const TronWallet& wallet, const CryptoCurrency::Ptr& currency) {
        const auto entry = wallet.balance.get(currency);
        return entry ? (*entry)->available().amount() : BigInt(-1);
    }
    QJsonObject walletFile(const QString& name) {
        return QJsonDocument::fromJson(
                   runTask(files->read(pathForWallet(name, WalletType::tron), QStringLiteral("pw"))).toUtf8())
            .object();
    }
    int requestsTo(const QString& part) {
        int n = 0;
        for (const QJsonValue& r :
             node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray())
            n += r[QStringLiteral("path")].toString().contains(part) ? 1 : 0;
        return n;
    }

    QTemporaryDir m_dir;
    qv::test::TronFakeNode node;
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    std::vector<std::unique_ptr<TronWallet>> m_wallets;
};

TEST_F(TronWalletTest, KeysAddressesAndMessagesEqualTheReference) {
    TronWallet& wallet = make(QStringLiteral("seed"), {kAbandon, std::nullopt, std::nullopt});
    EXPECT_EQ(wallet.walletAddresses().address(), kAbandonAddress);
    EXPECT_EQ(wallet.privateKey(), kAbandonKey);
    EXPECT_EQ(runTask(wallet.signMessage(QStringLiteral("Corvane sign-in 42"), std::nullopt)), kSignature);
    EXPECT_TRUE(
        runTask(wallet.verifyMessage(QStringLiteral("Corvane sign-in 42"), kSignature, kAbandonAddress)));
    EXPECT_FALSE(
        runTask(wallet.verifyMessage(QStringLiteral("Corvane sign-in 42"), kSignature, std::nullopt)));
    EXPECT_THROW(runTask(wallet.signMessage(QStringLiteral("caf\u00e9"), std::nullopt)),
                 qvcommon::CryptoError);
    EXPECT_THROW(runTask(wallet.init()), std::logic_error);
    EXPECT_THROW(runTask(wallet.rescan(0)), UnimplementedError);
    EXPECT_THROW(runTask(wallet.changePassword(QStringLiteral("x"))), UnimplementedError);

    EXPECT_EQ(make(QStringLiteral("trezor"), {kAbandon, std::nullopt, QStringLiteral("TREZOR")})
                  .walletAddresses()
                  .address(),
              kTrezorAddress);
    EXPECT_EQ(make(QStringLiteral("empty"), {kAbandon, std::nullopt, QString()}).walletAddresses().address(),
              kAbandonAddress);
    // A wallet from its key stores no phrase and signs alike.
    TronWallet& fromKey = make(QStringLiteral("key"), {std::nullopt, kAbandonKey, std::nullopt});
    EXPECT_EQ(fromKey.walletAddresses().address(), kAbandonAddress);
    EXPECT_TRUE(walletFile(QStringLiteral("key"))[QStringLiteral("mnemonic")].isNull());
    EXPECT_EQ(walletFile(QStringLiteral("key"))[QStringLiteral("private_key")].toString(), kAbandonKey);
    EXPECT_TRUE(WalletKeysFile::hasKeysFile(QStringLiteral("key"), WalletType::tron));
    EXPECT_EQ(
        TronWallet::getTronBase58AddressFromHex(QStringLiteral("41c8599111f29c1e1e061265b4af93ea1f274ad78a")),
        kAbandonAddress);
    EXPECT_THROW(TronWallet::getTronBase58AddressFromHex(QStringLiteral("0xnothing")), qvcommon::CryptoError);
}

TEST_F(TronWalletTest, BalancesRefreshForEnabledTokensAndAFailedReadKeepsTheLastOne) {
    TronWallet fresh(info(QStringLiteral("new")), {kAbandon, std::nullopt, std::nullopt},
                     QStringLiteral("pw"), files, TronBalance(Money::fromInt(42, trx())));
    EXPECT_EQ(fresh.balance.size(), 1u);
    EXPECT_EQ(amountOf(fresh, trx()), BigInt(42));
    EXPECT_EQ(fresh.toString(),
              QStringLiteral("nativeTxEstimatedFee: null,\ntrc20EstimatedFee: null,\nsyncStatus: "
                             "Not Connected,\nbalance: {TRX: {\"balance\":\"42\"}}\n"));

    TronWallet& wallet = make(QStringLiteral("balances"), {kAbandon, std::nullopt, std::nullopt});
    EXPECT_EQ(wallet.tronTokenCurrencies().size(), 12);
    runTask(wallet.connectToNode(localNode()));
    EXPECT_TRUE(std::dynamic_pointer_cast<const ConnectedSyncStatus>(wallet.syncStatus.get()));
    runTask(wallet.startSync());
    EXPECT_TRUE(std::dynamic_pointer_cast<const SyncedSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ(amountOf(wallet, trx()), BigInt(50000000));
    // TRX and the four enabled defaults.
    EXPECT_EQ(wallet.balance.size(), 5u);
    for (const auto& token : wallet.tronTokenCurrencies())
        EXPECT_EQ(wallet.balance.contains(token), token->enabled()) << token->symbol().toStdString();
    EXPECT_EQ(amountOf(wallet, DefaultTronTokens::usdt()), BigInt(7000000));

    // The node fails: the health check fails the sync and touches nothing; a refresh keeps what was known.
    node.setSwitches(QJsonObject{{QStringLiteral("nodeError"), QStringLiteral("down")}});
    runTask(wallet.startSync());
    EXPECT_TRUE(std::dynamic_pointer_cast<const FailedSyncStatus>(wallet.syncStatus.get()));
    runTask(wallet.updateBalance());
    EXPECT_EQ(amountOf(wallet, trx()), BigInt(50000000));
    EXPECT_EQ(amountOf(wallet, DefaultTronTokens::usdt()), BigInt(7000000));
    EXPECT_EQ(walletFile(QStringLiteral("balances"))[QStringLiteral("balance")].toString(),
              QStringLiteral(R"({"balance":"50000000"})"));
    runTask(wallet.close(false));
}

TEST_F(TronWalletTest, TheTimerTicksEveryThirtySecondsAndSkipsTheHistoryWhileItRuns) {
    using std::chrono::seconds;
    reactive::ManualScheduler clock;
    TronWallet& wallet = make(QStringLiteral("timer"), {kAbandon, std::nullopt, std::nullopt});
    wallet.useScheduler(clock);
    // Closing a wallet that never connected does nothing.
    runTask(wallet.close(false));
    EXPECT_FALSE(wallet.hasTransactionUpdateTimer());
    runTask(wallet.connectToNode(localNode()));
    ASSERT_TRUE(wallet.hasTransactionUpdateTimer());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    const int balanceReads = requestsTo(QStringLiteral("wallet/getaccount"));
    const int historyReads = requestsTo(QStringLiteral("/transactions"));

    clock.advance(seconds(29));
    EXPECT_FALSE(wallet.isHistoryUpdating());
    clock.advance(seconds(1));
    EXPECT_TRUE(wallet.isHistoryUpdating());
    // The next tick comes while the first one's history still runs: balances only.
    clock.advance(seconds(30));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    EXPECT_FALSE(wallet.isHistoryUpdating());
    EXPECT_EQ(requestsTo(QStringLiteral("wallet/getaccount")), balanceReads + 2);
    EXPECT_EQ(requestsTo(QStringLiteral("/transactions")), historyReads + 2); // the list and the TRC-20 list

    // With the flag clear the next tick reads the history again, also after the explorer failed.
    node.setSwitches(QJsonObject{{QStringLiteral("gridStatus"), 503}});
    clock.advance(seconds(30));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    EXPECT_FALSE(wallet.isHistoryUpdating());
    node.setSwitches(QJsonObject());
    clock.advance(seconds(30));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("/transactions")), historyReads + 6);

    // A second connection replaces the timer: one tick per interval, not two.
    runTask(wallet.connectToNode(localNode()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    clock.advance(seconds(30));
    EXPECT_EQ(clock.pendingCount(), 1u);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));

    runTask(wallet.close(false));
    EXPECT_FALSE(wallet.hasTransactionUpdateTimer());
    clock.advance(seconds(90));
    EXPECT_FALSE(wallet.isHistoryUpdating());
    EXPECT_FALSE(wallet.hasBackgroundWork());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(TronWalletTest, TransfersAreBuiltFromTheBalanceMapAndAcceptedByTheNode) {
    TronWallet& wallet = make(QStringLiteral("send"), {kAbandon, std::nullopt, std::nullopt});
    runTask(wallet.connectToNode(localNode()));
    runTask(wallet.updateBalance());
    const auto usdt = DefaultTronTokens::usdt();
    const auto credentials = [](QList<OutputInfo> outputs, CryptoCurrency::Ptr currency) {
        return std::make_shared<TronTransactionCredentials>(std::move(outputs), std::move(currency));
    };
    const auto output = [](Money amount, QString to, bool sendAll = false) {
        return OutputInfo{std::move(amount), std::move(to), std::nullopt, sendAll, false, std::nullopt, {}};
    };
    // Two outputs, or more than the balance: the balance text.
    try {
        runTask(wallet.createTransaction(credentials(
            {output(Money::fromInt(1, trx()), kOther), output(Money::fromInt(1, trx()), kOther)}, trx())));
        ADD_FAILURE() << "built";
    } catch (const TronTransactionCreationException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wrong balance. Not enough TRX on your balance."));
    }
    EXPECT_THROW(runTask(wallet.createTransaction(
                     credentials({output(Money::fromInt(50000001, trx()), kOther)}, trx()))),
                 TronTransactionCreationException);
    // A disabled token is no key of the balance.
    std::shared_ptr<TronToken> btc;
    for (const auto& token : wallet.tronTokenCurrencies())
        if (token->symbol() == QStringLiteral("BTC"))
            btc = token;
    ASSERT_TRUE(btc);
    try {
        runTask(wallet.createTransaction(credentials({output(Money::fromInt(1, btc), kOther)}, btc)));
        ADD_FAILURE() << "built";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Currency BTC TRX is not accessible in the wallet, try to enable it first."));
    }

    const auto trxSend = runTask(
        wallet.createTransaction(credentials({output(Money::fromInt(3000000, trx()), kOther)}, trx())));
    runTask(trxSend->commit());
    const auto tokenSend =
        runTask(wallet.createTransaction(credentials({output(Money::fromInt(2000000, usdt), kOther)}, usdt)));
    runTask(tokenSend->commit());
    const QJsonArray transfers = node.state()[QStringLiteral("transfers")].toArray();
    ASSERT_EQ(transfers.size(), 2);
    EXPECT_EQ(transfers[0][QStringLiteral("txid")].toString(), trxSend->id());
    EXPECT_EQ(transfers[1][QStringLiteral("txid")].toString(), tokenSend->id());
    runTask(wallet.updateBalance());
    EXPECT_EQ(amountOf(wallet, usdt), BigInt(5000000));
    EXPECT_EQ(amountOf(wallet, trx()), BigInt(50000000 - 3000000 - 64895 * 420));
}

// With no explorer at all, the rows the send flow files for the wallet's own broadcasts are followed on
// the node: one in a block is confirmed with the block's time and the TRX it burnt, a token transfer that
// failed in its block is marked failed, and one no block took is dropped once the chain is past its expiry.
// The ends stay in the history file.
TEST_F(TronWalletTest, OwnSendsAreFollowedOnTheNodeWithoutAnExplorer) {
    TronEndpoints::replace({});
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    node.setBlock(70000000, now);
    TronWallet& wallet = make(QStringLiteral("follow"), {kAbandon, std::nullopt, std::nullopt});
    runTask(wallet.connectToNode(localNode()));
    runTask(wallet.updateBalance());
    const auto usdt = DefaultTronTokens::usdt();
    // Signed, broadcast and filed as the send flow files it: outgoing and pending.
    const auto sendAndFile = [&](Money amount) {
        const CryptoCurrency::Ptr currency = amount.currency();
        const auto pending = runTask(wallet.createTransaction(std::make_shared<TronTransactionCredentials>(
            QList<OutputInfo>{OutputInfo{amount, kOther, std::nullopt, false, false, std::nullopt, {}}},
            currency)));
        runTask(pending->commit());
        auto row = std::make_shared<TronTransactionInfo>();
        row->setId(pending->id());
        row->setAmount(amount);
        row->setFee(pending->fee());
        row->setDate(QDateTime::currentDateTime());
        row->setDirection(TransactionDirection::outgoing);
        row->setIsPending(true);
        wallet.transactionHistory().addOne(row);
        return pending->id();
    };
    const auto rowOf = [&](const QString& id) { return *wallet.transactionHistory().transactions.get(id); };
    const auto flag = [&](const QString& id, const char* name) {
        return rowOf(id)->additionalInfo().value(QLatin1String(name)).toBool();
    };
    const auto transferOf = [&](const QString& id) {
        for (const QJsonValue& t : node.state()[QStringLiteral("transfers")].toArray())
            if (t[QStringLiteral("txid")].toString() == id)
                return t.toObject();
        return QJsonObject();
    };

    const QString paid = sendAndFile(Money::fromInt(3000000, trx()));
    node.setSwitches({{QStringLiteral("revertOnChain"), true}});
    const QString reverted = sendAndFile(Money::fromInt(2000000, usdt));
    node.setSwitches({{QStringLiteral("pool"), true}});
    const QString unmined = sendAndFile(Money::fromInt(1000000, trx()));
    node.setSwitches({});
    runTask(wallet.updateTransactionsHistory());
    const QJsonObject block = transferOf(paid);
    EXPECT_FALSE(rowOf(paid)->isPending());
    EXPECT_EQ(rowOf(paid)->date().toMSecsSinceEpoch(), block[QStringLiteral("timestamp")].toInteger());
    EXPECT_EQ(rowOf(paid)->height(), block[QStringLiteral("blockNumber")].toInt());
    EXPECT_EQ(rowOf(paid)->fee(), Money::fromInt(block[QStringLiteral("fee")].toInteger(), trx()));
    EXPECT_FALSE(flag(paid, "isFailed"));
    EXPECT_FALSE(rowOf(reverted)->isPending());
    EXPECT_TRUE(flag(reverted, "isFailed"));
    EXPECT_EQ(rowOf(reverted)->fee(), Money::fromInt(64895 * 420, trx()));
    EXPECT_TRUE(rowOf(unmined)->isPending());
    EXPECT_EQ(requestsTo(QStringLiteral("/v1/")), 0);

    // Past the expiry of everything signed before, by the chain's clock.
    node.setBlock(70000600, now + 31 * 60 * 1000);
    runTask(wallet.updateTransactionsHistory());
    EXPECT_FALSE(rowOf(unmined)->isPending());
    EXPECT_TRUE(flag(unmined, "isDropped"));
    runTask(wallet.updateBalance());
    EXPECT_EQ(amountOf(wallet, usdt), BigInt(7000000));

    auto& again = reopen(QStringLiteral("follow"));
    for (const QString& id : {paid, reverted, unmined}) {
        const auto stored =
            std::dynamic_pointer_cast<TronTransactionInfo>(*again.transactionHistory().transactions.get(id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->toJson(), std::dynamic_pointer_cast<TronTransactionInfo>(rowOf(id))->toJson());
    }
}

TEST_F(TronWalletTest, HistoryFollowsTheSettingAndTokenDeletionRemovesItsRows) {
    TronWallet& wallet = make(QStringLiteral("history"), {kAbandon, std::nullopt, std::nullopt});
    bool useTronGrid = false;
    wallet.preferenceReader = [&](const QString& key) -> std::optional<bool> {
        EXPECT_EQ(key, QStringLiteral("use_trongrid"));
        return useTronGrid;
    };
    runTask(wallet.connectToNode(localNode()));
    runTask(wallet.updateTransactionsHistory());
    EXPECT_EQ(requestsTo(QStringLiteral("/v1/")), 0);

    // An incoming USDT transfer from another wallet of the ledger, listed once the setting is on.
    TronWallet& sender = make(QStringLiteral("sender"), {std::nullopt, kAbandonKey, std::nullopt});
    runTask(sender.connectToNode(localNode()));
    runTask(sender.updateBalance());
    const auto usdt = DefaultTronTokens::usdt();
    const auto toSelf = runTask(sender.createTransaction(std::make_shared<TronTransactionCredentials>(
        QList<OutputInfo>{
            OutputInfo{Money::fromInt(1000000, usdt), kOther, std::nullopt, false, false, std::nullopt, {}}},
        usdt)));
    runTask(toSelf->commit());
    useTronGrid = true;
    runTask(wallet.updateTransactionsHistory());
    ASSERT_TRUE(wallet.transactionHistory().transactions.contains(toSelf->id()));
    // Without a key the explorer is asked as its public, keyless users ask it.
    for (const QJsonValue& r : node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray()) {
        if (r[QStringLiteral("path")].toString().contains(QStringLiteral("/v1/"))) {
            EXPECT_FALSE(
                r[QStringLiteral("headers")].toObject().contains(QStringLiteral("tron-pro-api-key")));
        }
    }
    const auto row = *wallet.transactionHistory().transactions.get(toSelf->id());
    EXPECT_EQ(row->amount().amount(), BigInt(1000000));
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);

    runTask(wallet.deleteTronToken(usdt));
    EXPECT_FALSE(wallet.transactionHistory().transactions.contains(toSelf->id()));
    EXPECT_FALSE(wallet.balance.contains(usdt));
    EXPECT_EQ(wallet.tronTokenCurrencies().size(), 11);

    // A preference that cannot be read switches the history off.
    wallet.preferenceReader = [](const QString&) -> std::optional<bool> {
        throw QovaException(QStringLiteral("gone"));
    };
    EXPECT_FALSE(wallet.checkIfScanProviderIsEnabled());
}

TEST_F(TronWalletTest, TokenChoicesSurviveReopeningAndAddedTokensMoveToTheEnd) {
    TronWallet& wallet = make(QStringLiteral("tokens"), {kAbandon, std::nullopt, std::nullopt});
    runTask(wallet.connectToNode(localNode()));
    auto usdc = wallet.tronTokenCurrencies()[1];
    ASSERT_EQ(usdc->symbol(), QStringLiteral("USDC"));
    TronToken::Changes off;
    off.enabled = false;
    runTask(wallet.addTronToken(usdc->copyWith(off)));
    EXPECT_EQ(wallet.tronTokenCurrencies().last()->symbol(), QStringLiteral("USDC"));
    EXPECT_FALSE(wallet.balance.contains(usdc));

    // A scam token never shows an icon, even one it brings.
    TronToken::Args scam;
    scam.contractAddress = kOther;
    scam.decimal = 6;
    scam.name = QStringLiteral("Tether USD");
    scam.symbol = QStringLiteral("USDT");
    scam.iconPath = QStringLiteral("assets/images/usdt_icon.png");
    scam.isPotentialScam = true;
    scam.enabled = false;
    runTask(wallet.addTronToken(std::make_shared<TronToken>(scam)));
    EXPECT_FALSE(wallet.tronTokenCurrencies().last()->iconPath());
    EXPECT_EQ(wallet.tronTokenCurrencies().size(), 13);

    TronWallet& again = reopen(QStringLiteral("tokens"));
    bool found = false;
    for (const auto& token : again.tronTokenCurrencies())
        if (token->symbol() == QStringLiteral("USDC")) {
            found = true;
            EXPECT_FALSE(token->enabled());
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(again.tronTokenCurrencies().size(), 13);
    runTask(again.connectToNode(localNode()));
    const auto looked = runTask(again.getTronToken(DefaultTronTokens::usdt()->contractAddress()));
    ASSERT_TRUE(looked);
    EXPECT_EQ(looked->symbol(), QStringLiteral("USDT"));
}

TEST_F(TronWalletTest, ADamagedWalletFileOpensFromTheKeysFileAtZero) {
    {
        TronWallet& wallet = make(QStringLiteral("damaged"), {kAbandon, std::nullopt, std::nullopt});
        runTask(wallet.connectToNode(localNode()));
        runTask(wallet.updateBalance());
    }
    QFile file(pathForWallet(QStringLiteral("damaged"), WalletType::tron));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a wallet file");
    file.close();
    TronWallet& opened = reopen(QStringLiteral("damaged"));
    EXPECT_EQ(opened.walletAddresses().address(), kAbandonAddress);
    EXPECT_EQ(opened.seed(), kAbandon);
    EXPECT_EQ(amountOf(opened, trx()), BigInt(0));
}

TEST_F(TronWalletTest, ItsValuesAndActionsReachTheSpyUnderTheirNames) {
    qv::test::SpyLog spy;
    TronWallet& wallet = make(QStringLiteral("names"), {kAbandon, std::nullopt, std::nullopt});
    EXPECT_TRUE(spy.has("write TronWalletAddressesBase.address"));
    runTask(wallet.connectToNode(localNode()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    runTask(wallet.startSync());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet.hasBackgroundWork(); }));
    EXPECT_TRUE(spy.hasInOrder(
        {"start TronWalletBase.connectToNode", "write TronWalletBase.syncStatus",
         "end TronWalletBase.connectToNode", "write TronWalletBase.nativeTxEstimatedFee",
         "write TronWalletBase.trc20EstimatedFee", "start TronWalletBase.startSync",
         "write TronWalletBase.balance", "write TronWalletBase.syncStatus", "end TronWalletBase.startSync"}))
        << ::testing::PrintToString(spy.events());
    spy.clear();
    (void)wallet.toString();
    EXPECT_TRUE(spy.has("read TronWalletBase.balance"));
    EXPECT_TRUE(spy.has("read TronWalletBase.syncStatus"));
    runTask(wallet.close(false));
}

TEST_F(TronWalletTest, AnEngineDestroyedWhileItsRefreshWaitsOnTheNodeIsLeftAlone) {
    using std::chrono::seconds;
    reactive::ManualScheduler clock;
    auto wallet = std::make_unique<TronWallet>(info(QStringLiteral("gone")),
                                               TronWallet::Keys{kAbandon, std::nullopt, std::nullopt},
                                               QStringLiteral("pw"), files);
    runTask(wallet->init());
    wallet->addInitialTokens();
    wallet->useScheduler(clock);
    runTask(wallet->connectToNode(localNode()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !wallet->hasBackgroundWork(); }));
    const auto fileBytes = [] {
        QFile file(pathForWallet(QStringLiteral("gone"), WalletType::tron));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty());

    // A timer tick (balances and history) and a sync, all three waiting on the node.
    node.setSwitches(QJsonObject{{QStringLiteral("hold"), true}});
    clock.advance(seconds(30));
    auto sync = wallet->startSync();
    ASSERT_TRUE(qv::test::waitUntil([&] { return node.state()[QStringLiteral("held")].toInt() >= 3; }));
    const int requestsBefore =
        node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray().size();
    const std::weak_ptr<const int> work = wallet->backgroundWork();

    qv::test::SpyLog spy;
    wallet.reset();
    node.setSwitches(QJsonObject()); // the answers arrive
    runTask(std::move(sync));
    ASSERT_TRUE(qv::test::waitUntil([&] { return work.expired(); }));
    EXPECT_EQ(spy.only("write"), std::vector<std::string>{});
    EXPECT_EQ(fileBytes(), before) << "nothing was saved";
    EXPECT_EQ(node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray().size(),
              requestsBefore)
        << "nothing more was asked of the node";
}

} // namespace
