// The KVN swap page over ganache with the V2 router, the taxed KVN token and pools of KVN/WBNB and
// USDT/WBNB: a first review approves exactly the amount, the next one swaps and the wallet receives at
// least the shown minimum; a cancelled send shows its message. Sends go out as the node's unlocked
// maker account, and, in the wallet's tests, through the application's session and the wallet's own key.

#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/corvane/corvane_entry.h"

#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "run_task.h"
#include "wait_until.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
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
#include "settings_test_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;
using test::artifactCode;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");

abi::Value amount(const BigInt& value) {
    return abi::Value::integer(value);
}

// The node's answers, with chosen contract reads answered by the test instead.
// The visit's send as the node's unlocked maker; a cancelled send dialog is the test's to script.
class SendingSession : public test::NodeSession {
public:
    SendingSession(const QString& hostPort, QString maker, test::GanacheNode* node)
        : NodeSession(hostPort, maker), m_node(node), m_from(std::move(maker)) {}
    bool cancel = false;
    int sends = 0;
    QCoro::Task<QString> send(CorvaneCall call) override {
        if (cancel)
            throw CorvaneException(QString::fromLatin1("Transaction cancelled."));
        ++sends;
        const QJsonObject tx{{QString::fromLatin1("from"), m_from},
                             {QString::fromLatin1("to"), call.to},
                             {QString::fromLatin1("data"), call.data},
                             {QString::fromLatin1("gas"), QString::fromLatin1("0x4c4b40")}};
        QString hash = m_node->rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
        pending = hash;
        co_return hash;
    }

private:
    test::GanacheNode* m_node;
    QString m_from;
};

class KvnSwapPageChainTest : public test::ThemedTest {
protected:
    // The wallet's own sends take the node's estimate as their gas limit.
    static void SetUpTestSuite() { chain = new test::CorvaneChain(56, true); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        test::ThemedTest::SetUp();
        snapshot = chain->node.snapshot();
        wbnb = deployCode(artifactCode("v2-periphery", "WETH9"));
        factory = deployCode(artifactCode("v2-core", "UniswapV2Factory") +
                             words({addressValue(chain->helper)}, "(address)"));
        router = deployCode(artifactCode("v2-periphery", "UniswapV2Router02") +
                            words({addressValue(factory), addressValue(wbnb)}, "(address,address)"));
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        mined(chain->helperSend(
            factory, test::abiCall("createPair(address,address)", {addressValue(kvn), addressValue(wbnb)})));
        pair = pairOf(kvn, wbnb);
        mined(chain->helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(router), addressValue(pair), addressValue(chain->helper)})));
        // 1,000 KVN against 10 BNB (the pair keeps 970 after the tax), 20,000 USDT against 10 BNB.
        addLiquidity(kvn, kE18 * 1000);
        addLiquidity(usdt, kE18 * 20000);
        // The wallet: KVN, USDT and WBNB beside its BNB.
        for (const QString& token : {kvn, usdt})
            mined(chain->helperSend(token, test::abiCall("mint(address,uint256)",
                                                         {addressValue(chain->maker), amount(kE18 * 500)})));
        const QString wrapped =
            chain->node
                .rpc(QStringLiteral("eth_sendTransaction"),
                     {QJsonObject{{QStringLiteral("from"), chain->maker},
                                  {QStringLiteral("to"), wbnb},
                                  {QStringLiteral("data"), test::abiCall("deposit()", {})},
                                  {QStringLiteral("value"), QStringLiteral("0x4563918244f40000")}}})
                .toString();
        mined(wrapped);

        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = kvn;
        config.kvnToken = kvn;
        config.usdtToken = usdt;
        config.wbnbToken = wbnb;
        config.router = router;
        config.pair = pair;
        CorvaneConfig::replace(config);
        session = std::make_shared<SendingSession>(chain->node.hostPort(), chain->maker, &chain->node);
        client = std::make_shared<CorvaneClient>(session);
    }
    void TearDown() override {
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    QString deployCode(const QString& creation) {
        const QJsonObject receipt = chain->node.receipt(chain->helperSend({}, creation));
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        return receipt[QStringLiteral("contractAddress")].toString().toLower();
    }
    void mined(const QString& hash) {
        ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    QString pairOf(const QString& a, const QString& b) {
        const QString word =
            chain->node
                .rpc(
                    QStringLiteral("eth_call"),
                    {QJsonObject{{QStringLiteral("to"), factory},
                                 {QStringLiteral("data"), test::abiCall("getPair(address,address)",
                                                                        {addressValue(a), addressValue(b)})}},
                     QStringLiteral("latest")})
                .toString();
        return QStringLiteral("0x") + word.right(40).toLower();
    }
    void addLiquidity(const QString& token, const BigInt& tokens) {
        mined(chain->helperSend(
            token, test::abiCall("mint(address,uint256)", {addressValue(chain->helper), amount(tokens)})));
        mined(chain->helperSend(
            token, test::abiCall("approve(address,uint256)", {addressValue(router), amount(tokens)})));
        mined(chain->helperSend(
            router,
            test::abiCall("addLiquidityETH(address,uint256,uint256,uint256,address,uint256)",
                          {addressValue(token), amount(tokens), amount(0), amount(0),
                           addressValue(chain->helper), amount(chain->latestTimestamp() + 3600)}),
            QStringLiteral("0x8ac7230489e80000")));
    }
    BigInt routerOut(const BigInt& in, const QStringList& path) {
        QVariantList list;
        for (const QString& a : path)
            list.push_back(a);
        return runTask(client->read(QStringLiteral("getAmountsOut"), {bigIntValue(in), list},
                                    QStringLiteral("latest"), router))
            .toList()
            .back()
            .value<BigInt>();
    }
    BigInt balanceOf(const QString& token) {
        return runTask(
                   client->read(QStringLiteral("balanceOf"), {chain->maker}, QStringLiteral("latest"), token))
            .value<BigInt>();
    }
    // The maker's own transaction, as the node's unlocked account, after the client's pre-flight.
    void sendAsMaker(const CorvaneCall& call) {
        runTask(client->simulate(call));
        const QString hash = chain->node
                                 .rpc(QStringLiteral("eth_sendTransaction"),
                                      {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                   {QStringLiteral("to"), call.to},
                                                   {QStringLiteral("data"), call.data},
                                                   {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}}})
                                 .toString();
        runTask(client->waitForReceipt(hash));
    }
    template <typename F> static QString failureOf(F&& run) {
        try {
            run();
        } catch (const QovaException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no failure)");
    }
    QString selector(const char* function, const QVariantList& arguments) {
        return CorvaneCodec().encode(QString::fromLatin1(function), arguments).left(10);
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    QString wbnb, factory, router, kvn, usdt, pair;
    std::shared_ptr<SendingSession> session;
    std::shared_ptr<CorvaneClient> client;
    CorvaneConfig configBefore;
};

test::CorvaneChain* KvnSwapPageChainTest::chain = nullptr;

TEST_F(KvnSwapPageChainTest, AnApprovalIsMinedAndTheNextReviewSwapsForAtLeastTheMinimum) {
    std::vector<QString> titles;
    KvnSwapPageArguments arguments;
    arguments.swap = std::make_shared<KvnSwapClient>(client, usdt);
    arguments.buy = true;
    arguments.authorize = []() -> QCoro::Task<bool> { co_return true; };
    arguments.confirm = [&](QString title, QString, QString, QString) -> QCoro::Task<bool> {
        titles.push_back(title);
        co_return true;
    };
    KvnSwapPage page(std::move(arguments));
    page.resize(420, 760);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    auto* amount = page.findChild<QLineEdit*>(KvnSwapPage::amountKey());
    auto* notice = page.findChild<QLabel*>(KvnSwapPage::noticeKey());
    auto* error = page.findChild<QLabel*>(KvnSwapPage::errorKey());
    ASSERT_TRUE(amount->isEnabled());
    amount->setText(QStringLiteral("100"));
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    EXPECT_EQ(notice->text(), QStringLiteral("Approval confirmed. Review again for a fresh swap quote."));
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), QStringLiteral("Token approval"));
    EXPECT_EQ(runTask(client->read(QStringLiteral("allowance"), {chain->maker, router},
                                   QStringLiteral("latest"), usdt))
                  .value<BigInt>(),
              kE18 * 100);

    titles.clear();
    const BigInt before = balanceOf(kvn);
    const KvnSwapQuote expected = runTask(KvnSwapClient(client, usdt).quote(QStringLiteral("100"), true));
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    EXPECT_EQ(notice->text(), QStringLiteral("Swap confirmed"));
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), QStringLiteral("Confirm swap"));
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_GE(balanceOf(kvn) - before, expected.minimumOut);
    EXPECT_EQ(session->sends, 2);
}

TEST_F(KvnSwapPageChainTest, TheReviewIsAskedAgainOnlyWhenTheFeeRose) {
    const QString price = chain->node.rpc(QStringLiteral("eth_gasPrice")).toString();
    const BigInt higher = parseHexQuantity(QJsonValue(price)) * 2;
    struct Case {
        bool rises;
        size_t dialogs;
        int sends;
    };
    for (const Case& c : {Case{true, 2, 0}, Case{false, 1, 1}}) {
        SCOPED_TRACE(c.rises);
        session->answers.clear();
        session->sends = 0;
        std::vector<QString> bodies;
        KvnSwapPageArguments arguments;
        arguments.swap = std::make_shared<KvnSwapClient>(client, usdt);
        arguments.buy = true;
        // The node's price moves while the user authorises.
        arguments.authorize = [&, c]() -> QCoro::Task<bool> {
            if (c.rises)
                session->answers[QStringLiteral("eth_gasPrice")] = hexQuantity(higher);
            co_return true;
        };
        // The second dialog is declined: nothing may go out after it.
        arguments.confirm = [&](QString, QString body, QString, QString) -> QCoro::Task<bool> {
            bodies.push_back(body);
            const bool first = bodies.size() == 1;
            co_return first;
        };
        KvnSwapPage page(std::move(arguments));
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
        page.findChild<QLineEdit*>(KvnSwapPage::amountKey())->setText(QStringLiteral("10"));
        page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
        EXPECT_EQ(bodies.size(), c.dialogs);
        if (bodies.size() == 2) {
            EXPECT_NE(bodies[0].section(QStringLiteral("Estimated network fee"), 1),
                      bodies[1].section(QStringLiteral("Estimated network fee"), 1));
        }
        EXPECT_EQ(session->sends, c.sends);
        session->answers.clear();
        if (session->pending)
            runTask(client->waitForReceipt(*session->pending));
    }
}

TEST_F(KvnSwapPageChainTest, EachDirectionAndMarketApprovesExactlyThenSwapsForAtLeastTheMinimum) {
    struct Case {
        const char* what;
        bool buy;
        QString quote;
    };
    const Case cases[] = {
        {"sell KVN for USDT", false, usdt},
        {"sell KVN for WBNB", false, wbnb},
        {"buy KVN with WBNB", true, wbnb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString paid = c.buy ? c.quote : kvn;
        const QString received = c.buy ? kvn : c.quote;
        KvnSwapPageArguments arguments;
        arguments.swap = std::make_shared<KvnSwapClient>(client, c.quote);
        arguments.buy = c.buy;
        arguments.authorize = []() -> QCoro::Task<bool> { co_return true; };
        arguments.confirm = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
        KvnSwapPage page(std::move(arguments));
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
        auto* amount = page.findChild<QLineEdit*>(KvnSwapPage::amountKey());
        auto* notice = page.findChild<QLabel*>(KvnSwapPage::noticeKey());
        auto* error = page.findChild<QLabel*>(KvnSwapPage::errorKey());
        amount->setText(QStringLiteral("2"));
        page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
        EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
        EXPECT_EQ(notice->text(), QStringLiteral("Approval confirmed. Review again for a fresh swap quote."));
        EXPECT_EQ(runTask(client->read(QStringLiteral("allowance"), {chain->maker, router},
                                       QStringLiteral("latest"), paid))
                      .value<BigInt>(),
                  kE18 * 2);

        const BigInt paidBefore = balanceOf(paid);
        const BigInt receivedBefore = balanceOf(received);
        const KvnSwapQuote expected =
            runTask(KvnSwapClient(client, c.quote).quote(QStringLiteral("2"), c.buy));
        page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
        EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
        EXPECT_EQ(notice->text(), QStringLiteral("Swap confirmed"));
        EXPECT_EQ(paidBefore - balanceOf(paid), kE18 * 2);
        EXPECT_GE(balanceOf(received) - receivedBefore, expected.minimumOut);
    }
}

TEST_F(KvnSwapPageChainTest, CheckConfirmationGivesUpAtSixSecondsAndForgetsOnlyWhatTheNodeNeverTook) {
    // A transaction the node has taken: the maker's own approval of nothing.
    const QString taken =
        chain->node
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), chain->maker},
                              {QStringLiteral("to"), usdt},
                              {QStringLiteral("data"), test::abiCall("approve(address,uint256)",
                                                                     {addressValue(router), amount(0)})}}})
            .toString();
    mined(taken);
    const QString unknown = QStringLiteral("0x") + QString(64, u'a');
    struct Case {
        const char* what;
        QString hash;
        bool receiptWithheld;
        QString error;  // empty: none
        QString notice; // empty: none
        bool stillSaved;
    };
    const Case cases[] = {
        {"no receipt yet", taken, true,
         QStringLiteral("Confirmation is still pending. Check the saved transaction before retrying."),
         QString(), true},
        {"unknown to the node", unknown, true,
         QStringLiteral("The saved transaction is unknown to the node. Nothing was sent."), QString(), false},
        {"mined", taken, false, QString(), QStringLiteral("Transaction confirmed"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reactive::ManualScheduler clock;
        auto timed = std::make_shared<CorvaneClient>(session, CorvaneTiming::manual(clock));
        session->pending = c.hash;
        session->answers.clear();
        if (c.receiptWithheld)
            session->answers[QStringLiteral("eth_getTransactionReceipt")] = QJsonValue(QJsonValue::Null);
        KvnSwapPageArguments arguments;
        arguments.swap = std::make_shared<KvnSwapClient>(timed, usdt);
        arguments.buy = true;
        KvnSwapPage page(std::move(arguments));
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
        auto* block = page.findChild<QWidget*>(KvnSwapPage::pendingKey());
        auto* review = page.findChild<QPushButton*>(KvnSwapPage::reviewKey());
        ASSERT_TRUE(block->isVisible());
        EXPECT_FALSE(review->isEnabled());
        EXPECT_FALSE(page.findChild<QLineEdit*>(KvnSwapPage::amountKey())->isEnabled());

        page.findChild<QPushButton*>(KvnSwapPage::checkKey())->click();
        if (c.receiptWithheld) {
            // The receipt is asked at 0, 3 and 6 s; the third answer comes after the 5 s limit.
            for (int second = 1; second <= 5; ++second) {
                clock.advance(std::chrono::seconds(1));
                QApplication::processEvents();
                EXPECT_TRUE(page.busy()) << second << " s";
            }
            clock.advance(std::chrono::seconds(1));
        }
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
        auto* error = page.findChild<QLabel*>(KvnSwapPage::errorKey());
        auto* notice = page.findChild<QLabel*>(KvnSwapPage::noticeKey());
        EXPECT_EQ(error->isVisible() ? error->text() : QString(), c.error);
        EXPECT_EQ(notice->isVisible() ? notice->text() : QString(), c.notice);
        EXPECT_EQ(session->pending.has_value(), c.stillSaved);
        EXPECT_EQ(block->isVisible(), c.stillSaved);
        EXPECT_EQ(review->isEnabled(), !c.stillSaved);
        session->answers.clear();
    }
}

TEST_F(KvnSwapPageChainTest, ACancelledSendSendsNothingAndSaysSo) {
    session->cancel = true;
    KvnSwapPageArguments arguments;
    arguments.swap = std::make_shared<KvnSwapClient>(client, wbnb);
    arguments.buy = false;
    arguments.authorize = []() -> QCoro::Task<bool> { co_return true; };
    arguments.confirm = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
    KvnSwapPage page(std::move(arguments));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    page.findChild<QLineEdit*>(KvnSwapPage::amountKey())->setText(QStringLiteral("5"));
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
    EXPECT_EQ(page.findChild<QLabel*>(KvnSwapPage::errorKey())->text(),
              QStringLiteral("Transaction cancelled."));
    EXPECT_EQ(session->sends, 0);
}

// Tab goes round the page's controls in the order they stand, and stops nowhere unseen.
TEST_F(KvnSwapPageChainTest, TabGoesRoundTheControlsInTheirVisualOrder) {
    KvnSwapPageArguments arguments;
    arguments.swap = std::make_shared<KvnSwapClient>(client, usdt);
    arguments.buy = true;
    KvnSwapPage page(std::move(arguments));
    page.resize(420, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !page.loading() && QApplication::activeWindow() == &page; }));
    auto* back = page.findChild<QWidget*>(QStringLiteral("kvn_swap_back"));
    back->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int step = 0; step < 12; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (step > 0 && focused == back)
            break;
        reached << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("kvn_swap_back"), KvnSwapPage::amountKey(),
                                    KvnSwapPage::maxKey(), KvnSwapPage::reviewKey(), KvnSwapPage::wrapKey(),
                                    KvnSwapPage::refreshKey()}));
}

// The same page over the application's own session of the visit: the wallet signs and broadcasts each
// transaction after its own send dialog, which the test answers.
class KvnSwapPageWalletTest : public KvnSwapPageChainTest {
protected:
    void SetUp() override {
        KvnSwapPageChainTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.backendHost.clear();
        evmchain::EvmEndpoints::replace(local);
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
            walletDialogs.push_back(dialog.title);
            if (askWallet) {
                // The wallet's own dialog, for its pictures.
                QCoro::Task<bool> shown = askWallet(std::move(dialog));
                const bool pressed = co_await std::move(shown);
                co_return pressed;
            }
            const bool answer = walletAnswer;
            co_return answer;
        };
        walletSession = QovaCorvaneSession::create(services, wallet);
        walletSession->setContext(CorvanePage{&visitPage, [] { return true; }, QLocale(QLocale::English)});
        ASSERT_EQ(walletSession->maker().toLower(), chain->maker.toLower());
        walletClient = std::make_shared<CorvaneClient>(walletSession);
    }
    void TearDown() override {
        walletClient.reset();
        walletSession.reset();
        if (wallet)
            runTask(wallet->close(false));
        wallet.reset();
        appStore.reset();
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
        KvnSwapPageChainTest::TearDown();
    }

    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    std::shared_ptr<Node> node;
    QVEVM proxy;
    QObject visitPage;
    bool walletAnswer = true;
    std::function<QCoro::Task<bool>(CorvaneSendDialog)> askWallet;
    std::vector<QString> walletDialogs;
    std::shared_ptr<QovaCorvaneSession> walletSession;
    std::shared_ptr<CorvaneClient> walletClient;
};

TEST_F(KvnSwapPageWalletTest, TheWalletsOwnDialogSendsTheApprovalThenTheSwapAndItsCancelSendsNothing) {
    KvnSwapPageArguments arguments;
    arguments.swap = std::make_shared<KvnSwapClient>(walletClient, usdt);
    arguments.buy = false;
    arguments.authorize = []() -> QCoro::Task<bool> { co_return true; };
    arguments.confirm = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
    KvnSwapPage page(std::move(arguments));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    auto* notice = page.findChild<QLabel*>(KvnSwapPage::noticeKey());
    auto* error = page.findChild<QLabel*>(KvnSwapPage::errorKey());
    page.findChild<QLineEdit*>(KvnSwapPage::amountKey())->setText(QStringLiteral("3"));
    const auto allowance = [&] {
        return runTask(client->read(QStringLiteral("allowance"), {chain->maker, router},
                                    QStringLiteral("latest"), kvn))
            .value<BigInt>();
    };

    walletAnswer = false;
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
    EXPECT_EQ(error->text(), QStringLiteral("Transaction cancelled."));
    EXPECT_EQ(walletDialogs.size(), 1u);
    EXPECT_EQ(allowance(), BigInt(0));
    EXPECT_FALSE(runTask(walletSession->pendingHash()).has_value());

    walletAnswer = true;
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 60000));
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    EXPECT_EQ(notice->text(), QStringLiteral("Approval confirmed. Review again for a fresh swap quote."));
    EXPECT_EQ(allowance(), kE18 * 3);

    const BigInt paidBefore = balanceOf(kvn);
    const BigInt receivedBefore = balanceOf(usdt);
    const KvnSwapQuote expected = runTask(KvnSwapClient(client, usdt).quote(QStringLiteral("3"), false));
    page.findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 60000));
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    EXPECT_EQ(notice->text(), QStringLiteral("Swap confirmed"));
    EXPECT_EQ(paidBefore - balanceOf(kvn), kE18 * 3);
    EXPECT_GE(balanceOf(usdt) - receivedBefore, expected.minimumOut);
    EXPECT_EQ(walletDialogs.size(), 3u);
    EXPECT_FALSE(runTask(walletSession->pendingHash()).has_value());
    // Nothing went through the stand-in session's send.
    EXPECT_EQ(session->sends, 0);
}

// Not a check: buying with USDT and selling for WBNB on the chain, each with its review dialog over the
// page, in both brightnesses, when QV_ROAD_SHOTS names a folder. Nothing is sent: the authorisation is
// refused.
TEST_F(KvnSwapPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    struct Case {
        const char* name;
        bool buy;
        QString quote;
    };
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const Case& c : {Case{"buy_usdt", true, usdt}, Case{"sell_wbnb", false, wbnb}}) {
            KvnSwapPageArguments arguments;
            arguments.swap = std::make_shared<KvnSwapClient>(client, c.quote);
            arguments.buy = c.buy;
            arguments.authorize = []() -> QCoro::Task<bool> { co_return false; };
            QWidget window;
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto* page = new KvnSwapPage(std::move(arguments));
            column->addWidget(page);
            window.resize(420, 760);
            window.show();
            ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
            page->findChild<QLineEdit*>(KvnSwapPage::amountKey())->setText(QStringLiteral("2"));
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(QLatin1String(c.name), QLatin1String(themeName));
            EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/kvn_swap") + suffix));
            page->findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
            QPushButton* cancel = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                cancel = window.findChild<QPushButton*>(QStringLiteral("kvn_swap_dialog_cancel"));
                return cancel && cancel->isVisible();
            }));
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/kvn_swap_review") + suffix));
            cancel->click();
            ASSERT_TRUE(waitUntil([&] { return !page->busy(); }, 30000));
        }
    }
}

// Not a check: the wallet's own send dialog over the page, asked for the approval of a sale for USDT, in
// both brightnesses, when QV_ROAD_SHOTS names a folder. Its cancel sends nothing.
TEST_F(KvnSwapPageWalletTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        KvnSwapPageArguments arguments;
        arguments.swap = std::make_shared<KvnSwapClient>(walletClient, usdt);
        arguments.buy = false;
        arguments.authorize = []() -> QCoro::Task<bool> { co_return true; };
        arguments.confirm = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new KvnSwapPage(std::move(arguments));
        column->addWidget(page);
        askWallet = [context = QPointer<QWidget>(page)](CorvaneSendDialog dialog) {
            return CorvaneEntry::askSend(context, std::move(dialog));
        };
        window.resize(420, 760);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        page->findChild<QLineEdit*>(KvnSwapPage::amountKey())->setText(QStringLiteral("3"));
        page->findChild<QPushButton*>(KvnSwapPage::reviewKey())->click();
        QPushButton* cancel = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                cancel = window.findChild<QPushButton*>(CorvaneEntry::sendCancelKey());
                return cancel && cancel->isVisible();
            },
            30000));
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(
            folder + QStringLiteral("/kvn_swap_wallet_send_%1.png").arg(QLatin1String(themeName))));
        cancel->click();
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }, 30000));
        EXPECT_EQ(page->findChild<QLabel*>(KvnSwapPage::errorKey())->text(),
                  QStringLiteral("Transaction cancelled."));
        askWallet = nullptr;
    }
}

} // namespace
} // namespace qv
