// The dashboard over a real Bitcoin wallet: the engine on an Electrum fake that indexes a litecoind
// regtest chain. After payments, a spend, blocks and a block that leaves the chain, the dashboard's
// transactions and history items must be what a watch-only wallet of the node over the same scripts
// lists: the same transactions, amounts, confirmations and pending states.

#include "dashboard/dashboard_view_model.h"

#include "electrum_wallet_test_support.h"
#include "settings_test_support.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <QJsonArray>

#include <cmath>
#include <map>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvcommon::Bytes;

const btc::Network& engineNetwork() {
    return btc::bitcoinRegtest();
}

struct Row {
    bool outgoing = false;
    qint64 amount = 0; // satoshi, as shown (without sign)
    int confirmations = 0;
    bool pending = false;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << (r.outgoing ? "out " : "in ") << r.amount << " sat, " << r.confirmations << " conf"
              << (r.pending ? ", pending" : "") << "}";
}

class DashboardLitecoindTest : public EngineFixture {
protected:
    static void SetUpTestSuite() {
        registerBitcoinFamilyProxies();
        startSuiteNode(node);
    }
    static void TearDownTestSuite() { stopSuiteNode(node); }

    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(node && node->started()) << (node ? node->error().toStdString() : "no node");
        chain = std::make_unique<LitecoindChainSource>(*node, server);
        chain->sync();
        makeWallet(engineNetwork(), WalletType::bitcoin);
        connect(server.port());
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        ASSERT_TRUE(boxDir.isValid());
        dashboardBoxes = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        dashboardBoxes->registerAdapter(std::make_shared<const OrderAdapter>());
        dashboardBoxes->registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
        dashboardBoxes->registerAdapter(std::make_shared<const AnonpayInvoiceInfoAdapter>());
    }
    void TearDown() override {
        model.reset();
        if (wallet) {
            reactive::runInAction([&] { appStore->wallet.set(nullptr); });
            finish(wallet->close(false), "close");
        }
        chain.reset();
        EngineFixture::TearDown();
    }

    static void finish(QCoro::Task<> task, const char* what, std::chrono::milliseconds limit = 60s) {
        auto done = std::make_shared<bool>(false);
        auto error = std::make_shared<std::exception_ptr>();
        [](QCoro::Task<> t, std::shared_ptr<bool> done,
           std::shared_ptr<std::exception_ptr> error) -> QCoro::Task<> {
            try {
                co_await t;
            } catch (...) {
                *error = std::current_exception();
            }
            *done = true;
        }(std::move(task), done, error);
        ASSERT_TRUE(waitUntil([&] { return *done; }, limit)) << what << " did not end";
        if (*error)
            std::rethrow_exception(*error);
    }

    void openDashboard() {
        std::shared_ptr<WalletBase> shown(wallet.get(), [](WalletBase*) {});
        reactive::runInAction([&] { appStore->wallet.set(shown); });
        DashboardServices s;
        s.appStore = appStore;
        s.settingsStore = settings;
        s.preferences = prefs;
        s.balanceViewModel =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        s.anonpayTransactionsStore =
            std::make_shared<AnonpayTransactionsStore>(dashboardBoxes->openBox(AnonpayInvoiceInfo::boxName));
        s.ordersStore = std::make_shared<OrdersStore>(
            dashboardBoxes->openBox("Orders", qvcommon::SecureBytes(32, 7)), settings);
        s.payjoinTransactionsStore =
            std::make_shared<PayjoinTransactionsStore>(dashboardBoxes->openBox(PayjoinSession::boxName));
        s.transactionFilterStore = std::make_shared<TransactionFilterStore>(appStore);
        s.tradeFilterStore = std::make_shared<TradeFilterStore>();
        s.orderFilterStore = std::make_shared<OrderFilterStore>();
        s.tradesStore = std::make_shared<TradesStore>(appStore);
        s.tradeMonitor = std::make_shared<TradeMonitor>(appStore, prefs, s.tradesStore,
                                                        std::make_shared<ExchangeProviderFactory>(),
                                                        TradeMonitorOptions{&clock, {}});
        s.scheduler = &clock;
        model = std::make_unique<DashboardViewModel>(std::move(s));
    }

    static QString scriptHex(const QString& address) {
        return QString::fromStdString(
            qvcommon::toHex(btc::outputScriptOfAddress(address.toStdString(), engineNetwork())));
    }
    static QString nodeAddress(const QString& address) {
        const QString descriptor =
            node->rpc("getdescriptorinfo", QJsonArray{"raw(" + scriptHex(address) + ")"})
                .toObject()
                .value("descriptor")
                .toString();
        return node->rpc("deriveaddresses", QJsonArray{descriptor}).toArray().first().toString();
    }
    static QString send(const QJsonArray& outputs, const QString& walletName,
                        const QJsonObject& options = {}) {
        const QString raw = node->rpc("createrawtransaction", QJsonArray{QJsonArray{}, outputs}).toString();
        const QJsonObject funded =
            node->rpc("fundrawtransaction", QJsonArray{raw, options}, walletName).toObject();
        const QString hex =
            node->rpc("signrawtransactionwithwallet", QJsonArray{funded.value("hex")}, walletName)
                .toObject()
                .value("hex")
                .toString();
        return node->rpc("sendrawtransaction", QJsonArray{hex}).toString();
    }

    // The node's chain indexed again, one run of the engine, and the dashboard's delayed update.
    void sync() {
        chain->sync();
        finish(wallet->startSync(), "startSync");
        finish(wallet->resolveQueuedTransactionDetails(), "resolution");
        spin(50ms);
        finish(wallet->resolveQueuedTransactionDetails(), "resolution");
        clock.advance(300ms);
        QCoreApplication::processEvents();
    }

    // The watch-only wallet over every script of the engine's book. Debian's node has no descriptor
    // wallets (no SQLite): a legacy wallet without keys watches the scripts.
    void watchTheBook() {
        node->rpc("createwallet", QJsonArray{"watch", true, true});
        QJsonArray requests;
        for (const auto& r : book->allAddresses())
            requests.append(
                QJsonObject{{"scriptPubKey", scriptHex(r->address)}, {"timestamp", 0}, {"watchonly", true}});
        node->rpc("importmulti", QJsonArray{requests}, "watch");
    }
    // Per transaction of the watch-only wallet: what it moved for the book (its receipts less what it
    // sent, change included on both sides, so a spend nets to what went to others), its confirmations
    // and whether it is in the mempool.
    static std::map<QString, Row> referee() {
        struct Sums {
            qint64 received = 0, sent = 0;
            int confirmations = 0;
        };
        std::map<QString, Sums> sums;
        const QJsonArray listed =
            node->rpc("listtransactions", QJsonArray{"*", 1000, 0, true}, "watch").toArray();
        for (const QJsonValue& e : listed) {
            Sums& s = sums[e["txid"].toString()];
            const qint64 sat = qint64(std::llround(std::abs(e["amount"].toDouble()) * 1e8));
            if (e["category"].toString() == "send")
                s.sent += sat;
            else
                s.received += sat;
            s.confirmations = e["confirmations"].toInt();
        }
        std::map<QString, Row> out;
        for (const auto& [txid, s] : sums)
            out[txid] = Row{s.sent > s.received, std::abs(s.received - s.sent), std::max(0, s.confirmations),
                            s.confirmations <= 0};
        return out;
    }
    std::map<QString, Row> shown() const {
        std::map<QString, Row> out;
        for (const auto& item : model->transactions.values()) {
            const TransactionInfo& t = *item->transaction;
            out[t.id()] = Row{t.direction() == TransactionDirection::outgoing,
                              t.amount().amount().convert_to<qint64>(), t.confirmations(), t.isPending()};
        }
        return out;
    }
    QStringList itemIds() const {
        QStringList ids;
        for (const auto& item : model->items.get()) {
            if (const auto* t = item->walletTransaction())
                ids << t->id();
        }
        ids.sort();
        return ids;
    }
    static QStringList keysOf(const std::map<QString, Row>& rows) {
        QStringList ids;
        for (const auto& [id, _] : rows)
            ids << id;
        return ids;
    }

    static LitecoindRegtest* node;
    FakeElectrumServer server;
    std::unique_ptr<LitecoindChainSource> chain;
    SettingsHarness harness;
    QTemporaryDir boxDir;
    std::unique_ptr<qvbox::BoxStore> dashboardBoxes;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    reactive::ManualScheduler clock;
    std::unique_ptr<DashboardViewModel> model;
};

LitecoindRegtest* DashboardLitecoindTest::node = nullptr;

TEST_F(DashboardLitecoindTest, TransactionsAndItemsAreWhatTheWatchOnlyWalletLists) {
    const QString segwit = receive(BitcoinAddressType::p2wpkh)->address;
    const QString taproot = receive(BitcoinAddressType::p2tr)->address;
    node->fundScript(scriptHex(segwit), 0.4);
    node->fundScript(scriptHex(taproot), 0.15);
    node->mine(1);
    sync();
    openDashboard();
    watchTheBook();
    EXPECT_EQ(shown(), referee());

    // A payment still in the mempool, then a spend by the node with the engine's key.
    node->fundScript(scriptHex(segwit), 0.05);
    sync();
    EXPECT_EQ(shown(), referee());
    node->rpc("createwallet", QJsonArray{"spender", false, true});
    {
        const HdNode child = accountNode(BitcoinAddressType::p2wpkh, 0, engineNetwork()).derive(0).derive(0);
        Bytes payload{0xEF}; // regtest WIF of a compressed key
        const auto& key = child.privateKey();
        payload.insert(payload.end(), key.begin(), key.end());
        payload.push_back(0x01);
        node->rpc("importprivkey", QJsonArray{QString::fromStdString(qvcommon::base58CheckEncode(payload))},
                  "spender");
    }
    const QString stranger = node->rpc("getnewaddress", {}, "fixture").toString();
    const QString spend =
        send(QJsonArray{QJsonObject{{stranger, 0.2}}}, "spender",
             QJsonObject{{"changeAddress", nodeAddress(change(BitcoinAddressType::p2wpkh)->address)}});
    sync();
    const std::map<QString, Row> pendingSpend = shown();
    ASSERT_TRUE(pendingSpend.count(spend));
    EXPECT_TRUE(pendingSpend.at(spend).pending);
    EXPECT_EQ(pendingSpend.at(spend).amount, 20000000);

    // Blocks: every row gains confirmations.
    const QString block = node->mine(1).first();
    node->mine(2);
    sync();
    EXPECT_EQ(shown(), referee());
    EXPECT_EQ(shown().at(spend).confirmations, 3);

    // The top three blocks leave the chain: their transactions are pending again.
    node->rpc("invalidateblock", QJsonArray{block});
    sync();
    EXPECT_EQ(shown(), referee());
    EXPECT_TRUE(shown().at(spend).pending);
    EXPECT_EQ(itemIds(), keysOf(referee()));
    // Each row shows the engine's current record of its transaction, not one it replaced.
    for (const auto& item : model->transactions.values())
        EXPECT_EQ(item->transaction.get(), wallet->history().find(item->transaction->id()).get());
}

} // namespace
} // namespace qv::test
