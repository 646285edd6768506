// The Monero proxy: its credentials, word lists and guards, and over a real engine its keys, accounts
// and the view-only export rule.

#include "monero_engine_fixture.h"

#include "core/crypto_currency.h"
#include "core/state_error.h"
#include "core/transaction_priority.h"
#include "proxies/proxy_guards.h"
#include "proxies/wallet_service_table.h"
#include "run_task.h"
#include "settings/proxy_coins.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_service.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"
#include "wallets/monero/proxy/qv_monero.h"

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::monero;

namespace {

const MoneroTransactionPriority& fastest() {
    return MoneroTransactionPriority::fastest();
}

TEST(QVMonero, SeedTypeNumbersChooseTheSeedOfANewWallet) {
    QVMonero proxy;
    const std::pair<int, monero::SeedType> table[] = {
        {0, monero::SeedType::legacy}, {1, monero::SeedType::polyseed}, {2, monero::SeedType::legacy},
        {3, monero::SeedType::bip39},  {4, monero::SeedType::legacy},   {-1, monero::SeedType::legacy},
    };
    for (const auto& [number, type] : table) {
        auto credentials = std::dynamic_pointer_cast<monero::MoneroNewWalletCredentials>(
            proxy.createMoneroNewWalletCredentials("Spanish", QString("words"), "w", QString("pass"), "pw",
                                                   number));
        ASSERT_TRUE(credentials);
        EXPECT_EQ(credentials->seedType, type) << number;
        EXPECT_EQ(credentials->language, "Spanish");
        EXPECT_EQ(credentials->mnemonic, QString("words"));
        EXPECT_EQ(credentials->passphrase, QString("pass"));
        EXPECT_EQ(credentials->password, QString("pw"));
        EXPECT_EQ(credentials->name, "w");
    }
    auto restore = std::dynamic_pointer_cast<monero::MoneroRestoreWalletFromSeedCredentials>(
        proxy.createMoneroRestoreWalletFromSeedCredentials(1234, "seed words", "r", std::nullopt, "pw"));
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->height, 1234);
    EXPECT_EQ(restore->mnemonic, "seed words");
    EXPECT_EQ(restore->passphrase, std::nullopt);
}

TEST(QVMonero, WordListsByNameInAnyCaseAndThePolyseedPrefix) {
    QVMonero proxy;
    const QStringList english = proxy.getMoneroWordList("English");
    ASSERT_EQ(english.size(), 1626);
    EXPECT_EQ(english.first(), "abbey");
    for (const char* name : {"english", "ENGLISH", "eNgLiSh", "Klingon", ""})
        EXPECT_EQ(proxy.getMoneroWordList(name), english) << name;
    for (const char* name : {"Chinese (simplified)", "dutch", "German", "japanese", "Portuguese", "russian",
                             "Spanish", "french", "ITALIAN"}) {
        const QStringList list = proxy.getMoneroWordList(name);
        EXPECT_EQ(list.size(), 1626) << name;
        EXPECT_NE(list, english) << name;
    }
    const QStringList polyseed = proxy.getMoneroWordList("POLYSEED_English");
    ASSERT_EQ(polyseed.size(), 2048);
    EXPECT_EQ(polyseed.first(), "abandon");
    EXPECT_EQ(proxy.getMoneroWordList("POLYSEED_Spanish").size(), 2048);
    EXPECT_THROW(proxy.getMoneroWordList("POLYSEED_Klingon"), MoneroWalletException);
    EXPECT_THROW(proxy.getMoneroWordList("POLYSEED_english"), MoneroWalletException);
}

TEST(QVMonero, ForeignWalletsAndPrioritiesFailTheHardGuards) {
    QVMonero proxy;
    auto foreign = std::make_shared<test::StubWallet>(test::walletInfoFor("btc", WalletType::bitcoin),
                                                      nullptr, WalletType::bitcoin, std::nullopt);
    EXPECT_THROW(proxy.getKeys(*foreign), ProxyTypeError);
    EXPECT_THROW(proxy.restoreHeight(*foreign), ProxyTypeError);
    EXPECT_THROW(proxy.getCurrentAccount(*foreign), ProxyTypeError);
    EXPECT_THROW(proxy.setCurrentAccount(*foreign, 0, "a", "0"), ProxyTypeError);
    EXPECT_THROW(
        proxy.needExportOutputs(*foreign, Money::zero(CryptoCurrency::deserialize(currency_raw::xmr))),
        ProxyTypeError);
    EXPECT_THROW(proxy.exportOutputsUR(*foreign), ProxyTypeError);
    EXPECT_THROW(proxy.submitTransactionUR(*foreign, "ur:xmr-txsigned/x"), ProxyTypeError);
    EXPECT_THROW(proxy.importKeyImagesUR(*foreign, "ur:xmr-keyimage/x"), ProxyTypeError);
    EXPECT_THROW(proxy.setHardwareWalletService(*foreign, proxy.getTrezorHardwareWalletService(nullptr)),
                 ProxyTypeError);
    EXPECT_THROW(test::runTask(proxy.setLedgerConnection(*foreign, nullptr)), ProxyTypeError);
    EXPECT_THROW(test::runTask(proxy.syncTrezor(*foreign)), ProxyTypeError);
    EXPECT_THROW(test::runTask(proxy.updateUnspents(*foreign)), ProxyTypeError);
    EXPECT_THROW(proxy.getAccountList(foreign)->accounts(), ProxyTypeError);
    EXPECT_THROW(proxy.getSubaddressList(foreign)->subaddresses(), ProxyTypeError);
    EXPECT_THROW(proxy.getMoneroWalletDetails(foreign)->account(), ProxyTypeError);
    const SendOutputs none;
    EXPECT_THROW(proxy.createMoneroTransactionCreationCredentials(none, BitcoinTransactionPriority::fast()),
                 ProxyTypeError);
    auto transaction = std::dynamic_pointer_cast<MoneroTransactionCreationCredentials>(
        proxy.createMoneroTransactionCreationCredentials(none, fastest()));
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->priority, &fastest());
}

TEST(QVMonero, RegisteredItServesTheWalletServiceAndDecodesMoneroPriorities) {
    registerMoneroProxy();
    auto service = createWalletServiceFor(WalletType::monero, {});
    ASSERT_TRUE(service);
    EXPECT_NE(dynamic_cast<monero::MoneroWalletService*>(service.get()), nullptr);
    EXPECT_EQ(service->getType(), WalletType::monero);

    const ProxyFeePriorities& decoder = proxyFeePriorities();
    const std::tuple<WalletType, qint64, const TransactionPriority*> table[] = {
        {WalletType::monero, 0, &MoneroTransactionPriority::automatic()},
        {WalletType::monero, 1, &MoneroTransactionPriority::slow()},
        {WalletType::monero, 4, &MoneroTransactionPriority::fastest()},
        {WalletType::monero, 9, &MoneroTransactionPriority::medium()},
        {WalletType::monero, qint64(1) << 40, &MoneroTransactionPriority::medium()},
        {WalletType::haven, 3, &MoneroTransactionPriority::fast()},
        {WalletType::zano, 2, &MoneroTransactionPriority::medium()},
    };
    for (const auto& [type, code, expected] : table)
        EXPECT_EQ(decoder.decode(type, code), expected) << int(type) << " " << code;
    EXPECT_EQ(decoder.defaultPriority(WalletType::monero), &MoneroTransactionPriority::automatic());
    EXPECT_TRUE(proxyMigrationCoins().hasMonero());
}

class QVMoneroEngine : public monero_engine_test::MoneroEngineTest {
protected:
    std::shared_ptr<monero::MoneroWallet> engineFor(const QString& name) {
        auto record = info(name, true, 1);
        monero::MoneroWallet::Options options;
        options.scheduler = &m_scheduler;
        auto engine = std::make_shared<monero::MoneroWallet>(record, nullptr, QStringLiteral("pw"),
                                                             std::make_shared<DerivationInfo>(), options);
        test::runTask(engine->init());
        return engine;
    }
    reactive::ManualScheduler m_scheduler;
    QVMonero m_proxy;
};

TEST_F(QVMoneroEngine, KeysComeInTheirOrderAndTheLibraryCheckPasses) {
    restoreWallet("w", monero_engine_test::kWords, 1);
    auto engine = engineFor("w");
    const auto keys = m_proxy.getKeys(*engine);
    QStringList names;
    for (const auto& [name, value] : keys)
        names << name;
    EXPECT_EQ(names, QStringList({"primaryAddress", "privateSpendKey", "privateViewKey", "publicSpendKey",
                                  "publicViewKey", "passphrase"}));
    EXPECT_EQ(keys[0].second, monero_engine_test::kAddress);
    EXPECT_EQ(keys[1].second.size(), 64);
    EXPECT_NO_THROW(m_proxy.checkIfMoneroCApiIsFine());
    EXPECT_FALSE(m_proxy.isViewOnly());
    EXPECT_FALSE(m_proxy.needExportOutputs(
        *engine, Money::fromInt(1, CryptoCurrency::deserialize(currency_raw::xmr))));
    EXPECT_EQ(m_proxy.getFullBalance(0).amount(), 0);
}

// Before any history the restore height is the library's refresh height, not the record's.
TEST_F(QVMoneroEngine, TheRestoreHeightIsTheLibrarysNotTheRecords) {
    void* native = restoreWallet("w", monero_engine_test::kWords, 1);
    auto engine = engineFor("w");
    DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(native, 1234);
    EXPECT_EQ(engine->walletInfo()->restoreHeight, 1);
    EXPECT_EQ(m_proxy.restoreHeight(*engine), 1234);
}

TEST_F(QVMoneroEngine, AccountsAreCopiedAndTheCurrentAccountFollowsItsRelabel) {
    restoreWallet("w", monero_engine_test::kWords, 1);
    auto engine = engineFor("w");
    auto list = m_proxy.getAccountList(engine);
    const QList<Account> first = list->accounts();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, list->accounts());

    m_proxy.setCurrentAccount(*engine, 0, "Primary", "0.000000000000");
    EXPECT_EQ(m_proxy.getCurrentAccount(*engine), (Account{0, "Primary", "0.000000000000"}));
    EXPECT_EQ(m_proxy.getMoneroWalletDetails(engine)->account(), m_proxy.getCurrentAccount(*engine));

    // Renaming another account leaves the current one alone; renaming the current one relabels it at once.
    // Each rename runs on without being awaited: the test waits for the list to show it.
    test::runTask(engine->moneroWalletAddresses().accountList.addAccount("Second"));
    const auto labelled = [&](int index, const QString& label) {
        return test::waitUntil([&] {
            const QList<Account> accounts = list->accounts();
            return accounts.size() > index && accounts[index].label == label;
        });
    };
    list->setLabelAccount(*engine, 1, "Elsewhere");
    EXPECT_EQ(m_proxy.getCurrentAccount(*engine).label, "Primary");
    ASSERT_TRUE(labelled(1, "Elsewhere"));
    EXPECT_EQ(m_proxy.getCurrentAccount(*engine).label, "Primary");
    list->setLabelAccount(*engine, 0, "Renamed");
    EXPECT_EQ(m_proxy.getCurrentAccount(*engine), (Account{0, "Renamed", "0.000000000000"}));
    ASSERT_TRUE(labelled(0, "Renamed"));
}

TEST_F(QVMoneroEngine, AViewOnlyWalletMustExportItsOutputsBeforeSpending) {
    // The fixture wallet's view key and address alone: a wallet without its spend key.
    restoreWallet("full", monero_engine_test::kWords, 1);
    const QString viewKey = takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(currentWallet()));
    const QByteArray path = (pathForWalletDir("watch", WalletType::monero) + "/watch").toUtf8();
    adopt(DRAZMEL(MONERO_WalletManager_createWalletFromKeys)(walletManager(), path.constData(), "pw",
                                                             "English", 0, 1, monero_engine_test::kAddress,
                                                             viewKey.toUtf8().constData(), "", 1),
          "watch");
    auto engine = engineFor("watch");
    EXPECT_TRUE(m_proxy.isViewOnly());
    const auto xmr = CryptoCurrency::deserialize(currency_raw::xmr);
    EXPECT_TRUE(m_proxy.needExportOutputs(*engine, Money::fromInt(1, xmr)));
    const auto outputs = m_proxy.exportOutputsUR(*engine);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].first, "Outputs (partial)");
    EXPECT_EQ(outputs[1].first, "Outputs (all)");
}

} // namespace

namespace {

class ForeignService : public HardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int) override { co_return {}; }
};

class SilentLedger : public LedgerConnection {
protected:
    QCoro::Task<qvcommon::Bytes> exchange(qvcommon::Bytes) override { co_return qvcommon::Bytes{}; }
    void close() override {}
};

TEST_F(QVMoneroEngine, DevicesBindToTheWalletAndOnlyATrezorServiceIsAWalletsHardwareService) {
    restoreWallet("w", monero_engine_test::kWords, 1);
    auto engine = engineFor("w");
    auto connection = std::make_shared<SilentLedger>();
    test::runTask(m_proxy.setLedgerConnection(*engine, connection));
    EXPECT_EQ(ledger::deviceConnection(), connection);
    EXPECT_EQ(m_proxy.lastLedgerInstruction(), std::nullopt);
    ledger::disableLedgerExchange();

    m_proxy.disableLedgerExchange();
    EXPECT_EQ(ledger::deviceConnection(), nullptr);

    // Without a wallet, as before the start-up load of a Ledger-backed wallet.
    m_proxy.enableLedgerExchange(connection);
    EXPECT_TRUE(ledger::relayRegistered());
    EXPECT_EQ(ledger::deviceConnection(), connection);
    m_proxy.disableLedgerExchange();
    EXPECT_FALSE(ledger::relayRegistered());

    // Only a Trezor service made by the proxy is a wallet's hardware service: a Ledger one or a service
    // of another family is refused.
    EXPECT_THROW(
        m_proxy.setHardwareWalletService(*engine, m_proxy.getLedgerHardwareWalletService(connection)),
        ProxyTypeError);
    EXPECT_THROW(m_proxy.setHardwareWalletService(*engine, std::make_shared<ForeignService>()), ProxyTypeError);
    EXPECT_EQ(engine->trezorService(), nullptr);
    auto trezor = std::dynamic_pointer_cast<MoneroDeviceService>(m_proxy.getTrezorHardwareWalletService(nullptr));
    ASSERT_TRUE(trezor);
    m_proxy.setHardwareWalletService(*engine, trezor);
    EXPECT_EQ(engine->trezorService(), trezor->service());
    EXPECT_THROW(test::runTask(trezor->getAvailableAccounts(0)), UnimplementedError);
}

// A restore from a device carries the engine's service of the one handed over, and all five values.
TEST(QVMonero, HardwareRestoreCredentialsCarryTheDevicesService) {
    QVMonero proxy;
    auto ledger = proxy.getLedgerHardwareWalletService(std::make_shared<SilentLedger>());
    auto credentials = std::dynamic_pointer_cast<MoneroRestoreWalletFromHardwareCredentials>(
        proxy.createMoneroRestoreWalletFromHardwareCredentials(ledger, 3100, "dev", QStringLiteral("ph"), "pw"));
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->hardwareWalletService, std::dynamic_pointer_cast<MoneroDeviceService>(ledger)->service());
    EXPECT_TRUE(std::dynamic_pointer_cast<MoneroLedgerService>(credentials->hardwareWalletService));
    EXPECT_EQ(credentials->height, 3100);
    EXPECT_EQ(credentials->name, "dev");
    EXPECT_EQ(credentials->passphrase, QStringLiteral("ph"));
    EXPECT_EQ(credentials->password, "pw");
    EXPECT_THROW(proxy.createMoneroRestoreWalletFromHardwareCredentials(std::make_shared<ForeignService>(), 0, "d",
                                                                        std::nullopt, "pw"),
                 ProxyTypeError);
}

// The UR forwards reach the open wallet: a text that is no signed set or key images is refused in
// the wallet's words.
TEST_F(QVMoneroEngine, UrTextsGoToTheWallet) {
    restoreWallet("w", monero_engine_test::kWords, 1);
    auto engine = engineFor("w");
    try {
        m_proxy.importKeyImagesUR(*engine, QStringLiteral("ur:xmr-keyimage/nonsense"));
        ADD_FAILURE() << "nonsense was imported";
    } catch (const KeyImageException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("unable to import key images: "))) << e.message().toStdString();
    }
    try {
        m_proxy.submitTransactionUR(*engine, QStringLiteral("ur:xmr-txsigned/nonsense"));
        ADD_FAILURE() << "nonsense was broadcast";
    } catch (const MoneroTransactionCreationException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("unable to broadcast signed transaction: ")))
            << e.message().toStdString();
    }
}

} // namespace
