// The visit's session over a real BNB Smart Chain wallet and the real EVM proxy on a ganache node of chain
// 56: sends are signed by the wallet and broadcast for real after the dialog, one pending record per
// address guards them, and every way a send stops before its broadcast leaves no record and no nonce used.

#include "corvane_test_chain.h"
#include "run_task.h"
#include "settings_test_support.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_contract.h"
#include "corvane/qova_corvane_session.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/qv_evm.h"

#include "app_directory_scope.h"
#include "corvane_dex/corvane_dex_backend.h"
#include "http/fake_http_server.h"

#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "settings/settings_enums.h"
#include "socks5/fake_socks5_server.h"
#include "wait_until.h"
#include <QJsonDocument>
#include <QTcpSocket>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
namespace abi = qvcommon::abi;

const QString kSpender = QStringLiteral("0x2222222222222222222222222222222222222222");

template <typename F> QString failureOf(F&& run) {
    try {
        run();
    } catch (const QovaException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

class CorvaneSessionChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        token = chain->deploy("UsdtToken");
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.backendHost.clear();
        evmchain::EvmEndpoints::replace(local);
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = token;
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();

        settings = std::shared_ptr<SettingsStore>(harness.load());
        settings->setPriority(WalletType::bsc, &EVMChainTransactionPriority::medium());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("maker"), WalletType::bsc),
                                         QStringLiteral("maker"), WalletType::bsc, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, test::kMakerKey, std::nullopt},
            QStringLiteral("pw"), encryptionFileUtilsFor(false), 56);
        runTask(wallet->init());
        Node::Params params;
        params.uri = chain->node.hostPort();
        params.type = WalletType::bsc;
        params.useSSL = false;
        node = std::make_shared<Node>(params);
        runTask(wallet->connectToNode(node));
        runTask(wallet->updateBalance());
        reactive::runInAction([&] { appStore->wallet.set(wallet); });

        QovaCorvaneSessionServices services;
        services.appStore = appStore;
        services.settingsStore = settings;
        services.preferences = prefs;
        services.evm = &proxy;
        services.confirm = [this](CorvaneSendDialog dialog) -> QCoro::Task<bool> {
            dialogs.push_back(dialog);
            if (duringDialog)
                duringDialog();
            const bool answer = confirmAnswer;
            co_return answer;
        };
        session = QovaCorvaneSession::create(services, wallet);
        session->setContext(CorvanePage{&page, [this] { return onTop; }, QLocale(QLocale::English)});
    }
    void TearDown() override {
        session.reset();
        runTask(wallet->close(false));
        wallet.reset();
        appStore.reset();
        chain->node.rpc(QStringLiteral("miner_start"));
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }
    CorvaneCall approval(const BigInt& amount) {
        CorvaneClient client(session);
        return client.call(QStringLiteral("approve"), {kSpender, bigIntValue(amount)},
                           QStringLiteral("Approve USDT"), token);
    }
    BigInt allowance() {
        CorvaneClient client(session);
        return runTask(client.read(QStringLiteral("allowance"), {chain->maker, kSpender},
                                   QStringLiteral("latest"), token))
            .value<BigInt>();
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString token;
    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    CorvaneConfig configBefore;
    QString snapshot;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    std::shared_ptr<Node> node;
    QVEVM proxy;
    QObject page;
    bool onTop = true;
    bool confirmAnswer = true;
    std::function<void()> duringDialog;
    std::vector<CorvaneSendDialog> dialogs;
    std::shared_ptr<QovaCorvaneSession> session;
};

TEST_F(CorvaneSessionChainTest, AnApprovalIsReviewedSignedRecordedBeforeItsBroadcastAndMined) {
    std::optional<QString> recordAtBroadcast;
    qint64 nonceAtBroadcast = -1;
    session->setOnBroadcast([&](QString) -> QCoro::Task<void> {
        recordAtBroadcast = prefs->getString(session->pendingKey());
        nonceAtBroadcast = chain->nonce(chain->maker);
        co_return;
    });
    const qint64 nonceBefore = chain->nonce(chain->maker);
    const QString hash = runTask(session->send(approval(BigInt(1234))));
    EXPECT_EQ(session->pendingKey(), QStringLiteral("corvane.v7.pending.56.") + chain->maker.toLower());
    EXPECT_EQ(recordAtBroadcast, hash);
    EXPECT_EQ(nonceAtBroadcast, nonceBefore);
    EXPECT_EQ(runTask(session->pendingHash()), hash);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Send transaction"));
    EXPECT_TRUE(dialogs[0].text.startsWith(QStringLiteral("Approve USDT\n\nWallet network fee: ")))
        << dialogs[0].text.toStdString();
    EXPECT_EQ(dialogs[0].cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs[0].send, QStringLiteral("Send"));

    CorvaneClient client(session);
    runTask(client.waitForReceipt(hash));
    EXPECT_FALSE(runTask(session->pendingHash()));
    EXPECT_EQ(allowance(), 1234);
    EXPECT_EQ(chain->nonce(chain->maker), nonceBefore + 1);

    // The dialog in the page's language.
    session->setContext(CorvanePage{&page, [this] { return onTop; }, QLocale(QLocale::Russian)});
    confirmAnswer = false;
    EXPECT_EQ(failureOf([&] { runTask(session->send(approval(BigInt(1)))); }),
              QStringLiteral("Transaction cancelled."));
    EXPECT_EQ(dialogs.back().title, QStringLiteral("Отправить транзакцию"));
    EXPECT_TRUE(dialogs.back().text.contains(QStringLiteral("\n\nКомиссия кошелька: ")));
    EXPECT_EQ(dialogs.back().cancel, QStringLiteral("Отмена"));
    EXPECT_EQ(dialogs.back().send, QStringLiteral("Отправить"));
}

TEST_F(CorvaneSessionChainTest, EveryStopBeforeTheBroadcastLeavesNoRecordAndNoNonceUsed) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* failure;
    } cases[] = {
        {"cancelled", [&] { confirmAnswer = false; }, "Transaction cancelled."},
        {"failing onBroadcast",
         [&] {
             session->setOnBroadcast([](QString) -> QCoro::Task<void> {
                 throw CorvaneException(QStringLiteral("Order relay refused."));
                 co_return;
             });
         },
         "Order relay refused."},
        {"route not on top", [&] { onTop = false; }, "Reopen Corvane before sending."},
        {"hardware wallet not connected",
         [&] { wallet->walletInfo()->hardwareWalletType = HardwareWalletType::ledger; },
         "Connect your hardware wallet."},
        {"route covered at the dialog", [&] { duringDialog = [&] { onTop = false; }; },
         "Operation interrupted. Nothing was sent."},
        {"page gone at the dialog",
         [&] {
             auto gone = std::make_shared<QObject>();
             session->setContext(CorvanePage{gone.get(), [] { return true; }, QLocale()});
             duringDialog = [gone]() mutable { gone.reset(); };
         },
         "Wallet or network changed. Reopen Corvane."},
    };
    const qint64 nonce = chain->nonce(chain->maker);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        confirmAnswer = true;
        onTop = true;
        duringDialog = nullptr;
        session->setOnBroadcast(nullptr);
        session->setContext(CorvanePage{&page, [this] { return onTop; }, QLocale(QLocale::English)});
        wallet->walletInfo()->hardwareWalletType.reset();
        c.arrange();
        EXPECT_EQ(failureOf([&] { runTask(session->send(approval(BigInt(5)))); }),
                  QString::fromUtf8(c.failure));
        EXPECT_FALSE(prefs->containsKey(session->pendingKey()));
        EXPECT_EQ(chain->nonce(chain->maker), nonce);
    }
    session->setContext(CorvanePage{&page, [] { return true; }, QLocale()});
    EXPECT_EQ(allowance(), 0);
}

TEST_F(CorvaneSessionChainTest, ASavedRecordStopsTheNextSendBeforeAnyDialog) {
    prefs->setString(session->pendingKey(), QStringLiteral("0x") + QString(64, u'b'));
    EXPECT_EQ(failureOf([&] { runTask(session->send(approval(BigInt(5)))); }),
              QStringLiteral("Check the pending Corvane transaction first."));
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(CorvaneSessionChainTest, TheVisitHoldsOnlyForItsPageWalletAndChain) {
    QovaCorvaneSessionServices services;
    services.appStore = appStore;
    services.settingsStore = settings;
    services.preferences = prefs;
    services.evm = &proxy;
    auto unbound = QovaCorvaneSession::create(services, wallet);
    EXPECT_EQ(failureOf([&] { unbound->assertCurrent(); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
    EXPECT_NO_THROW(session->assertCurrent());
    EXPECT_EQ(runTask(session->rpc(QStringLiteral("eth_chainId"), {})).toString(), QStringLiteral("0x38"));
    runTask(proxy.selectChain(*wallet, 1, node));
    EXPECT_EQ(failureOf([&] { runTask(session->rpc(QStringLiteral("eth_chainId"), {})); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
    runTask(proxy.selectChain(*wallet, 56, node));
    EXPECT_NO_THROW(session->assertCurrent());
    // Another wallet made current.
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_EQ(failureOf([&] { session->assertCurrent(); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
    reactive::runInAction([&] { appStore->wallet.set(wallet); });
    EXPECT_NO_THROW(session->assertCurrent());
}

TEST_F(CorvaneSessionChainTest, ADeadlinePassingAtTheDialogIsRefusedByTheSecondPreFlight) {
    CorvaneCall call = approval(BigInt(5));
    call.deadline = chain->latestTimestamp() + 100;
    duringDialog = [&] {
        chain->node.rpc(QStringLiteral("evm_increaseTime"), {200});
        chain->node.rpc(QStringLiteral("evm_mine"));
    };
    const qint64 nonce = chain->nonce(chain->maker);
    EXPECT_EQ(failureOf([&] { runTask(session->send(call)); }),
              QStringLiteral("Quote expired. Review a new quote."));
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(prefs->containsKey(session->pendingKey()));
    EXPECT_EQ(chain->nonce(chain->maker), nonce);
}

TEST_F(CorvaneSessionChainTest, ABroadcastTheNodeRefusesLeavesNoRecordWhenTheNodeKnowsNoSuchTransaction) {
    // Just before the broadcast the address loses its funds: the node refuses the signed transaction.
    const QString balance =
        chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->maker, QStringLiteral("latest")})
            .toString();
    bool recorded = false;
    session->setOnBroadcast([&](QString) -> QCoro::Task<void> {
        recorded = prefs->containsKey(session->pendingKey());
        chain->node.rpc(QStringLiteral("evm_setAccountBalance"), {chain->maker, QStringLiteral("0x0")});
        co_return;
    });
    const QString failure = failureOf([&] { runTask(session->send(approval(BigInt(5)))); });
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(failure.contains(QStringLiteral("funds"), Qt::CaseInsensitive)) << failure.toStdString();
    EXPECT_FALSE(prefs->containsKey(session->pendingKey()));
    // The address can send again.
    session->setOnBroadcast(nullptr);
    chain->node.rpc(QStringLiteral("evm_setAccountBalance"), {chain->maker, balance});
    const QString hash = runTask(session->send(approval(BigInt(6))));
    CorvaneClient client(session);
    runTask(client.waitForReceipt(hash));
    EXPECT_EQ(allowance(), 6);
}

TEST_F(CorvaneSessionChainTest, AnApprovalIsExactAndASmallerAllowanceIsResetFirst) {
    auto client = std::make_shared<CorvaneClient>(session);
    auto approve = [&](const BigInt& amount) {
        return runTask(dexApproval(client, token, kSpender, amount, QStringLiteral("USDT")));
    };
    auto sendMined = [&](const CorvaneCall& call) {
        const QString hash = runTask(session->send(call));
        runTask(client->waitForReceipt(hash));
    };
    const BigInt amount("2500000000000000000");
    std::optional<CorvaneCall> first = approve(amount);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->to, token);
    EXPECT_EQ(first->description,
              QStringLiteral("Approve 2.5 USDT\nSpender: ") + kSpender +
                  QStringLiteral("\nThis only changes the spending allowance. Review the operation "
                                 "again after confirmation."));
    sendMined(*first);
    EXPECT_EQ(allowance(), amount);
    EXPECT_FALSE(approve(amount));     // covered exactly
    EXPECT_FALSE(approve(amount - 1)); // and below
    // More is asked for: the smaller allowance goes to 0 first, then the amount.
    std::optional<CorvaneCall> reset = approve(amount + 1);
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->description.startsWith(QStringLiteral("Reset 0 USDT\nSpender: ")));
    sendMined(*reset);
    EXPECT_EQ(allowance(), 0);
    std::optional<CorvaneCall> exact = approve(amount + 1);
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->description.startsWith(QStringLiteral("Approve 2.500000000000000001 USDT")));
    sendMined(*exact);
    EXPECT_EQ(allowance(), amount + 1);
    // A DEX contract's own ABI reads through the same client.
    chain->helperSend(
        token, test::abiCall("mint(address,uint256)",
                             {abi::Value::address(chain->helper.toStdString()), abi::Value::integer(5)}));
    const DexContract supply(client, token, dexAbi(DexAbiRole::pair));
    EXPECT_EQ(runTask(supply.read(QStringLiteral("totalSupply"))).value<BigInt>(), 5);
}

TEST_F(CorvaneSessionChainTest, APreferencesStoreThatCannotWriteStopsTheSendAndTheClearing) {
    // Without its temp dir the folder would be "/prefs", outside the test's own files.
    ASSERT_TRUE(dir.isValid());
    // The store's folder becomes a file: every later write fails.
    const QString folder = dir.path() + QStringLiteral("/prefs");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::shared_ptr<qvprefs::Preferences> failing =
        qvprefs::Preferences::open(folder + QStringLiteral("/p.json"));
    QovaCorvaneSessionServices services;
    services.appStore = appStore;
    services.settingsStore = settings;
    services.preferences = failing;
    services.evm = &proxy;
    services.confirm = [](CorvaneSendDialog) -> QCoro::Task<bool> { co_return true; };
    auto stuck = QovaCorvaneSession::create(services, wallet);
    stuck->setContext(CorvanePage{&page, [] { return true; }, QLocale()});
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const qint64 nonce = chain->nonce(chain->maker);
    EXPECT_EQ(failureOf([&] { runTask(stuck->send(approval(BigInt(5)))); }),
              QStringLiteral("Could not save transaction status. Nothing was sent."));
    EXPECT_FALSE(failing->containsKey(stuck->pendingKey()));
    EXPECT_EQ(chain->nonce(chain->maker), nonce);
    // A record kept in memory only, whose removal cannot be written either.
    EXPECT_THROW(failing->setString(stuck->pendingKey(), QStringLiteral("0x") + QString(64, u'c')),
                 qvprefs::StorageError);
    EXPECT_EQ(failureOf([&] { runTask(stuck->clearPending()); }),
              QStringLiteral("Could not update the saved transaction status."));
}

TEST_F(CorvaneSessionChainTest, AWalletWithoutANodeConnectionCannotBeAsked) {
    auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("offline"), WalletType::bsc),
                                     QStringLiteral("offline"), WalletType::bsc, false, 0,
                                     QDateTime::currentDateTime(), QString(), QString(), false);
    info->derivationInfo = std::make_shared<DerivationInfo>();
    auto offline = std::make_shared<evmchain::EVMChainWallet>(
        info, evmchain::EVMChainWallet::Keys{std::nullopt, test::kHelperKey, std::nullopt},
        QStringLiteral("pw"), encryptionFileUtilsFor(false), 56);
    runTask(offline->init());
    reactive::runInAction([&] { appStore->wallet.set(offline); });
    QovaCorvaneSessionServices services;
    services.appStore = appStore;
    services.settingsStore = settings;
    services.preferences = prefs;
    services.evm = &proxy;
    auto visit = QovaCorvaneSession::create(services, offline);
    visit->setContext(CorvanePage{&page, [] { return true; }, QLocale()});
    EXPECT_EQ(visit->maker().toLower(), chain->helper.toLower());
    EXPECT_EQ(failureOf([&] { runTask(visit->rpc(QStringLiteral("eth_chainId"), {})); }),
              QStringLiteral("Connect the wallet to a BSC node."));
    runTask(offline->close(false));
    reactive::runInAction([&] { appStore->wallet.set(wallet); });
}

// The node behind a connection that drops every broadcast: other calls are passed on to ganache.
class DroppingNode : public test::FakeHttpServer {
public:
    explicit DroppingNode(test::GanacheNode& node) : m_node(node) {}
    int broadcasts = 0;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override {
        const QJsonObject call = QJsonDocument::fromJson(request.body).object();
        const QString method = call.value(QStringLiteral("method")).toString();
        if (method == QLatin1String("eth_sendRawTransaction")) {
            ++broadcasts;
            socket->abort();
            return;
        }
        QJsonObject answer{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), call.value(QStringLiteral("id"))}};
        try {
            answer.insert(QStringLiteral("result"),
                          m_node.rpc(method, call.value(QStringLiteral("params")).toArray()));
        } catch (const std::exception& e) {
            answer.insert(QStringLiteral("error"),
                          QJsonObject{{QStringLiteral("code"), -32000},
                                      {QStringLiteral("message"), QString::fromUtf8(e.what())}});
        }
        respond(200, "application/json", QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }

private:
    test::GanacheNode& m_node;
};

TEST_F(CorvaneSessionChainTest, ABroadcastLostInTransportKeepsTheRecord) {
    DroppingNode dropping(chain->node);
    Node::Params params;
    params.uri = QStringLiteral("127.0.0.1:") + QString::number(dropping.port());
    params.type = WalletType::bsc;
    params.useSSL = false;
    runTask(wallet->connectToNode(std::make_shared<Node>(params)));
    const qint64 nonce = chain->nonce(chain->maker);
    const QString failure = failureOf([&] { runTask(session->send(approval(BigInt(5)))); });
    EXPECT_GE(dropping.broadcasts, 1) << failure.toStdString(); // the engine may try again
    // The node may have the transaction: it stays the address's pending one.
    EXPECT_TRUE(prefs->containsKey(session->pendingKey())) << failure.toStdString();
    EXPECT_EQ(chain->nonce(chain->maker), nonce);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

using test::CorvaneDexBackend;

// Stands in for the built-in Tor: its SOCKS port is a test proxy's, and the test starts and stops it.
class SocksTor : public QovaTorInstance {
public:
    explicit SocksTor(int port) : m_port(port) {}
    int port() const override { return m_port; }
    bool started() const override { return running; }
    bool bootstrapped() const override { return running; }
    bool enabled() const override { return true; }
    QCoro::Task<> start() override {
        running = true;
        co_return;
    }
    QCoro::Task<> stop() override {
        running = false;
        co_return;
    }
    QString className() const override { return QStringLiteral("SocksTor"); }
    bool running = true;

private:
    int m_port;
};

class CorvaneDexRequestTest : public CorvaneSessionChainTest {
protected:
    void SetUp() override {
        CorvaneSessionChainTest::SetUp();
        CorvaneConfig config = CorvaneConfig::current();
        config.backendHost = backend.host();
        CorvaneConfig::replace(config);
        setMode(FiatApiMode::enabled());
    }
    void TearDown() override {
        setSharedTorInstance(nullptr);
        CorvaneSessionChainTest::TearDown();
    }
    void setMode(const FiatApiMode& mode) {
        reactive::runInAction([&] { settings->fiatApiMode.set(&mode); });
    }
    QJsonObject get(const QString& path) {
        return runTask(session->dexRequest(QStringLiteral("GET"), path, std::nullopt, std::nullopt));
    }
    // The failure's message and the status of a backend refusal (-1 for other failures).
    std::pair<QString, int> refusalOf(const QString& path) {
        try {
            get(path);
        } catch (const DexApiException& e) {
            return {e.message(), e.statusCode()};
        } catch (const QovaException& e) {
            return {e.message(), -1};
        } catch (const std::exception& e) {
            return {QString::fromUtf8(e.what()), -1};
        }
        return {QStringLiteral("(no failure)"), -1};
    }

    test::CorvaneDexBackend backend;
};

TEST_F(CorvaneDexRequestTest, AnswersArriveAsMapsAndRequestsCarryTheirMethodQueryAndBody) {
    backend.script(QStringLiteral("/orders"), CorvaneDexBackend::Answer::of(200, R"([{"id":1},{"id":2}])"));
    backend.script(QStringLiteral("/quote"), CorvaneDexBackend::Answer::of(200, R"({"price":"1.5"})"));
    const QJsonObject list = runTask(
        session->dexRequest(QStringLiteral("GET"), QStringLiteral("/orders"),
                            QMap<QString, QString>{{QStringLiteral("market"), QStringLiteral("kvn-usdt")},
                                                   {QStringLiteral("maker"), QStringLiteral("a b&c")}},
                            std::nullopt));
    EXPECT_EQ(list,
              (QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}},
                                                                QJsonObject{{QStringLiteral("id"), 2}}}}}));
    ASSERT_EQ(backend.requests.size(), 1);
    EXPECT_EQ(backend.requests[0].method, "GET");
    EXPECT_EQ(backend.requests[0].target, "/orders?maker=a%20b%26c&market=kvn-usdt");
    EXPECT_FALSE(backend.requests[0].headers.contains("content-type"));
    const QJsonObject quote =
        runTask(session->dexRequest(QStringLiteral("POST"), QStringLiteral("/quote"), std::nullopt,
                                    QJsonObject{{QStringLiteral("amount"), QStringLiteral("5")}}));
    EXPECT_EQ(quote.value(QStringLiteral("price")), QStringLiteral("1.5"));
    EXPECT_EQ(backend.requests[1].method, "POST");
    EXPECT_EQ(backend.requests[1].headers.value("content-type"), "application/json");
    EXPECT_EQ(backend.requests[1].body, R"({"amount":"5"})");
}

TEST_F(CorvaneDexRequestTest, RefusalsCarryTheBackendsReasonOrDetail) {
    const struct {
        const char* path;
        CorvaneDexBackend::Answer answer;
        const char* message;
        int status;
    } cases[] = {
        {"/a", CorvaneDexBackend::Answer::of(404, "<html>not here</html>", "text/html"),
         "DEX response unavailable", 404},
        {"/b", CorvaneDexBackend::Answer::of(200, "\"just text\""), "DEX response unavailable", 200},
        {"/c", CorvaneDexBackend::Answer::of(400, R"({"reason":"Order expired","detail":"late"})"),
         "Order expired", 400},
        {"/d", CorvaneDexBackend::Answer::of(400, R"({"detail":"Salt reused"})"), "Salt reused", 400},
        {"/e", CorvaneDexBackend::Answer::of(400, R"({"error":5})"), "DEX request failed", 400},
        {"/f", CorvaneDexBackend::Answer::of(503, R"({"reason":5})"), "DEX request failed", 503},
        // A redirect is an answer of its own: nothing follows it.
        {"/g", CorvaneDexBackend::Answer::redirect("/orders"), "DEX request failed", 302},
        {"/h", CorvaneDexBackend::Answer::of(200, QByteArray(1024 * 1024 + 1, ' ')), "", -1},
        {"/i", CorvaneDexBackend::Answer::of(200, QByteArray(100, '[') + QByteArray(100, ']')),
         "DEX response unavailable", 200},
    };
    for (const auto& c : cases)
        backend.script(QString::fromLatin1(c.path), c.answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [message, status] = refusalOf(QString::fromLatin1(c.path));
        if (*c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(backend.requests.size(), int(std::size(cases)));
}

TEST_F(CorvaneDexRequestTest, ThePrivacySettingsDecideWhetherAndHowARequestGoes) {
    backend.script(QStringLiteral("/markets"), CorvaneDexBackend::Answer::of(200, R"({"ok":true})"));
    setMode(FiatApiMode::disabled());
    EXPECT_EQ(refusalOf(QStringLiteral("/markets")).first,
              QStringLiteral("External API access is disabled in privacy settings."));
    setMode(FiatApiMode::torOnly());
    EXPECT_EQ(refusalOf(QStringLiteral("/markets")).first, QStringLiteral("Connect Tor before using DEX."));
    EXPECT_TRUE(backend.requests.isEmpty());

    test::FakeSocks5Server socks;
    socks.route(QStringLiteral("127.0.0.1"), backend.port());
    auto tor = std::make_shared<SocksTor>(socks.port());
    setSharedTorInstance(tor);
    EXPECT_EQ(get(QStringLiteral("/markets")).value(QStringLiteral("ok")), QJsonValue(true));
    ASSERT_EQ(socks.requests.size(), 1);
    EXPECT_EQ(socks.requests[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socks.requests[0].port, backend.port());

    // Tor stops between the check and the request: nothing goes out direct.
    QovaCorvaneSessionServices services;
    services.appStore = appStore;
    services.settingsStore = settings;
    services.preferences = prefs;
    services.evm = &proxy;
    services.httpClient = [tor] {
        tor->running = false;
        return ProxyWrapper::instance().getHttpIOClient();
    };
    auto stopping = QovaCorvaneSession::create(services, wallet);
    stopping->setContext(CorvanePage{&page, [] { return true; }, QLocale()});
    tor->running = true;
    EXPECT_EQ(failureOf([&] {
                  runTask(stopping->dexRequest(QStringLiteral("GET"), QStringLiteral("/markets"),
                                               std::nullopt, std::nullopt));
              }),
              QStringLiteral("Connect Tor before using DEX."));
    EXPECT_EQ(backend.requests.size(), 1);
    EXPECT_EQ(socks.requests.size(), 1);

    // The mode changed while the request was under way.
    tor->running = true;
    backend.onRequest = [&](const test::FakeHttpRequest&) { setMode(FiatApiMode::enabled()); };
    EXPECT_EQ(refusalOf(QStringLiteral("/markets")).first,
              QStringLiteral("Privacy settings changed. Refresh DEX."));
    backend.onRequest = nullptr;
    // Without a backend host nothing is asked.
    CorvaneConfig config = CorvaneConfig::current();
    config.backendHost.clear();
    CorvaneConfig::replace(config);
    EXPECT_EQ(refusalOf(QStringLiteral("/markets")).first,
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
    EXPECT_EQ(backend.requests.size(), 2);
}

TEST_F(CorvaneDexRequestTest, ASilentBackendIsGivenUpOnTheClock) {
    reactive::ManualScheduler clock;
    QovaCorvaneSessionServices services;
    services.appStore = appStore;
    services.settingsStore = settings;
    services.preferences = prefs;
    services.evm = &proxy;
    services.timing = CorvaneTiming::manual(clock);
    auto timed = QovaCorvaneSession::create(services, wallet);
    timed->setContext(CorvanePage{&page, [] { return true; }, QLocale()});
    backend.script(QStringLiteral("/slow"), CorvaneDexBackend::Answer::never());
    bool timedOut = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<QJsonObject> ask =
                timed->dexRequest(QStringLiteral("GET"), QStringLiteral("/slow"), std::nullopt, std::nullopt);
            co_await std::move(ask);
        } catch (const TimeoutException&) {
            timedOut = true;
        }
    };
    auto asking = body();
    ASSERT_TRUE(test::waitUntil([&] { return backend.requests.size() == 1; }));
    clock.advance(std::chrono::seconds(39));
    EXPECT_FALSE(timedOut);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(timedOut);
}

} // namespace
} // namespace qv
