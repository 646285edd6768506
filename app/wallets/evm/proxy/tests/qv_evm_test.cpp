#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "proxies/wallet_service_table.h"
#include "qstring_printer.h"
#include "settings/proxy_coins.h"
#include "settings_test_support.h"
#include "wallets/evm/evm_chain_transaction_info.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <prefs/preferences.h>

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
