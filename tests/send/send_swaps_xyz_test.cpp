// Trades of the routing service paid by the send view model from a real EVM wallet on ganache, through the
// EVM proxy: the trade is made by the service's client against its fake, every approval is shown and
// confirmed on its own and mined before the next step is built, and the fixture router pays the service.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "exchange/provider/swapsxyz_exchange_provider.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_directory_scope.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "swap_providers/fake_swapsxyz.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::FakeSwapsXyz;
using test::runTask;

const QString kKey = QStringLiteral("xyz-key-8080");
const QString kUserKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kUser = QStringLiteral("0x2c7536e3605d9c16a7a3d7b1898e529396a65c23");
const QString kPayout = QStringLiteral("0x3535353535353535353535353535353535353535");

QString word(const QString& hex) {
    return hex.rightJustified(64, u'0');
}

QString approveData(const QString& spender, qint64 amount) {
    return QStringLiteral("0x095ea7b3") + word(spender.mid(2).toLower()) + word(QString::number(amount, 16));
}

class SendSwapsXyzTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        SwapsXyzExchangeProvider::forgetSupportedChainsForTests();
        provider = std::make_shared<SwapsXyzExchangeProvider>(endpoints());

        QFile contracts(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
        ASSERT_TRUE(contracts.open(QIODevice::ReadOnly));
        code = QJsonDocument::fromJson(contracts.readAll()).object()[QStringLiteral("contracts")].toObject();
        test::GanacheNode::Options options;
        options.accounts = {
            {kUserKey, QStringLiteral("10000000000000000000")},
            {QStringLiteral("0x") + QString(63, u'0') + u'7', QStringLiteral("1000000000000000000")}};
        node = std::make_unique<test::GanacheNode>(options);
        place(FakeSwapsXyz::kUsdt, "FixtureToken");
        place(FakeSwapsXyz::kRouter, "MockSwapRouter");
        // 10 USDT, and an allowance an earlier swap left to the router.
        send(FakeSwapsXyz::kUsdt, QStringLiteral("0x40c10f19") + word(kUser.mid(2)) + word("989680"));
        send(FakeSwapsXyz::kUsdt, approveData(FakeSwapsXyz::kRouter, 700000));

        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("Payer"), WalletType::ethereum),
                                         QStringLiteral("Payer"), WalletType::ethereum, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, kUserKey, std::nullopt}, QStringLiteral("pw"),
            encryptionFileUtilsFor(false), 1);
        runTask(wallet->init());
        Node::Params params;
        params.uri = node->hostPort();
        params.type = WalletType::ethereum;
        params.useSSL = false;
        runTask(wallet->connectToNode(std::make_shared<Node>(params)));
        runTask(wallet->updateBalance());
        reactive::runInAction([&] { appStore->wallet.set(wallet); });

        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        vm = std::make_unique<SendViewModel>(std::move(c));
    }
    void TearDown() override {
        vm.reset();
        if (wallet)
            runTask(wallet->close(false));
        wallet.reset();
        appStore.reset();
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    void place(const QString& address, const char* contract) {
        node->rpc(QStringLiteral("evm_setAccountCode"),
                  {address, code[QLatin1String(contract)].toObject()[QStringLiteral("runtime")].toString()});
    }
    void send(const QString& to, const QString& data) {
        const QString hash = node->rpc(QStringLiteral("eth_sendTransaction"),
                                       {QJsonObject{{QStringLiteral("from"), kUser},
                                                    {QStringLiteral("to"), to},
                                                    {QStringLiteral("data"), data},
                                                    {QStringLiteral("gas"), QStringLiteral("0x493e0")}}})
                                 .toString();
        ASSERT_EQ(node->receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    QString callToken(const QString& data) {
        return node
            ->rpc(QStringLiteral("eth_call"),
                  {QJsonObject{{"to", FakeSwapsXyz::kUsdt}, {"data", data}}, QStringLiteral("latest")})
            .toString();
    }
    QString allowance() {
        return callToken(QStringLiteral("0xdd62ed3e") + word(kUser.mid(2)) +
                         word(FakeSwapsXyz::kRouter.mid(2)));
    }
    QString usdtOf(const QString& holder) {
        return callToken(QStringLiteral("0x70a08231") + word(holder.mid(2)));
    }
    // The mined transaction's own record: what it called, with what.
    QJsonObject mined(const QString& hash) {
        return node->rpc(QStringLiteral("eth_getTransactionByHash"), {hash}).toObject();
    }

    ExchangeEndpoints endpoints() const {
        ExchangeEndpoints e;
        e.swapsXyzHost = fake.url();
        e.swapsXyzApiKey = kKey;
        e.requestTimeout = std::chrono::seconds(20);
        return e;
    }
    Trade makeTrade(int fromRaw, const QString& amount) {
        TradeRequest r;
        r.fromCurrency = CryptoCurrency::deserialize(fromRaw);
        r.toCurrency = CryptoCurrency::deserialize(currency_raw::usdcarb);
        r.toAddress = kPayout;
        r.refundAddress = kUser;
        r.fromAmount = amount;
        r.toAmount = QStringLiteral("1.49");
        return runTask(provider->createTrade(r, false, false));
    }
    // Committed through the view model, and mined: the hash the node files it under.
    QString commitMined(const std::shared_ptr<PendingTransaction>& shown) {
        const std::optional<QString> hash = shown ? shown->evmTxHashFromRawHex() : std::nullopt;
        EXPECT_TRUE(hash);
        runTask(vm->commitTransaction());
        const QString h = hash.value_or(QString());
        EXPECT_EQ(node->receipt(h)[QStringLiteral("status")].toString(), QStringLiteral("0x1"))
            << h.toStdString();
        return h;
    }

    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    QJsonObject code;
    FakeSwapsXyz fake;
    std::unique_ptr<test::GanacheNode> node;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> vm;
    std::shared_ptr<SwapsXyzExchangeProvider> provider =
        std::make_shared<SwapsXyzExchangeProvider>(endpoints());
};

// USDT through the router: the allowance left over is reset to 0 and the new one set, each its own
// confirmed and mined step, then the router call pulls the tokens to the service; the service hears of
// the router call's hash. The coin goes through the router as value, with no approval.
TEST_F(SendSwapsXyzTest, ApprovalsAreConfirmedAndMinedBeforeTheRouterPays) {
    fake.tokenAction = FakeSwapsXyz::TokenAction::router;
    fake.alterAction = [](QJsonObject& action) { action[QStringLiteral("vmId")] = QStringLiteral("alt-vm"); };
    const Trade trade = makeTrade(currency_raw::usdterc20, QStringLiteral("1.5"));
    ASSERT_EQ(trade.sourceTokenAddress, FakeSwapsXyz::kUsdt);

    const auto reset = runTask(vm->createTransaction(provider, trade));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_EQ(vm->pendingTransaction.get(), reset);
    EXPECT_TRUE(vm->isApprovalPending.get());
    // Nothing is sent before the user confirms.
    EXPECT_EQ(allowance(), QStringLiteral("0x") + word("aae60"));
    const QString resetHash = commitMined(reset);
    EXPECT_EQ(mined(resetHash)[QStringLiteral("input")].toString(), approveData(FakeSwapsXyz::kRouter, 0));
    EXPECT_EQ(allowance(), QStringLiteral("0x") + word("0"));

    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const auto approval = vm->pendingTransaction.get();
    ASSERT_NE(approval, nullptr);
    EXPECT_TRUE(vm->isApprovalPending.get());
    const QString approvalHash = commitMined(approval);
    EXPECT_EQ(mined(approvalHash)[QStringLiteral("input")].toString(),
              approveData(FakeSwapsXyz::kRouter, 1500000));

    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const auto swap = vm->pendingTransaction.get();
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(vm->isApprovalPending.get());
    const QString swapHash = commitMined(swap);
    EXPECT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
    EXPECT_EQ(swap->id(), swapHash);
    EXPECT_EQ(mined(swapHash)[QStringLiteral("to")].toString(), FakeSwapsXyz::kRouter);
    EXPECT_EQ(mined(swapHash)[QStringLiteral("input")].toString(), *trade.routerData);
    EXPECT_EQ(usdtOf(FakeSwapsXyz::kServiceAccount), QStringLiteral("0x") + word("16e360"));
    EXPECT_EQ(usdtOf(kUser), QStringLiteral("0x") + word("81b320"));
    EXPECT_EQ(allowance(), QStringLiteral("0x") + word("0"));
    std::cout << "reset " << resetHash.toStdString() << "\napproval " << approvalHash.toStdString()
              << "\nrouter call " << swapHash.toStdString() << std::endl;

    // The follow-ups of the commit, the registration among them.
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::waitUntil([&] { return vm->pendingFollowUps() == 0; }));
    QJsonObject registered;
    for (const auto& r : fake.requests)
        if (r.target.startsWith("/api/registerTxs"))
            registered = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(registered[QStringLiteral("txHash")].toString(), swapHash);
    EXPECT_EQ(registered[QStringLiteral("txId")].toString(), trade.id);

    const auto coinBefore =
        node->rpc(QStringLiteral("eth_getBalance"), {FakeSwapsXyz::kServiceAccount, "latest"});
    const Trade coin = makeTrade(currency_raw::eth, QStringLiteral("0.25"));
    const auto call = runTask(vm->createTransaction(provider, coin));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    EXPECT_FALSE(vm->isApprovalPending.get());
    const QString coinHash = commitMined(call);
    EXPECT_EQ(mined(coinHash)[QStringLiteral("value")].toString(), QStringLiteral("0x3782dace9d90000"));
    EXPECT_EQ(coinBefore.toString(), QStringLiteral("0xde0b6b3a7640000"));
    EXPECT_EQ(
        node->rpc(QStringLiteral("eth_getBalance"), {FakeSwapsXyz::kServiceAccount, "latest"}).toString(),
        QStringLiteral("0x1158e460913d0000"));
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::waitUntil([&] { return vm->pendingFollowUps() == 0; }));
}

// A call that would move more than the trade, another asset, or is no call the send knows is refused
// before anything is built; a dismissed approval is never sent; an allowance that never comes fails after
// its 30 reads.
TEST_F(SendSwapsXyzTest, CallsThatPayOtherwiseAndApprovalsThatNeverLandAreRefused) {
    fake.tokenAction = FakeSwapsXyz::TokenAction::router;
    const Trade good = makeTrade(currency_raw::usdterc20, QStringLiteral("1.5"));
    const auto altered = [&](std::function<void(Trade&)> change) {
        Trade t = good;
        change(t);
        return t;
    };
    const struct {
        const char* name;
        Trade trade;
        QString text;
    } rows[] = {
        {"no router", altered([](Trade& t) { t.inputAddress = QString(); }),
         QStringLiteral("Invalid router address")},
        {"another call",
         altered([](Trade& t) { t.routerData = QStringLiteral("0x12345678") + t.routerData->mid(10); }),
         QStringLiteral("Unsupported Swaps.xyz transaction type")},
        {"more than the trade",
         altered([](Trade& t) { t.sourceTokenAmountRaw = QStringLiteral("1500001n"); }),
         QStringLiteral(
             "Failed to create Swaps.xyz transaction - The action spends more than the requested amount")},
        {"another token", altered([](Trade& t) { t.sourceTokenAddress = FakeSwapsXyz::kToken; }),
         QStringLiteral(
             "Failed to create Swaps.xyz transaction - The action spends another token than the source")},
        {"a transfer elsewhere", altered([](Trade& t) {
             t.routerData = QStringLiteral("0xa9059cbb") + word(kPayout.mid(2)) + word("16e360");
             t.inputAddress = FakeSwapsXyz::kToken;
         }),
         QStringLiteral(
             "Failed to create Swaps.xyz transaction - The token transfer is not the action's amount of "
             "the source token")},
    };
    for (const auto& row : rows) {
        const auto built = runTask(vm->createTransaction(provider, row.trade));
        EXPECT_EQ(built, nullptr) << row.name;
        EXPECT_EQ(vm->state.get(), ExecutionState::failure(row.text)) << row.name;
        EXPECT_EQ(vm->pendingTransaction.get(), nullptr) << row.name;
    }
    EXPECT_EQ(allowance(), QStringLiteral("0x") + word("aae60"));

    // Shown, then dismissed: the approval can no longer be committed.
    ASSERT_NE(runTask(vm->createTransaction(provider, good)), nullptr);
    runTask(vm->dismissTransaction());
    EXPECT_FALSE(vm->isApprovalPending.get());
    EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);
    EXPECT_EQ(allowance(), QStringLiteral("0x") + word("aae60"));

    // The node mines nothing more: the reset is sent, but the allowance never drops.
    ASSERT_NE(runTask(vm->createTransaction(provider, good)), nullptr);
    node->rpc(QStringLiteral("miner_stop"));
    QCoro::Task<void> committing = vm->commitTransaction();
    ASSERT_TRUE(test::waitUntil([&] {
        clock.advance(std::chrono::seconds(1));
        return committing.isReady();
    }));
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(QStringLiteral("Failed to reset USDT allowance. Please try again.")));
    EXPECT_GE(clock.now(), std::chrono::seconds(30));
    EXPECT_EQ(vm->pendingTransaction.get(), nullptr);
}

// A transaction of another family, which has no EVM hash.
class OtherFamilyPending : public PendingTransaction {
public:
    QString id() const override { return QStringLiteral("5olanaSignature"); }
    Money amount() const override { return Money::zero(CryptoCurrency::deserialize(currency_raw::sol)); }
    Money fee() const override { return amount(); }
    QString amountFormatted() const override { return QStringLiteral("0"); }
    QString hex() const override { return QString(); }
    QCoro::Task<void> commit() override { co_return; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return QMap<QString, QString>{}; }
};

// The service hears of a transaction only for a trade that asks for it, with a vm id and a chain; a
// transaction without an EVM hash is named by its id.
TEST(SwapsXyzRegistration, OnlyTradesThatAskAndNameTheirChainAreRegistered) {
    FakeSwapsXyz fake;
    fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
    fake.apiKey = kKey;
    ExchangeEndpoints endpoints;
    endpoints.swapsXyzHost = fake.url();
    endpoints.swapsXyzApiKey = kKey;
    Trade asks;
    asks.id = QStringLiteral("sxyz-9");
    asks.needToRegisterInSwapXyz = true;
    asks.providerId = QStringLiteral("Alt-VM");
    asks.router = QStringLiteral("900001");
    const auto changed = [&](std::function<void(Trade&)> change) {
        Trade t = asks;
        change(t);
        return t;
    };
    const struct {
        const char* name;
        Trade trade;
        bool registered;
    } rows[] = {
        {"asks", asks, true},
        {"does not ask", changed([](Trade& t) { t.needToRegisterInSwapXyz = false; }), false},
        {"no vm id", changed([](Trade& t) { t.providerId.reset(); }), false},
        {"no chain", changed([](Trade& t) { t.router = QString(); }), false},
        {"chain 0", changed([](Trade& t) { t.router = QStringLiteral("0"); }), false},
    };
    for (const auto& row : rows) {
        fake.requests.clear();
        runTask(SendViewModel::registerSwapsXyzTransaction(row.trade, std::make_shared<OtherFamilyPending>(),
                                                           endpoints));
        EXPECT_EQ(fake.requests.size(), row.registered ? 1 : 0) << row.name;
        if (!row.registered || fake.requests.isEmpty())
            continue;
        const QJsonObject body = QJsonDocument::fromJson(fake.requests.first().body).object();
        EXPECT_EQ(body[QStringLiteral("txHash")].toString(), QStringLiteral("5olanaSignature"));
        EXPECT_EQ(body[QStringLiteral("chainId")].toInt(), 900001);
        EXPECT_EQ(body[QStringLiteral("vmId")].toString(), QStringLiteral("alt-vm"));
        EXPECT_EQ(body[QStringLiteral("txId")].toString(), QStringLiteral("sxyz-9"));
    }
}

} // namespace
} // namespace qv
