#include "app_core/start_up.h"

#include "app_core/authentication_store.h"
#include "app_core/language_service.h"
#include "auth/auth_registrations.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/legacy_wallet_records.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "exchange/trade.h"
#include "exchange/trade_legacy.h"
#include "settings/settings_store.h"

#include "app_directory_scope.h"
#include "bitcoin_proxy_base.h"
#include "proxies/proxy_globals.h"
#include "run_task.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"
#include "start_up_test_support.h"
#include "stub_wallet.h"

#include <securestore/memory_secure_store.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace qv {
namespace {

using S = StartUpStep;

// The whole sequence as it runs on every start of the window.
const std::vector<StartUpStep> kFullOrder{S::stopBackgroundSync,
                                          S::rootDirectory,
                                          S::preferences,
                                          S::database,
                                          S::interruptedWipe,
                                          S::tor,
                                          S::windowSize,
                                          S::boxStore,
                                          S::recordAdapters,
                                          S::walletMigration,
                                          S::tokenMigrations,
                                          S::encryptionKey,
                                          S::boxes,
                                          S::nodeMigration,
                                          S::boxes,
                                          S::languages,
                                          S::settingsMigration,
                                          S::registry,
                                          S::currentNodes,
                                          S::authReset,
                                          S::bootstrapOffline,
                                          S::bootstrapOnline,
                                          S::zcashDatabasePassword};

// The windowless background-sync instance: no stop of itself, no Tor, no window, no Zcash engine.
const std::vector<StartUpStep> kHeadlessOrder{
    S::rootDirectory,  S::preferences,     S::database,        S::interruptedWipe,   S::boxStore,
    S::recordAdapters, S::walletMigration, S::tokenMigrations, S::encryptionKey,     S::boxes,
    S::nodeMigration,  S::boxes,           S::languages,       S::settingsMigration, S::registry,
    S::currentNodes,   S::authReset,       S::bootstrapOffline};

// Passes everything through to the real store, except what it is told to do with one entry's write.
class FaultySecureStorage final : public SecureStorage {
public:
    enum class Fault { none, refuse, drop, alter };
    FaultySecureStorage(std::shared_ptr<SecureStorage> inner, QString key, Fault fault)
        : m_inner(std::move(inner)), m_key(std::move(key)), m_fault(fault) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner->read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override {
        if (key == m_key) {
            switch (m_fault) {
            case Fault::none:
                break;
            case Fault::refuse:
                return refuse();
            case Fault::drop:
                return nothing();
            case Fault::alter:
                value.chop(1);
                break;
            }
        }
        return m_inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return m_inner->remove(std::move(key)); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return m_inner->readAll(); }
    QCoro::Task<> removeAll() override { return m_inner->removeAll(); }

private:
    static QCoro::Task<> refuse() {
        throw qvsecure::SecureStoreError(qvsecure::SecureStoreError::Kind::accessDenied,
                                         QStringLiteral("the keyring is locked"));
        co_return;
    }
    static QCoro::Task<> nothing() { co_return; }

    std::shared_ptr<SecureStorage> m_inner;
    QString m_key;
    Fault m_fault;
};

// The Bitcoin family is built in for these starts: its proxy is registered before anything reads it,
// as the application does. Its wallet services are stubs that only tell their type.
class BitcoinFamilyDouble : public test::UnusedBitcoinProxy {
public:
    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box>,
                                                              std::shared_ptr<qvbox::Box>, bool) override {
        return std::make_unique<test::StubWalletService>(WalletType::bitcoin);
    }
};
// The Zcash wallet as start-up sees it: only the password it is handed.
class ZcashPasswordRecorder : public Zcash {
public:
    static std::vector<std::optional<QString>>& handed() {
        static std::vector<std::optional<QString>> passwords;
        return passwords;
    }
    void setDatabasePassword(std::optional<QString> password) override { handed().push_back(password); }

    std::unique_ptr<WalletService> createZcashWalletService() override { unused(); }
    std::shared_ptr<WalletCredentials> createZcashNewWalletCredentials(std::optional<QString>, QString, int,
                                                                       std::optional<QString>,
                                                                       QString) override {
        unused();
    }
    std::shared_ptr<WalletCredentials> createZcashRestoreWalletFromSeedCredentials(int, QString, QString, int,
                                                                                   std::optional<QString>,
                                                                                   QString) override {
        unused();
    }
    std::shared_ptr<WalletCredentials> createZcashRestoreWalletFromPrivateKey(int, QString, QString,
                                                                              QString) override {
        unused();
    }
    std::shared_ptr<TransactionCredentials> createZcashTransactionCredentials(const SendOutputs&) override {
        unused();
    }
    QList<QPair<QString, QString>> getKeys(WalletBase&) override { unused(); }
    QCoro::Task<std::optional<int>> getBirthHeight(WalletBase&) override { unused(); }
    ReceivePageOption getSelectedAddressType(WalletBase&) override { unused(); }
    bool hasSelectedTransparentAddress(WalletBase&) override { unused(); }
    QList<QPair<QString, QString>> getAddressInfos(WalletBase&) override { unused(); }
    QCoro::Task<void> setAddressType(WalletBase&, ReceivePageOption) override { unused(); }
    bool ironwoodActive(WalletBase&) override { unused(); }
    bool orchardMigratable(WalletBase&) override { unused(); }

private:
    [[noreturn]] static void unused() { throw std::logic_error("not used by start-up"); }
};

class RegisterBitcoinFamily : public ::testing::Environment {
public:
    void SetUp() override {
        bitcoinGlobal().registerFactory([] { return std::make_unique<BitcoinFamilyDouble>(); });
        zcashGlobal().registerFactory([] { return std::make_unique<ZcashPasswordRecorder>(); });
    }
};
[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new RegisterBitcoinFamily);

std::vector<std::string> names(const std::vector<StartUpStep>& steps) {
    std::vector<std::string> out;
    for (StartUpStep s : steps)
        out.emplace_back(startUpStepName(s));
    return out;
}

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(dir.filePath(QStringLiteral("wallet"))));
    }
    void TearDown() override { test::closeStartedStorage(); }

    StartedApp start(std::vector<StartUpStep>* steps, std::shared_ptr<SecureStorage> storage = {},
                     bool headless = false, std::vector<AppModule> more = {}) {
        StartUpEnvironment env;
        env.secureStorage = storage ? storage : secure;
        env.modules = {authModule()};
        env.modules.insert(env.modules.end(), more.begin(), more.end());
        env.torOptions.cacheDirectory = dir.filePath(QStringLiteral("tor-cache"));
        env.syncDaemon.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
        env.syncDaemon.markDelay = std::chrono::milliseconds(0);
        env.headless = headless;
        env.onStep = [steps](StartUpStep s) { steps->push_back(s); };
        return test::runTask(startUp(std::move(env)));
    }

    // Ends the first start as the process's end would, so that the next start opens everything anew.
    static void closeStorage(StartedApp& app) {
        app.boxStore->closeAll();
        app.preferences.reset();
        closeAppDatabase();
    }

    QString walletFile(const QString& name) const { return dir.filePath(QStringLiteral("wallet/") + name); }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore* backend = test::freshProcessKeyStore().backend;
    std::shared_ptr<SecureStorage> secure = test::processKeyStore().storage;
};

// A first start in an empty directory prepares everything there in order; a wallet then recorded is
// found by the next start, which keeps the same box key and marks the installation.
TEST_F(StartUpTest, FirstStartPreparesStorageAndSecondFindsTheInstallation) {
    // A key store that outlived an earlier installation still holds authentication data.
    const QString leftover = ResetService::authenticationKeys().first();
    test::runTask(secure->write(leftover, QStringLiteral("true")));

    std::vector<StartUpStep> steps;
    StartedApp first = start(&steps);
    EXPECT_EQ(names(steps), names(kFullOrder));

    EXPECT_EQ(QDir(first.appDir).absolutePath(), QDir(dir.filePath(QStringLiteral("wallet"))).absolutePath());
    EXPECT_TRUE(QFile::exists(walletFile(QStringLiteral("qova.db"))));
    ASSERT_TRUE(isAppDatabaseOpen());
    EXPECT_EQ(QDir(QFileInfo(appDatabase().path()).absolutePath()).absolutePath(),
              QDir(first.appDir).absolutePath());
    ASSERT_EQ(appBoxStore(), first.boxStore);
    for (const char* box : {"Contacts", "TransactionDescriptions", "Orders", "Template", "ExchangeTemplate",
                            "AnonpayInvoiceInfo", "Unspent", "PayjoinSessions", "HavenSeedStore"})
        EXPECT_TRUE(first.boxStore->isBoxOpen(box)) << box;
    for (std::uint32_t typeId : {11u, 9u, 20u, 23u})
        EXPECT_TRUE(first.boxStore->isAdapterRegistered(typeId)) << typeId;

    const std::optional<QString> boxKey =
        test::runTask(secure->read(SecureStorageKey::transactionDescriptionsBoxKey));
    ASSERT_TRUE(boxKey.has_value());
    EXPECT_EQ(boxKey->split(QLatin1Char(',')).size(), 32);
    EXPECT_FALSE(test::runTask(secure->read(leftover)).has_value()) << "new install keeps old auth data";
    EXPECT_EQ(first.preferences->getBool(QStringLiteral("is_new_install")), true);
    EXPECT_TRUE(registrySetup().setupDone());
    EXPECT_TRUE(LanguageService::contains(QStringLiteral("de")));
    EXPECT_EQ(serviceRegistry().get<AuthenticationStore>()->state.get(), AuthenticationState::uninitialized);
    const std::optional<QString> zcashPassword =
        test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword));
    ASSERT_TRUE(zcashPassword.has_value());
    EXPECT_EQ(zcashPassword->size(), 32);
    // Every start leaves each type with a current node that exists, remembered under its key.
    const auto settings = serviceRegistry().get<SettingsStore>();
    for (const auto& [type, key] : {std::pair{WalletType::monero, PreferencesKey::currentNodeId},
                                    std::pair{WalletType::zcash, PreferencesKey::currentNodeIdZec}}) {
        ASSERT_TRUE(settings->nodes.get(type).has_value());
        EXPECT_EQ(first.preferences->getInt(key), settings->nodes.get(type)->id);
    }
    ASSERT_TRUE(settings->powNodes.get(WalletType::nano).has_value());
    EXPECT_EQ(first.preferences->getInt(PreferencesKey::currentNanoPowNodeId),
              settings->powNodes.get(WalletType::nano)->id);

    // What creating a wallet leaves behind; the store is written to disk by itself.
    first.preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    first.preferences->setBool(QStringLiteral("is_new_install"), false);
    closeStorage(first);

    steps.clear();
    StartedApp second = start(&steps);
    EXPECT_EQ(names(steps), names(kFullOrder));
    EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::transactionDescriptionsBoxKey)), boxKey);
    EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword)), zcashPassword)
        << "password replaced";
    EXPECT_EQ(second.preferences->getString(QStringLiteral("current_wallet_name")), QStringLiteral("Main"));
    EXPECT_EQ(serviceRegistry().get<AuthenticationStore>()->state.get(), AuthenticationState::installed);
}

// Wallets recorded by an older version in the legacy box are in the database after the first start.
TEST_F(StartUpTest, LegacyWalletRecordsMoveIntoTheDatabase) {
    {
        qvbox::BoxStore writer(dir.filePath(QStringLiteral("wallet")).toStdString());
        writer.registerAdapter(std::make_shared<WalletTypeAdapter>());
        writer.registerAdapter(std::make_shared<WalletInfoAdapter>());
        legacy::WalletInfo record;
        record.id = QStringLiteral("bitcoin_alpha");
        record.name = QStringLiteral("alpha");
        record.type = WalletType::bitcoin;
        writer.openBox("WalletInfo")->add(qvbox::Value::object(record));
        writer.closeAll();
    }

    std::vector<StartUpStep> steps;
    StartedApp app = start(&steps);
    EXPECT_TRUE(app.boxStore->isAdapterRegistered(5u));
    EXPECT_TRUE(WalletInfo::get(QStringLiteral("alpha"), WalletType::bitcoin));
}

// Trades an older version kept in its encrypted box are in the trade table after the first start, their
// access secret sealed; an entry that does not read stays in the box for the next start.
TEST_F(StartUpTest, LegacyTradesMoveIntoTheTradeTable) {
    QStringList numbers;
    qvcommon::SecureBytes key;
    for (int i = 0; i < 32; ++i) {
        key.push_back(std::uint8_t(200 - i));
        numbers << QString::number(200 - i);
    }
    test::runTask(
        secure->write(SecureStorageKey::transactionDescriptionsBoxKey, numbers.join(QLatin1Char(','))));
    {
        qvbox::BoxStore writer(dir.filePath(QStringLiteral("wallet")).toStdString());
        writer.registerAdapter(std::make_shared<TradeLegacyAdapter>());
        TradeLegacy record;
        record.id = QStringLiteral("legacy-1");
        record.providerRaw = ExchangeProviderDescription::trocador().raw();
        record.fromRaw = -1;
        record.fromCurrencyTitleTag = QStringLiteral("USDT_TRX");
        record.toRaw = 0;
        record.stateRaw = QStringLiteral("finished");
        record.password = QStringLiteral("legacy-secret-2468");
        const auto box = writer.openBox("Trades", key);
        box->add(qvbox::Value::object(record));
        box->add(qvbox::Value("not a trade"));
        writer.closeAll();
    }

    std::vector<StartUpStep> steps;
    StartedApp app = start(&steps);
    const std::optional<Trade> moved = Trade::findById(QStringLiteral("legacy-1"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(moved->from, CryptoCurrency::deserialize(currency_raw::usdttrc20));
    EXPECT_EQ(moved->password, QStringLiteral("legacy-secret-2468"));
    EXPECT_EQ(app.boxStore->openBox("Trades", key)->size(), 1u);
    QFile database(walletFile(QStringLiteral("qova.db")));
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_FALSE(database.readAll().contains("legacy-secret-2468"));
}

// A module's record types are registered before the boxes open, so that the records an earlier run
// left in them read.
TEST_F(StartUpTest, ModulesRegisterTheirRecordTypesBeforeTheBoxesOpen) {
    struct Note {
        std::string text;
    };
    class NoteAdapter : public qvbox::Adapter<Note> {
    public:
        std::uint32_t typeId() const override { return 0; }
        Note read(qvbox::BinaryReader& reader) const override {
            return {qvbox::readFields(reader).at(0).toText()};
        }
        void write(qvbox::BinaryWriter& writer, const Note& note) const override {
            qvbox::writeFields(writer, {{0, note.text}});
        }
    };
    {
        qvbox::BoxStore writer(dir.filePath(QStringLiteral("wallet")).toStdString());
        writer.registerAdapter(std::make_shared<NoteAdapter>());
        writer.openBox("Contacts")->add(qvbox::Value::object(Note{"kept"}));
        writer.closeAll();
    }
    AppModule module;
    module.name = "notes";
    std::vector<StartUpStep> steps;
    bool boxesClosed = false;
    module.registerRecordAdapters = [&](qvbox::BoxStore& store) {
        boxesClosed = !store.isBoxOpen("Contacts") && !store.isBoxOpen("Template");
        store.registerAdapter(std::make_shared<NoteAdapter>());
    };
    StartedApp app = start(&steps, {}, false, {module});
    EXPECT_TRUE(boxesClosed);
    ASSERT_EQ(app.boxes.contacts->size(), 1u);
    const auto note = app.boxes.contacts->values().front().as<Note>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, "kept");
}

// A box key that cannot be read stops start-up before any box opens and before the registry: a key
// made up in its place could never open the existing encrypted boxes.
TEST_F(StartUpTest, UnreadableBoxKeyStopsBeforeTheBoxes) {
    test::runTask(secure->write(SecureStorageKey::transactionDescriptionsBoxKey, QStringLiteral("1,2,3")));
    std::vector<StartUpStep> steps;
    EXPECT_THROW(start(&steps), QovaException);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), S::encryptionKey);
    EXPECT_FALSE(appBoxStore()->isBoxOpen("Contacts"));
}

// A database that cannot be opened stops start-up at once.
TEST_F(StartUpTest, DatabaseFailureStopsStartUp) {
    ASSERT_TRUE(QDir().mkpath(walletFile(QStringLiteral("qova.db")))); // a directory where the file goes
    std::vector<StartUpStep> steps;
    EXPECT_ANY_THROW(start(&steps));
    EXPECT_EQ(names(steps), names({S::stopBackgroundSync, S::rootDirectory, S::preferences, S::database}));
    EXPECT_FALSE(isAppDatabaseOpen());
}

TEST_F(StartUpTest, MissingSecureStoreIsRefused) {
    StartUpEnvironment env;
    EXPECT_THROW(test::runTask(startUp(std::move(env))), QovaException);
}

// A Zcash engine database made with a password that the key store did not keep could never be opened
// again: a refused, lost or altered write stops start-up at that step and names the cause.
TEST_F(StartUpTest, ZcashPasswordThatIsNotKeptStopsStartUp) {
    using Fault = FaultySecureStorage::Fault;
    const struct {
        Fault fault;
        const char* cause;
    } cases[] = {
        {Fault::refuse, "refused to save the Zcash database password: the keyring is locked"},
        {Fault::drop, "the entry is missing after the write"},
        {Fault::alter, "a different value was read back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        auto faulty =
            std::make_shared<FaultySecureStorage>(secure, SecureStorageKey::zcashDatabasePassword, c.fault);
        std::vector<StartUpStep> steps;
        try {
            StartedApp app = start(&steps, faulty);
            closeStorage(app);
            ADD_FAILURE() << "start-up went on";
        } catch (const QovaException& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.cause))) << e.what();
        }
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), S::zcashDatabasePassword);
        if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
        test::runTask(secure->remove(SecureStorageKey::zcashDatabasePassword));
    }
}

// An empty stored password counts as none and is replaced; a stored one is kept as it is.
TEST_F(StartUpTest, EmptyZcashPasswordIsReplacedAndAStoredOneKept) {
    test::runTask(secure->write(SecureStorageKey::zcashDatabasePassword, QString()));
    const QString made = test::runTask(ensureZcashDatabasePassword(*secure));
    EXPECT_EQ(made.size(), 32);
    EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword)), made);
    EXPECT_EQ(test::runTask(ensureZcashDatabasePassword(*secure)), made);

    // A key store that cannot be reached is not an absent entry: no new password replaces the old one.
    backend->setUnavailable(true);
    EXPECT_THROW(test::runTask(ensureZcashDatabasePassword(*secure)), QovaException);
    backend->setUnavailable(false);
    EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword)), made);
}

// A duress wipe that a killed process left half done is finished before the boxes open: the next
// start shows a new installation, and nothing outside the application directory is touched.
TEST_F(StartUpTest, InterruptedWipeIsFinishedBeforeTheBoxesOpen) {
    std::vector<StartUpStep> steps;
    StartedApp first = start(&steps);
    first.preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    first.preferences->setBool(QStringLiteral("is_new_install"), false);
    first.preferences->setBool(PreferencesKey::duressWipePending, true);
    first.boxes.contacts->put(std::string("alice"), "contact");
    closeStorage(first);
    // The registry outlives a start in this test process; a new process begins with no state.
    serviceRegistry().get<AuthenticationStore>()->state.set(AuthenticationState::uninitialized);
    test::runTask(secure->write(QStringLiteral("wallet_password_Main"), QStringLiteral("secret")));
    ASSERT_TRUE(QDir().mkpath(walletFile(QStringLiteral("wallets/bitcoin/Main"))));
    QFile walletData(walletFile(QStringLiteral("wallets/bitcoin/Main/Main")));
    ASSERT_TRUE(walletData.open(QIODevice::WriteOnly));
    walletData.write("wallet");
    walletData.close();
    // Beside the application directory, not in it.
    QFile outside(dir.filePath(QStringLiteral("outside.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();

    steps.clear();
    StartedApp second = start(&steps);
    EXPECT_EQ(names(steps), names(kFullOrder));
    EXPECT_TRUE(second.finishedInterruptedWipe);
    EXPECT_FALSE(QFile::exists(walletFile(QStringLiteral("wallets/bitcoin/Main/Main"))));
    EXPECT_FALSE(test::runTask(secure->read(QStringLiteral("wallet_password_Main"))).has_value());
    EXPECT_FALSE(second.boxes.contacts->containsKey(std::string("alice")));
    EXPECT_FALSE(second.preferences->getBool(PreferencesKey::duressWipePending).value_or(false));
    EXPECT_FALSE(second.preferences->getString(QStringLiteral("current_wallet_name")).has_value());
    EXPECT_EQ(serviceRegistry().get<AuthenticationStore>()->state.get(), AuthenticationState::uninitialized);
    EXPECT_TRUE(QFile::exists(walletFile(QStringLiteral("preferences.json"))));
    EXPECT_TRUE(QFile::exists(walletFile(QStringLiteral("qova.db"))));
    EXPECT_TRUE(QFile::exists(outside.fileName()));
}

TEST(ApplicationWipeTargets, AreAbsoluteAndNeverTheWorkingDirectory) {
    QTemporaryDir dir;
    const WipeTargets targets = applicationWipeTargets(QDir(dir.path()), dir.filePath("preferences.json"));
    EXPECT_FALSE(QDir::isRelativePath(targets.appDir));
    EXPECT_EQ(targets.appDir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(targets.preferencesFile, QDir(dir.path()).absoluteFilePath("preferences.json"));
    // QDir() is the working directory: an application directory that was never set must not become it.
    // It stays relative, which the wipe refuses; an empty one would count as nothing to wipe.
    for (const QString& relative : {QString(), QStringLiteral("."), QStringLiteral("wallet")}) {
        const WipeTargets refused = applicationWipeTargets(QDir(relative), {});
        EXPECT_TRUE(QDir::isRelativePath(refused.appDir)) << relative.toStdString();
        EXPECT_FALSE(refused.appDir.isEmpty()) << relative.toStdString();
    }
}

// A first start takes the device's language when the interface offers it (the whole locale, else its
// language), otherwise English; a stored language stays only while it is offered.
TEST(AppSettingsEnvironment, PicksTheDetectedLanguageWhenOfferedElseTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
    LanguageService::loadLocaleList();
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> device;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("de_AT"), "de"},
        {std::nullopt, QStringLiteral("pt_BR"), "pt_BR"},
        {std::nullopt, QStringLiteral("xx_YY"), "en"},
        {std::nullopt, std::nullopt, "en"},
        {QStringLiteral("fr"), QStringLiteral("de_AT"), "fr"},
        {QStringLiteral("zz"), QStringLiteral("de_AT"), "de"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
        if (c.stored)
            preferences->setString(QStringLiteral("language_code"), *c.stored);
        SettingsEnvironment environment = appSettingsEnvironment([&c] { return c.device; });
        environment.preferences = preferences.get();
        environment.secureStorage = test::freshProcessKeyStore().storage.get();
        const std::unique_ptr<SettingsStore> settings =
            test::runTask(SettingsStore::load(std::move(environment)));
        EXPECT_EQ(settings->languageCode.get(), QString::fromLatin1(c.expected))
            << c.stored.value_or(QStringLiteral("-")).toStdString() << " "
            << c.device.value_or(QStringLiteral("-")).toStdString();
    }
    closeAppDatabase();
}

// The window's start stops a background sync still marked as running and removes its marker; the
// background instance itself prepares storage without touching its own mark, Tor, the window or the
// Zcash engine's password.
TEST_F(StartUpTest, WindowRemovesTheMarkerAndTheBackgroundInstanceLeavesItBe) {
    SyncDaemonOptions options;
    options.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
    const SyncDaemon daemon(nullptr, options);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(daemon.markerPath()).absolutePath()));
    const auto writeMarker = [&] {
        QFile marker(daemon.markerPath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8());
    };
    writeMarker();

    std::vector<StartUpStep> steps;
    StartedApp headless = start(&steps, {}, true);
    EXPECT_EQ(names(steps), names(kHeadlessOrder));
    EXPECT_TRUE(QFile::exists(daemon.markerPath()));
    EXPECT_FALSE(test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword)).has_value());
    closeStorage(headless);

    steps.clear();
    StartedApp window = start(&steps);
    EXPECT_EQ(steps.front(), S::stopBackgroundSync);
    EXPECT_FALSE(QFile::exists(daemon.markerPath()));
}

// The window's start hands the Zcash wallets the password the key store keeps, the same one at every
// start; the background instance opens no Zcash database and hands nothing.
TEST_F(StartUpTest, TheWindowsStartHandsTheKeptZcashPasswordToTheZcashWallets) {
    ZcashPasswordRecorder::handed().clear();
    std::vector<StartUpStep> steps;
    StartedApp headless = start(&steps, {}, true);
    EXPECT_TRUE(ZcashPasswordRecorder::handed().empty());
    closeStorage(headless);

    StartedApp first = start(&steps);
    const std::optional<QString> kept = test::runTask(secure->read(SecureStorageKey::zcashDatabasePassword));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(ZcashPasswordRecorder::handed(), std::vector<std::optional<QString>>{kept});
    closeStorage(first);

    StartedApp second = start(&steps);
    EXPECT_EQ(ZcashPasswordRecorder::handed(), (std::vector<std::optional<QString>>{kept, kept}));
}

// With the built-in Tor on, the reactions wait for the Tor start page; with it off they start at once.
TEST_F(StartUpTest, ReactionsStartAtOnceOnlyWithoutTheBuiltInTor) {
    std::vector<StartUpStep> steps;
    StartedApp first = start(&steps);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), S::bootstrapOnline), 1);
    // The registry keeps its settings store across starts in this process: switch Tor on there.
    const std::shared_ptr<SettingsStore> settings = serviceRegistry().get<SettingsStore>();
    settings->currentBuiltinTor.set(true);
    closeStorage(first);

    steps.clear();
    StartedApp second = start(&steps);
    settings->currentBuiltinTor.set(false);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), S::bootstrapOnline), 0);
    EXPECT_EQ(steps.back(), S::zcashDatabasePassword);
}

// With the Bitcoin family built in, a fresh install stores Bitcoin's default priority, the settings
// read a stored priority through the family's decoder, and wallet services come from the proxies.
TEST_F(StartUpTest, TheCoinProxiesShapeMigrationSettingsAndWalletServices) {
    std::vector<StartUpStep> steps;
    StartedApp app = start(&steps);
    EXPECT_EQ(app.preferences->getInt(QStringLiteral("current_fee_priority_bitcoin")), 1);
    EXPECT_FALSE(app.preferences->containsKey(QStringLiteral("current_fee_priority_monero")))
        << "no Monero family in this build";

    app.preferences->setInt(QStringLiteral("current_fee_priority_bitcoin"), 3);
    app.preferences->setInt(QStringLiteral("current_fee_priority_litecoin"), 42);
    SettingsEnvironment environment = appSettingsEnvironment();
    environment.preferences = app.preferences.get();
    environment.secureStorage = secure.get();
    const auto store = test::runTask(SettingsStore::load(std::move(environment)));
    EXPECT_EQ(store->getPriority(WalletType::bitcoin), &BitcoinTransactionPriority::custom());
    EXPECT_EQ(store->getPriority(WalletType::litecoin), &LitecoinTransactionPriority::medium())
        << "an unknown code reads as Medium";
    EXPECT_EQ(store->getPriority(WalletType::monero), nullptr);

    const auto service = serviceRegistry().get<WalletService>(WalletType::bitcoin);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getType(), WalletType::bitcoin);
    EXPECT_NE(serviceRegistry().get<WalletService>(WalletType::bitcoin), service) << "a new one per lookup";
    try {
        serviceRegistry().get<WalletService>(WalletType::monero);
        ADD_FAILURE() << "a Monero wallet service without the Monero family";
    } catch (const BadWalletTypeException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("monero"))) << e.what();
    }
}

} // namespace
} // namespace qv
