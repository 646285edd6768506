#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "core_services/xchacha20_file_utils.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "proxies/wallet_service_table.h"
#include "qstring_printer.h"
#include "settings/proxy_coins.h"
#include "settings_test_support.h"
#include "wallet_engine/wallet_engine_double.h"
#include "wallets/evm/evm_chain_transaction_info.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <prefs/preferences.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qv::evmchain::EVMChainWallet;

namespace {

struct RegisteredProxy : ::testing::Test {
    void SetUp() override {
        registerEvmProxy();
        ASSERT_NE(evm(), nullptr);
    }
};

} // namespace

TEST_F(RegisteredProxy, AnswersChainQuestionsFromTheRegistry) {
    EVM& proxy = *evm();
    const QList<ChainInfo> chains = proxy.getAllChains();
    ASSERT_EQ(chains.size(), 6);
    QList<int> ids;
    for (const auto& c : chains)
        ids << c.chainId;
    EXPECT_EQ(ids, (QList<int>{1, 137, 8453, 42161, 56, 4663}));
    EXPECT_EQ(chains[4].name, QStringLiteral("BNB Smart Chain"));
    EXPECT_EQ(proxy.getChainInfoByChainId(8453)->nativeCurrency->raw(), 104);
    EXPECT_EQ(proxy.getChainInfoByChainId(10), std::nullopt);
    EXPECT_EQ(proxy.getChainIdByWalletType(WalletType::robinhood), 4663);
    EXPECT_EQ(proxy.getChainIdByWalletType(WalletType::bitcoin), 1);
    EXPECT_EQ(proxy.getWalletTypeByChainId(42161), WalletType::arbitrum);
    EXPECT_EQ(proxy.getChainIdByTag(QStringLiteral("bsc")), 56);
    EXPECT_EQ(proxy.getChainIdByTitle(QStringLiteral("Pol")), 137);
    EXPECT_EQ(proxy.getChainIdByTitle(QStringLiteral("BNB")), std::nullopt);
    EXPECT_EQ(proxy.getChainNameByChainId(137), QStringLiteral("polygon"));
    EXPECT_EQ(proxy.getChainNameByChainId(10), QStringLiteral("eth"));
    EXPECT_EQ(proxy.getChainNameByWalletType(WalletType::solana), QStringLiteral("eth"));
    EXPECT_EQ(proxy.getTokenNameByWalletType(WalletType::bsc), QStringLiteral("BNB"));
    EXPECT_EQ(proxy.getTokenNameByWalletType(WalletType::monero), QStringLiteral("ETH"));
    EXPECT_EQ(proxy.getCaip2ByChainId(42161), QStringLiteral("eip155:42161"));
    EXPECT_EQ(proxy.getCaip2ByChainId(10), QStringLiteral("eip155:1"));
    EXPECT_EQ(proxy.getExplorerUrlForChainId(1), QStringLiteral("https://etherscan.io"));
    EXPECT_EQ(proxy.getExplorerUrlForChainId(10), std::nullopt);
}

// The settings find EVM nodes by chain id and store the tip priorities of the chains that have one.
TEST_F(RegisteredProxy, GivesTheSettingsChainsAndPriorities) {
    const EvmChainRegistry* chains = proxyEvmChains();
    ASSERT_NE(chains, nullptr);
    EXPECT_EQ(chains->chainIdByWalletType(WalletType::base), 8453);
    EXPECT_EQ(chains->walletTypeByChainId(137), WalletType::polygon);
    EXPECT_EQ(chains->walletTypeByChainId(10), std::nullopt);

    const ProxyFeePriorities& priorities = proxyFeePriorities();
    for (WalletType type : {WalletType::ethereum, WalletType::polygon, WalletType::base, WalletType::bsc}) {
        SCOPED_TRACE(enumToString(type).toStdString());
        EXPECT_EQ(priorities.decode(type, 0), &EVMChainTransactionPriority::slow());
        EXPECT_EQ(priorities.decode(type, 1), &EVMChainTransactionPriority::medium());
        EXPECT_EQ(priorities.decode(type, 2), &EVMChainTransactionPriority::fast());
        EXPECT_EQ(priorities.decode(type, 9), &EVMChainTransactionPriority::medium());
        EXPECT_EQ(priorities.defaultPriority(type), &EVMChainTransactionPriority::medium());
    }
    EXPECT_EQ(priorities.decode(WalletType::arbitrum, 2), nullptr);
    EXPECT_EQ(priorities.decode(WalletType::robinhood, 0), nullptr);

    test::SettingsHarness harness;
    harness.withEvmChains = false;
    SettingsEnvironment environment = harness.environment();
    environment.evmChains = chains;
    auto store = test::runTask(SettingsStore::load(environment));
    Node::Params params;
    params.id = 6;
    params.uri = QStringLiteral("matic.example");
    params.type = WalletType::polygon;
    store->nodes.set(WalletType::polygon, Node(params));
    EXPECT_EQ(store->getCurrentNode(WalletType::ethereum, 137).id, 6);
}

TEST_F(RegisteredProxy, BuildsCredentialsAndPendingRows) {
    EVM& proxy = *evm();
    auto created = proxy.createEVMNewWalletCredentials(std::nullopt, QStringLiteral("w"),
                                                       QStringLiteral("pp"), QStringLiteral("pw"));
    auto asNew = std::dynamic_pointer_cast<evmchain::EVMChainNewWalletCredentials>(created);
    ASSERT_TRUE(asNew);
    EXPECT_EQ(asNew->mnemonic, std::nullopt);
    EXPECT_EQ(asNew->passphrase, QStringLiteral("pp"));
    auto key = std::dynamic_pointer_cast<evmchain::EVMChainRestoreWalletFromPrivateKey>(
        proxy.createEVMRestoreWalletFromPrivateKey(QStringLiteral("k"), QStringLiteral("pw"),
                                                   QStringLiteral("0xab")));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->privateKey, QStringLiteral("0xab"));
    auto service = proxy.createEVMChainWalletService(WalletType::base, true);
    EXPECT_EQ(service->getType(), WalletType::base);

    auto eth = CryptoCurrency::deserialize(8);
    auto tx = std::dynamic_pointer_cast<const evmchain::EVMChainTransactionCredentials>(
        proxy.createEVMTransactionCredentials({}, eth, &EVMChainTransactionPriority::fast(), true));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->priority, &EVMChainTransactionPriority::fast());
    EXPECT_TRUE(tx->useBlinkProtection);
    EXPECT_THROW(proxy.createEVMTransactionCredentials({}, eth, &BitcoinTransactionPriority::fast(), false),
                 ProxyTypeError);

    auto row =
        proxy.getTransactionInfo(Money(5, eth), 8453, std::nullopt, QDateTime::fromMSecsSinceEpoch(1000),
                                 Money(1, eth), QStringLiteral("0xabc"), QStringLiteral("ETH"));
    auto evmRow = std::dynamic_pointer_cast<evmchain::EVMChainTransactionInfo>(row);
    ASSERT_TRUE(evmRow);
    EXPECT_EQ(evmRow->chainId, 8453);
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);
    EXPECT_TRUE(row->isPending());
    EXPECT_EQ(row->height(), 0);
    EXPECT_EQ(evmRow->exponent, 18);
}

namespace {

class ProxyLifecycle : public RegisteredProxy {
protected:
    void SetUp() override {
        RegisteredProxy::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        test::leaveAppDirectory();
    }
    static void attach(WalletCredentials& credentials, WalletType type) {
        credentials.walletInfo =
            WalletInfo::external(WalletBase::idFor(credentials.name, type), credentials.name, type, false, 0,
                                 QDateTime::currentDateTime(), QString(), QString(), false);
    }
    QTemporaryDir m_dir;
};

} // namespace

// Each EVM wallet type is made, restored and opened through the service the proxy hands out, on its own
// chain.
TEST_F(ProxyLifecycle, CreatesRestoresAndOpensEachType) {
    const QString phrase = QStringLiteral(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    for (WalletType type : {WalletType::ethereum, WalletType::polygon, WalletType::base, WalletType::arbitrum,
                            WalletType::bsc, WalletType::robinhood}) {
        SCOPED_TRACE(enumToString(type).toStdString());
        auto service = createWalletServiceFor(type, {});
        ASSERT_TRUE(service);
        const QString made = QStringLiteral("new_") + enumName(type);
        auto create =
            evm()->createEVMNewWalletCredentials(std::nullopt, made, std::nullopt, QStringLiteral("pw"));
        attach(*create, type);
        auto wallet = test::runTask(service->create(create, std::nullopt));
        EXPECT_EQ(wallet->chainId(), evm()->getChainIdByWalletType(type));
        EXPECT_EQ(wallet->seed().split(u' ').size(), 12);

        const QString restored = QStringLiteral("seed_") + enumName(type);
        auto seed = evm()->createEVMRestoreWalletFromSeedCredentials(phrase, restored, std::nullopt,
                                                                     QStringLiteral("pw"));
        attach(*seed, type);
        auto fromSeed = test::runTask(service->restoreFromSeed(seed, std::nullopt));
        EXPECT_EQ(fromSeed->walletAddresses().address(),
                  QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
        EXPECT_EQ(evm()->getPublicKey(*fromSeed),
                  QStringLiteral("0x9858effd232b4033e47d90003d41ec34ecaeda94"));

        auto opened = test::runTask(service->openWallet(restored, QStringLiteral("pw")));
        EXPECT_EQ(evm()->getSelectedChainId(*opened), evm()->getChainIdByWalletType(type));
        EXPECT_EQ(evm()->getAddress(*opened), fromSeed->walletAddresses().address());
        EXPECT_EQ(evm()->getPrivateKey(*opened), *fromSeed->privateKey());
    }
}

// The wallets that the proxy's service makes or opens read the explorer switches from the application's
// stored preferences as each history update begins.
TEST_F(ProxyLifecycle, WalletsReadTheExplorerSwitchesFromTheStoredPreferences) {
    const evmchain::EvmEndpoints saved = evmchain::EvmEndpoints::current();
    evmchain::EvmEndpoints local = saved;
    local.explorerHost = QStringLiteral("127.0.0.1:9");
    local.explorerKey.clear();
    evmchain::EvmEndpoints::replace(local);
    ServiceRegistry& services = serviceRegistry();
    if (!services.isRegistered<qvprefs::Preferences>())
        services.registerSingleton<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
    const auto preferences = services.get<qvprefs::Preferences>();
    preferences->setBool(QStringLiteral("use_polygonscan"), false);

    auto service = createWalletServiceFor(WalletType::polygon, {});
    ASSERT_TRUE(service);
    auto create = evm()->createEVMNewWalletCredentials(std::nullopt, QStringLiteral("switched"), std::nullopt,
                                                       QStringLiteral("pw"));
    attach(*create, WalletType::polygon);
    auto made = test::runTask(service->create(create, std::nullopt));
    // The once-only token rescan leaves its mark in the same store.
    EXPECT_EQ(preferences->getBool(QStringLiteral("evm_scam_check_v2_done_switched")), true);
    auto opened = test::runTask(service->openWallet(QStringLiteral("switched"), QStringLiteral("pw")));
    for (const auto& wallet : {made, opened}) {
        auto& engine = dynamic_cast<EVMChainWallet&>(*wallet);
        preferences->setBool(QStringLiteral("use_polygonscan"), false);
        test::runTask(engine.updateTransactionsHistory());
        EXPECT_EQ(engine.historyStatus.get(), EvmHistoryStatus::disabled);
        // Turned back on: the update runs (and, with no explorer key here, ends unavailable).
        preferences->setBool(QStringLiteral("use_polygonscan"), true);
        test::runTask(engine.updateTransactionsHistory());
        EXPECT_EQ(engine.historyStatus.get(), EvmHistoryStatus::unavailable);
    }
    evmchain::EvmEndpoints::replace(saved);
}

namespace {

const QString kProxyKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");

std::shared_ptr<WalletBase> solanaWallet() {
    static auto engine = std::make_shared<test::WalletEngineDouble>();
    return std::make_shared<test::DoubleWallet>(
        engine, test::walletInfoFor(QStringLiteral("sol"), WalletType::solana), WalletType::solana,
        test::DoubleWallet::Contents{}, QString());
}

QString contractNo(int n) {
    return QStringLiteral("0x%1").arg(n, 40, 10, QChar(u'0'));
}

// The proxy's token operations over a wallet on a local node, with the token API on loopback.
class ProxyTokens : public ProxyLifecycle {
protected:
    void SetUp() override {
        ProxyLifecycle::SetUp();
        m_saved = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_saved;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.tokenApiHost = api.host();
        local.tokenApiKey = api.key();
        evmchain::EvmEndpoints::replace(local);
        test::GanacheNode::Options options;
        options.accounts = {{kProxyKey, QStringLiteral("100000000000000000000")}};
        ganache = std::make_unique<test::GanacheNode>(options);
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("tokens"), WalletType::ethereum),
                                         QStringLiteral("tokens"), WalletType::ethereum, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_unique<EVMChainWallet>(info,
                                                  EVMChainWallet::Keys{std::nullopt, kProxyKey, std::nullopt},
                                                  QStringLiteral("pw"), encryptionFileUtilsFor(false), 1);
        test::runTask(wallet->init());
        Node::Params params;
        params.uri = ganache->hostPort();
        params.type = WalletType::ethereum;
        params.useSSL = false;
        test::runTask(wallet->connectToNode(std::make_shared<Node>(params)));
    }
    void TearDown() override {
        wallet.reset();
        ganache.reset();
        evmchain::EvmEndpoints::replace(m_saved);
        ProxyLifecycle::TearDown();
    }

    std::shared_ptr<Erc20Token> token(const QString& contract) const {
        for (const auto& t : evm()->walletTokens(*wallet)) {
            if (t->contractAddress() == contract)
                return t;
        }
        return nullptr;
    }

    test::FakeTokenApi api{QStringLiteral("token-key")};
    std::unique_ptr<test::GanacheNode> ganache;
    std::unique_ptr<EVMChainWallet> wallet;
    evmchain::EvmEndpoints m_saved;
};

} // namespace

// Each discovered token is marked and switched by the two prices, its verified flag and its texts.
TEST_F(ProxyTokens, DiscoveredTokensAreMarkedAndSwitchedByTheirPrices) {
    const QString owner = wallet->walletAddresses().address().toLower();
    struct Case {
        const char* what;
        QString name;
        std::optional<double> servicePrice;
        std::optional<double> value;
        double fiatPrice;
        bool verified;
        bool scam;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"priced twice, worth 5 USD", QStringLiteral("Good"), 1.0, 5.0, 1.0, false, false, true},
        {"priced twice, worth 0.05 USD", QStringLiteral("Small"), 1.0, 0.05, 1.0, false, false, false},
        {"priced by the fiat service only: unlisted", QStringLiteral("Unlisted"), std::nullopt, 5.0, 1.0,
         false, true, false},
        {"unlisted but verified", QStringLiteral("Verified"), std::nullopt, 5.0, 1.0, true, false, false},
        {"priced by nobody", QStringLiteral("Unpriced"), std::nullopt, std::nullopt, 0, false, true, false},
        {"priced by the service only", QStringLiteral("Service"), 2.0, 10.0, 0, false, false, false},
        {"a lure, priced twice", QStringLiteral("Claim reward"), 1.0, 5.0, 1.0, true, true, false},
    };
    std::map<QString, double> fiatPrices;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString contract = contractNo(int(i) + 0xd00);
        if (c.enabled)
            ganache->rpc(QStringLiteral("evm_setAccountCode"), {contract, test::fixtureTokenCode()});
        api.holdings[{QStringLiteral("eth"), owner}].append(
            test::FakeTokenApi::holding(contract, QStringLiteral("T%1").arg(i), c.name, 18,
                                        QStringLiteral("1"), c.servicePrice, c.value, c.verified));
        fiatPrices[QStringLiteral("T%1").arg(i)] = c.fiatPrice;
    }
    // The price source is asked for every token; one that fails counts as no price.
    api.holdings[{QStringLiteral("eth"), owner}].append(
        test::FakeTokenApi::holding(contractNo(0xdff), QStringLiteral("FAIL"), QStringLiteral("Failing"), 18,
                                    QStringLiteral("1"), 1.0, 5.0));
    int asked = 0;
    EVM::TokenUsdPrice prices = [&](CryptoCurrency::Ptr currency) -> QCoro::Task<std::optional<double>> {
        ++asked;
        if (currency->title() == QStringLiteral("FAIL"))
            throw std::runtime_error("no price service");
        co_return fiatPrices.at(currency->title());
    };
    test::runTask(evm()->discoverAndAddWalletTokens(*wallet, prices));
    EXPECT_EQ(asked, int(cases.size()) + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const auto added = token(contractNo(int(i) + 0xd00));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->isPotentialScam(), c.scam);
        EXPECT_EQ(added->enabled(), c.enabled);
        EXPECT_EQ(Erc20Token::getAllForWallet(QStringLiteral("tokens"), 1).size(),
                  12 + int(cases.size()) + 1);
    }
    const auto failing = token(contractNo(0xdff));
    ASSERT_NE(failing, nullptr);
    EXPECT_FALSE(failing->isPotentialScam());
    EXPECT_FALSE(failing->enabled());

    // Already held now: nothing is discovered a second time. Another family's wallet is not asked about.
    const std::size_t requests = api.requests.size();
    test::runTask(evm()->discoverAndAddWalletTokens(*wallet, prices));
    EXPECT_EQ(asked, int(cases.size()) + 1);
    EXPECT_EQ(api.requests.size(), requests + 1);
    const auto other = solanaWallet();
    test::runTask(evm()->discoverAndAddWalletTokens(*other, prices));
    EXPECT_TRUE(evm()->walletTokens(*other).isEmpty());
    EXPECT_EQ(api.requests.size(), requests + 1);
}

// Token questions answered from the wallet's own tokens and the chain's tables.
TEST_F(ProxyTokens, AnswersTokenQuestionsFromTheWalletsTokens) {
    EVM& proxy = *evm();
    EXPECT_EQ(proxy.getDefaultTokenContractAddresses(*wallet).size(), 12);
    EXPECT_EQ(proxy.getDefaultTokenSymbols(*wallet).first(), QStringLiteral("USDC"));
    EXPECT_EQ(proxy.getDefaultTokensByChainId(42161).size(), 9);
    EXPECT_TRUE(proxy.getDefaultTokensByChainId(10).isEmpty());

    // A disabled token is still the wallet's.
    const QString weth = QStringLiteral("0xC02aaA39b223FE8D0A0e5C4F27eAD9083C756Cc2");
    EXPECT_TRUE(proxy.isTokenAlreadyAdded(*wallet, weth));
    EXPECT_FALSE(proxy.isTokenAlreadyAdded(*wallet, contractNo(1)));
    EXPECT_THROW(proxy.isTokenAlreadyAdded(*solanaWallet(), weth), ProxyTypeError);

    evmchain::EVMChainTransactionInfo row;
    row.chainId = 1;
    row.tokenSymbol = QStringLiteral("WETH");
    row.contractAddress = weth;
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row)->title(), QStringLiteral("WETH"));
    row.contractAddress = contractNo(1);
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row), wallet->currency());
    row.tokenSymbol = QStringLiteral("MATIC");
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row)->title(), QStringLiteral("POL"));
    row.tokenSymbol = QStringLiteral("ETH");
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row), wallet->currency());
    row.chainId = 137;
    row.tokenSymbol = QStringLiteral("WETH");
    row.contractAddress = weth;
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row), wallet->currency());

    // USDT0: the chain's own token in any letter case, no other.
    Erc20Token::Args usdt;
    usdt.contractAddress = QStringLiteral("0xDAC17F958D2EE523A2206206994597C13D831EC7");
    usdt.symbol = QStringLiteral("USDT");
    EXPECT_TRUE(proxy.isUSDT0Token(*wallet, Erc20Token(usdt)));
    Erc20Token::Args arbitrum;
    arbitrum.contractAddress = QStringLiteral("0xfd086bc7cd5c481dcc9c85ebe478a1c0b69fcbb9");
    arbitrum.symbol = QStringLiteral("USDT0");
    EXPECT_FALSE(proxy.isUSDT0Token(*wallet, Erc20Token(arbitrum)));
    EXPECT_FALSE(proxy.isUSDT0Token(*wallet, *wallet->currency()));

    // Details: the API's on a chain it serves, else the contract's.
    api.metadata[{QStringLiteral("eth"), contractNo(0xe01)}] =
        QJsonObject{{QStringLiteral("address"), contractNo(0xe01)},
                    {QStringLiteral("name"), QStringLiteral("Listed")},
                    {QStringLiteral("symbol"), QStringLiteral("LST")},
                    {QStringLiteral("decimals"), 9}};
    const auto listed = test::runTask(proxy.getErc20Token(*wallet, contractNo(0xe01)));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->symbol(), QStringLiteral("LST"));
    ganache->rpc(QStringLiteral("evm_setAccountCode"), {contractNo(0xe02), test::fixtureTokenCode()});
    const auto read = test::runTask(proxy.getErc20Token(*wallet, contractNo(0xe02)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->contractAddress(), contractNo(0xe02));
    EXPECT_FALSE(read->symbol().isEmpty());
}
