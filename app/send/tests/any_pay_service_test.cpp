#include "send/pay_routing/any_pay_service.h"
#include "send/send_registrations.h"

#include "app_core/registry_setup.h"
#include "core/erc20_token.h"
#include "core/node.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
namespace cr = currency_raw;

const bool kDoubles = test::registerSendDoubles();

QString rep(const char* unit, int count) {
    return QString::fromLatin1(unit).repeated(count);
}

const QString evmAddress = QStringLiteral("0x") + rep("e4", 20);
const QString btcAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

// A wallet that counts its balance refreshes, which fail on demand.
class CountingWallet : public test::StubWallet {
public:
    CountingWallet(const QString& name, WalletType type)
        : StubWallet(test::walletInfoFor(name, type), nullptr, type, std::nullopt) {}
    int balanceUpdates = 0;
    bool balanceFails = false;
    QCoro::Task<void> updateBalance() override {
        ++balanceUpdates;
        if (balanceFails)
            throw QovaException(QStringLiteral("node gone"));
        co_return;
    }
};

// Switches by making a counting wallet of the record current, or fails as told.
class ScriptedSwitch : public WalletSwitchService {
public:
    explicit ScriptedSwitch(std::shared_ptr<AppStore> appStore)
        : WalletSwitchService(appStore, nullptr), m_store(appStore) {}
    bool fails = false;
    bool balanceFails = false;
    std::shared_ptr<CountingWallet> opened;
    QCoro::Task<> switchToWallet(std::shared_ptr<WalletInfo> record) override {
        if (fails)
            throw WalletSwitchException(QStringLiteral("wallet switch loaded Other instead of ") +
                                        record->name);
        opened = std::make_shared<CountingWallet>(record->name, record->type);
        opened->balanceFails = balanceFails;
        co_await m_store->changeCurrentWallet(opened);
    }

private:
    std::shared_ptr<AppStore> m_store;
};

// Tokens looked up fail.
class BrokenLookup : public TokenLookup {
public:
    QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString, WalletType) override {
        throw QovaException(QStringLiteral("token list unreadable"));
    }
    QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString, int) override {
        co_return std::nullopt;
    }
};

class AnyPayServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDoubles);
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        walletSwitch = std::make_shared<ScriptedSwitch>(appStore);
        service =
            std::make_shared<AnyPayService>(appStore, walletSwitch, std::make_shared<TokenUtilitiesLookup>());
        for (const auto& [name, type] :
             std::initializer_list<std::pair<const char*, WalletType>>{{"Savings", WalletType::bitcoin},
                                                                       {"Silver", WalletType::litecoin},
                                                                       {"Matic", WalletType::polygon},
                                                                       {"Cold", WalletType::bitcoin}}) {
            auto record = test::walletInfoFor(QString::fromLatin1(name), type);
            record->save();
        }
        auto* chains = test::evmChainScript();
        chains->chains.clear();
        for (const auto& [id, name] :
             std::initializer_list<std::pair<int, const char*>>{{1, "Ethereum"},
                                                                {137, "Polygon"},
                                                                {8453, "Base"},
                                                                {42161, "Arbitrum"},
                                                                {56, "BNB Smart Chain"}}) {
            chains->chains.append(ChainInfo{id, QString::fromLatin1(name), nullptr});
        }
        chains->selectedChains.clear();
        chains->selections.clear();
        chains->selectFailure.reset();
    }
    void TearDown() override { test::evmChainScript()->chains.clear(); }

    std::shared_ptr<CountingWallet> open(const QString& name, WalletType type,
                                         std::optional<int> chain = {}) {
        auto wallet = std::make_shared<CountingWallet>(name, type);
        if (chain)
            test::evmChainScript()->selectedChains[wallet.get()] = *chain;
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        return wallet;
    }
    AnyPayDecision evaluate(const QString& text) { return runTask(service->evaluateRawInput(text)).decision; }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<ScriptedSwitch> walletSwitch;
    std::shared_ptr<AnyPayService> service;
};

QStringList namesOf(const QList<std::shared_ptr<WalletInfo>>& wallets) {
    QStringList names;
    for (const auto& info : wallets)
        names << info->name;
    return names;
}

TEST_F(AnyPayServiceTest, EvaluatesAgainstTheOpenWalletAndTheStoredOnes) {
    open(QStringLiteral("Silver"), WalletType::litecoin);
    EXPECT_TRUE(std::holds_alternative<AnyPayEmptyInput>(evaluate(QStringLiteral("  \n"))));

    const auto bitcoin = std::get<AnyPayCrossChainPayment>(evaluate(btcAddress));
    EXPECT_EQ(bitcoin.walletType, WalletType::bitcoin);
    EXPECT_EQ(namesOf(bitcoin.compatibleWallets), (QStringList{"Savings", "Cold"}));
    EXPECT_FALSE(bitcoin.chainId);
    EXPECT_TRUE(bitcoin.canSwap);
    EXPECT_FALSE(std::get<AnyPayCrossChainPayment>(evaluate(QStringLiteral("sp1") + rep("q", 113))).canSwap);

    // A Bitcoin request with an amount in the Bitcoin wallet names its currency.
    open(QStringLiteral("Savings"), WalletType::bitcoin);
    const auto own = std::get<AnyPayApplyToCurrentWallet>(
        runTask(service->evaluatePaymentRequest(PaymentRequest::fromString(
                    QStringLiteral("bitcoin:") + btcAddress + QStringLiteral("?amount=0.2"))))
            .decision);
    ASSERT_NE(own.requestCurrency, nullptr);
    EXPECT_EQ(own.requestCurrency->raw(), cr::btc);
    const auto mweb =
        std::get<AnyPayCrossChainPayment>(evaluate(QStringLiteral("ltcmweb1q") + rep("q", 100)));
    EXPECT_EQ(namesOf(mweb.compatibleWallets), QStringList{"Silver"});
    EXPECT_FALSE(mweb.canSwap);
}

TEST_F(AnyPayServiceTest, EvmRequestsFollowTheOpenWalletsChain) {
    const QString chainless = QStringLiteral("ethereum:") + evmAddress + QStringLiteral("?value=1e17");
    open(QStringLiteral("Matic"), WalletType::polygon, 137);
    EXPECT_TRUE(std::holds_alternative<AnyPayApplyToCurrentWallet>(evaluate(chainless)));
    const auto toEthereum = std::get<AnyPayCrossChainPayment>(
        evaluate(QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@1")));
    EXPECT_EQ(toEthereum.walletType, WalletType::ethereum);
    EXPECT_EQ(toEthereum.chainId, 1);
    EXPECT_FALSE(toEthereum.hasCompatibleWallet());
    EXPECT_EQ(std::get<AnyPayUnsupportedNetwork>(evaluate(QStringLiteral("ethereum:") + evmAddress + "@10"))
                  .chainId,
              10);

    // From Bitcoin a chainless request is for chain 1, a bare address asks for the network.
    open(QStringLiteral("Savings"), WalletType::bitcoin);
    EXPECT_EQ(std::get<AnyPayCrossChainPayment>(evaluate(chainless)).chainId, 1);
    const AnyPayEvaluation choice = runTask(service->evaluateRawInput(evmAddress));
    EXPECT_TRUE(std::holds_alternative<AnyPayEvmNetworkChoice>(choice.decision));
    // The picked network: the open Polygon wallet's chain pays in place.
    open(QStringLiteral("Matic"), WalletType::polygon, 137);
    const AnyPayEvaluation picked = runTask(service->evaluateForEvmChain(choice.request, 137));
    EXPECT_TRUE(std::holds_alternative<AnyPayApplyToCurrentWallet>(picked.decision));
    EXPECT_EQ(picked.request.binding, ChainBinding(ExplicitEvmChain{137}));
    EXPECT_EQ(picked.request.rawInput, evmAddress);
    const auto base = std::get<AnyPayCrossChainPayment>(
        runTask(service->evaluateForEvmChain(choice.request, 8453)).decision);
    EXPECT_EQ(base.walletType, WalletType::base);

    // A token on the chain found for a request that named none.
    Erc20Token::Args usdc;
    usdc.contractAddress = QStringLiteral("0x3c499c542cEF5E3811e1192ce70d8cC03d5c3359");
    usdc.decimal = 6;
    usdc.name = usdc.symbol = QStringLiteral("USDC");
    usdc.chainId = 137;
    usdc.tag = QStringLiteral("POL"); // the chain's tag, as the engine stores a token
    usdc.walletName = QStringLiteral("Matic");
    Erc20Token(usdc).save();
    open(QStringLiteral("Savings"), WalletType::bitcoin);
    const auto token = std::get<AnyPayCrossChainPayment>(
        evaluate(QStringLiteral("ethereum:") + usdc.contractAddress + QStringLiteral("/transfer?address=") +
                 evmAddress + QStringLiteral("&uint256=1500000")));
    EXPECT_EQ(token.walletType, WalletType::polygon);
    EXPECT_EQ(token.chainId, 137);
    ASSERT_NE(token.token, nullptr);
    EXPECT_EQ(token.token->symbol(), QStringLiteral("USDC"));
    EXPECT_EQ(token.tokenAmount, QStringLiteral("1.5"));
}

TEST_F(AnyPayServiceTest, AFailingEvaluationAppliesTheInputToTheOpenWallet) {
    const auto broken =
        std::make_shared<AnyPayService>(appStore, walletSwitch, std::make_shared<BrokenLookup>());
    open(QStringLiteral("Savings"), WalletType::bitcoin);
    const AnyPayEvaluation evaluation = runTask(
        broken->evaluateRawInput(QStringLiteral("tron:T") + rep("R", 33) + QStringLiteral("?token=TX")));
    const auto* plain = std::get_if<AnyPayApplyToCurrentWallet>(&evaluation.decision);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->token, nullptr);
    EXPECT_EQ(plain->requestCurrency, nullptr);
    EXPECT_EQ(evaluation.request.rawInput,
              QStringLiteral("tron:T") + rep("R", 33) + QStringLiteral("?token=TX"));

    // Without a current wallet there is no snapshot.
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_TRUE(std::holds_alternative<AnyPayApplyToCurrentWallet>(evaluate(btcAddress)));
}

TEST_F(AnyPayServiceTest, SwitchesWalletsForAPayment) {
    open(QStringLiteral("Silver"), WalletType::litecoin);
    const auto savings = WalletInfo::get(QStringLiteral("Savings"), WalletType::bitcoin);
    EXPECT_TRUE(runTask(service->switchWalletForPayment(savings, 137))) << "a chain is ignored for Bitcoin";
    EXPECT_EQ(appStore->wallet.get(), walletSwitch->opened);
    EXPECT_EQ(walletSwitch->opened->balanceUpdates, 1);
    EXPECT_TRUE(test::evmChainScript()->selections.isEmpty());

    // An EVM wallet is put on the asked chain with that chain's node.
    const auto matic = WalletInfo::get(QStringLiteral("Matic"), WalletType::polygon);
    EXPECT_FALSE(runTask(service->switchWalletForPayment(matic, 137))) << "no node for the chain";
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Matic"));
    settings->saveCurrentNode(
        Node::fromUri(QUrl(QStringLiteral("https://polygon.rpc.test")), WalletType::polygon),
        WalletType::polygon);
    EXPECT_TRUE(runTask(service->switchWalletForPayment(matic, 137)));
    EXPECT_EQ(test::evmChainScript()->selections, QList<int>{137});
    test::evmChainScript()->selectFailure = QStringLiteral("chain refused");
    EXPECT_FALSE(runTask(service->switchWalletForPayment(matic, 137)));

    // A failed balance refresh does not change the answer; a failed switch does.
    test::evmChainScript()->selectFailure.reset();
    walletSwitch->balanceFails = true;
    const auto cold = WalletInfo::get(QStringLiteral("Cold"), WalletType::bitcoin);
    EXPECT_TRUE(runTask(service->switchWalletForPayment(cold, std::nullopt)));
    EXPECT_EQ(walletSwitch->opened->balanceUpdates, 1);
    walletSwitch->fails = true;
    EXPECT_FALSE(runTask(service->switchWalletForPayment(savings, std::nullopt)));
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Cold"));
}

TEST_F(AnyPayServiceTest, BuildsTheIntentOfASwap) {
    const auto intentOf = [&](const QString& text, std::optional<int> chainId, WalletType type,
                              CryptoCurrency::Ptr token = nullptr) {
        return service->buildSwapIntent(AnyPayParser::fromRaw(text), chainId, type, token);
    };
    const AnyPaySwapIntent bitcoin =
        intentOf(QStringLiteral("bitcoin:") + btcAddress + QStringLiteral("?amount=0.001"), std::nullopt,
                 WalletType::bitcoin);
    EXPECT_EQ(bitcoin.currency->raw(), cr::btc);
    ASSERT_TRUE(bitcoin.amount);
    EXPECT_EQ(bitcoin.amount->amount(), BigInt(100000));
    EXPECT_EQ(bitcoin.recipientAddress(), btcAddress);
    EXPECT_FALSE(intentOf(QStringLiteral("bitcoin:") + btcAddress + QStringLiteral("?amount=abc"),
                          std::nullopt, WalletType::bitcoin)
                     .amount);
    EXPECT_FALSE(intentOf(btcAddress, std::nullopt, WalletType::bitcoin).amount);

    // On an EVM chain the chain's coin; a token and its amount when one was resolved.
    const AnyPaySwapIntent pol =
        intentOf(QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@137?value=2.5e18"), 137,
                 WalletType::polygon);
    EXPECT_EQ(pol.currency->raw(), cr::maticpoly);
    EXPECT_EQ(pol.amount->amount(), BigInt(2500000000000000000ULL));
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0x3c499c542cEF5E3811e1192ce70d8cC03d5c3359");
    args.decimal = 6;
    args.name = args.symbol = QStringLiteral("USDC");
    const auto usdc = std::make_shared<Erc20Token>(args);
    const AnyPaySwapIntent token = intentOf(QStringLiteral("ethereum:") + args.contractAddress +
                                                QStringLiteral("@137/transfer?address=") + evmAddress +
                                                QStringLiteral("&uint256=2500000"),
                                            137, WalletType::polygon, usdc);
    EXPECT_EQ(token.currency, usdc);
    EXPECT_EQ(token.amount->amount(), BigInt(2500000));
    // Nothing recognised: the target type's coin.
    EXPECT_EQ(intentOf(QStringLiteral("hello"), std::nullopt, WalletType::litecoin).currency->raw(), cr::ltc);

    const SwapFromSendArgs fromSend = SwapFromSendArgs::fromIntent(bitcoin);
    EXPECT_EQ(fromSend.recipientAddress, btcAddress);
    EXPECT_EQ(fromSend.currency, bitcoin.currency);
    EXPECT_EQ(fromSend.walletType, WalletType::bitcoin);
    EXPECT_EQ(fromSend.amount, bitcoin.amount);
}

TEST_F(AnyPayServiceTest, TheSendModuleMakesNewServicesForEachPage) {
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    registry.registerSingleton<AppStore>(appStore);
    registry.registerFactory<WalletLoadingService>(
        [] { return std::make_shared<WalletLoadingService>(WalletLoadingEnvironment{}); });
    sendModule().registerServices(setup);
    const auto first = registry.get<AnyPayService>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(registry.get<AnyPayService>(), first);
    EXPECT_NE(registry.get<WalletSwitchService>(), registry.get<WalletSwitchService>());
    open(QStringLiteral("Savings"), WalletType::bitcoin);
    EXPECT_TRUE(std::holds_alternative<AnyPayCrossChainPayment>(
        runTask(first->evaluateRawInput(QStringLiteral("ltc1q") + rep("q", 39))).decision));
}

} // namespace
} // namespace qv
