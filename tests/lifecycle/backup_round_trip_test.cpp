// The whole backup road between two installations of the application, each prepared by start-up with
// the window's modules and real Bitcoin and Dogecoin wallets, every current node an Electrum fake on
// loopback. Installation A runs in a child process of its own (its registry and key store die with
// it): it makes the wallets, a custom node with a password, changed settings, a group name and a note,
// and exports. Installation B, this process, restores the file into its running application the way
// the restore page does, once with a failure injected after its files were swapped, then for real.

#include "lifecycle/backup/backup_service_v3.h"
#include "lifecycle/backup/backup_view_models.h"

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/start_up.h"
#include "auth/auth_registrations.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/qt_timer_scheduler.h"
#include "core/transaction_description.h"
#include "core/wallet_info.h"
#include "lifecycle/backup/backup_registrations.h"
#include "lifecycle/lifecycle_registrations.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_new_vm.h"
#include "secrets/secret_store_key.h"
#include "secrets/secure_storage_key.h"
#include "settings/fiat_currency.h"
#include "settings/preferences_key.h"
#include "settings/settings_store.h"
#include "settings/theme_store.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "app_directory_scope.h"
#include "child_test.h"
#include "electrum/fake_electrum_server.h"
#include "file_search.h"
#include "loopback_node.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace qv::backup {
namespace {

using test::fileBytes;
using test::filesContaining;
using test::runTask;

const QString kNodeLogin = QStringLiteral("node-user");
const QString kNodePassword = QStringLiteral("node-secret-of-a");
const QString kGroupName = QStringLiteral("Savings");
const QString kNote = QStringLiteral("rent for march");
const QString kNoteId = QStringLiteral("round_trip_tx");
// What the child is told through its environment.
const char* const kPortVariable = "QV_ROUND_TRIP_ELECTRUM_PORT";
const char* const kDirVariable = "QV_ROUND_TRIP_DIR";

// Passes everything to the installation's store; once armed, the next write of one key is refused.
class ArmableSecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override {
        if (key == m_refusedKey) {
            m_refusedKey.clear();
            ++refusals;
            return refuse();
        }
        return m_inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return m_inner.remove(std::move(key)); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return m_inner.readAll(); }
    QCoro::Task<> removeAll() override { return m_inner.removeAll(); }

    void refuseNextWriteOf(const QString& key) { m_refusedKey = key; }
    int refusals = 0;

private:
    static QCoro::Task<> refuse() {
        throw QovaException(QStringLiteral("the keyring refused the write"));
        co_return;
    }
    qvsecure::MemorySecureStore m_inner;
    QString m_refusedKey;
};

// The reactions' call-outs of the window, without a window: the current wallet is loaded as the
// window loads it, and the routes the reactions go to are written down.
void installReactionEnvironment(QStringList* routes) {
    AppReactionEnvironment environment;
    setLifecycleReactions(environment);
    environment.replaceRouteStack = [routes](const QString& route) { routes->append(route); };
    if (!reactive::defaultScheduler()) {
        static QtTimerScheduler scheduler;
        environment.scheduler = &scheduler;
    }
    appReactions().setEnvironment(std::move(environment));
}

// One start of an installation in `dir`, with the window's service modules.
StartedApp startInstallation(const QString& dir, const QString& scratch,
                             std::shared_ptr<SecureStorage> secure, QStringList* routes) {
    if (auto named = test::nameAppDirectory(dir); !named)
        throw std::invalid_argument(named.message());
    installReactionEnvironment(routes);
    StartUpEnvironment environment;
    environment.secureStorage = std::move(secure);
    environment.modules = {lifecycleModule(), authModule(), backupModule()};
    environment.torOptions.cacheDirectory = scratch + QStringLiteral("/tor-cache");
    environment.syncDaemon.temporaryDirectory = scratch + QStringLiteral("/sync");
    environment.syncDaemon.markDelay = std::chrono::milliseconds(0);
    environment.deviceLocale = [] { return std::optional<QString>(QStringLiteral("en_US")); };
    return runTask(startUp(std::move(environment)));
}

// Closes what a start opened, as the application does before Qt's own teardown: a database left open
// to the static destructors would be closed after the SQL driver is gone.
void closeStorage() {
    if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
        store->closeAll();
    closeAppDatabase();
    test::leaveAppDirectory();
}

struct StorageCloser {
    ~StorageCloser() { closeStorage(); }
};

// Every wallet type this build offers connects to the fake.
void pointEveryCurrentNodeAt(quint16 port) {
    const std::shared_ptr<SettingsStore> settings = serviceRegistry().get<SettingsStore>();
    for (const WalletType type : availableWalletTypes()) {
        Node node = test::loopbackNode(port, type);
        node.save();
        settings->saveCurrentNode(node, type);
    }
}

std::shared_ptr<WalletBase> makeWallet(WalletType type, const QString& name,
                                       std::optional<QString> groupPhrase = std::nullopt) {
    const bool child = groupPhrase.has_value();
    const auto vm =
        serviceRegistry().get<WalletNewVM>(NewWalletArguments{type, std::move(groupPhrase), child});
    reactive::runInAction([&] { vm->name.set(name); });
    runTask(vm->create());
    EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    return serviceRegistry().get<AppStore>()->wallet.get();
}

std::optional<QString> groupNameOf(const QString& name, WalletType type) {
    const auto manager = serviceRegistry().get<WalletManager>();
    manager->updateWalletGroups();
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, type);
    return info ? manager->getGroupName(*info) : std::nullopt;
}

qint64 totalBalance(WalletBase& wallet) {
    const auto balance = wallet.balance.get(wallet.currency());
    if (!balance || !*balance)
        return -1;
    const BigInt total = (*balance)->available().amount() + (*balance)->additional().amount();
    return total.convert_to<qint64>();
}

// ---- installation A, in the child process ----

// Makes A in the folder it is given, exports it and writes down what B must find: the backup's path,
// the wallets' addresses and A's current wallet. Run by the test below as a process of its own.
TEST(BackupRoundTrip, DISABLED_ExportSide) {
    ASSERT_TRUE(test::hasChildFolder(kDirVariable));
    const QString out = qEnvironmentVariable(kDirVariable);
    const quint16 port = quint16(qEnvironmentVariableIntValue(kPortVariable));
    ASSERT_NE(port, 0);
    registerBitcoinFamilyProxies();
    auto secure = std::make_shared<qvsecure::MemorySecureStore>();
    QStringList routes;
    const StorageCloser closer;
    const StartedApp app =
        startInstallation(out + QStringLiteral("/a"), out + QStringLiteral("/a-scratch"), secure, &routes);
    pointEveryCurrentNodeAt(port);
    ServiceRegistry& registry = serviceRegistry();
    const auto settings = registry.get<SettingsStore>();

    // Bitcoin's current node: a node of the user's own, with a login and a password.
    Node own = test::loopbackNode(port, WalletType::bitcoin);
    own.login = kNodeLogin;
    own.password = kNodePassword;
    own.label = QStringLiteral("my node");
    own.save();
    settings->saveCurrentNode(own, WalletType::bitcoin);

    const auto bitcoin = makeWallet(WalletType::bitcoin, QStringLiteral("Alpha"));
    ASSERT_NE(bitcoin, nullptr);
    const QString bitcoinAddress = bitcoin->walletAddresses().address();
    const auto dogecoin = makeWallet(WalletType::dogecoin, QStringLiteral("Doge"), bitcoin->seed());
    ASSERT_NE(dogecoin, nullptr);
    const QString dogecoinAddress = dogecoin->walletAddresses().address();
    runTask(bitcoin->close(false));

    const auto manager = registry.get<WalletManager>();
    manager->updateWalletGroups();
    const std::shared_ptr<WalletInfo> alpha = WalletInfo::get(QStringLiteral("Alpha"), WalletType::bitcoin);
    ASSERT_NE(alpha, nullptr);
    manager->setGroupName(WalletManager::resolveGroupKey(*alpha), kGroupName);
    ASSERT_EQ(groupNameOf(QStringLiteral("Doge"), WalletType::dogecoin), kGroupName);

    reactive::runInAction(
        [&] { settings->fiatCurrency.set(&FiatCurrency::deserialize(QStringLiteral("EUR"))); });
    saveTransactionNote(*app.boxes.transactionDescriptions, kNoteId, bitcoinAddress, kNote);
    runTask(secure->write(generateStoreKeyFor(SecretStoreKey::pinCodePassword), QStringLiteral("pin-of-a")));
    app.preferences->setInt(QStringLiteral("current_pin_length"), 6);
    registry.get<ThemeStore>()->setTheme(ThemeList::lightTheme());
    // A wallet on a device: its record and hardware type travel; opening it needs the device.
    WalletInfo::external(QStringLiteral("ledger_id"), QStringLiteral("Ledger"), WalletType::bitcoin, false, 0,
                         QDateTime::currentDateTime(), out + QStringLiteral("/a/wallets/bitcoin/Ledger"),
                         out + QStringLiteral("/a/wallets/bitcoin/Ledger/Ledger"), false, std::nullopt,
                         HardwareWalletType::ledger)
        ->save();

    // Exported as the backup page does it, under the installation's own backup password.
    const auto page = registry.get<BackupViewModel>();
    ASSERT_TRUE(test::waitUntil([&] { return !page->backupPassword.get().isEmpty(); }));
    const QString password = page->backupPassword.get();
    const std::optional<BackupExportFile> made = runTask(page->exportBackup());
    ASSERT_TRUE(made) << page->state.get().text.toStdString();
    const QString copy = out + QStringLiteral("/backup.zip");
    ASSERT_TRUE(QFile::copy(made->path, copy));
    runTask(dogecoin->close(false));

    const QJsonObject told{
        {QStringLiteral("backup"), copy},
        {QStringLiteral("password"), password},
        {QStringLiteral("current"),
         app.preferences->getString(PreferencesKey::currentWalletName).value_or(QString())},
        {QStringLiteral("Alpha"), bitcoinAddress},
        {QStringLiteral("Doge"), dogecoinAddress}};
    QFile result(out + QStringLiteral("/a.json"));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(told).toJson());
}

// ---- installation B, this process ----

class BackupRoundTripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    void TearDown() override {
        if (isAppDatabaseOpen()) {
            if (const auto wallet = serviceRegistry().get<AppStore>()->wallet.get())
                runTask(wallet->close(false));
        }
        for (const auto& opened : m_opened)
            runTask(opened->close(false));
        closeStorage();
    }

    // Installation A made and exported by the child process.
    QJsonObject runExportSide() {
        // The fake answers from this process's loop while the child works.
        EXPECT_TRUE(test::runChildTest(
            QStringLiteral("BackupRoundTrip.DISABLED_ExportSide"),
            {{kDirVariable, dir.path()}, {kPortVariable, QString::number(electrum.port())}}));
        return QJsonDocument::fromJson(fileBytes(dir.filePath(QStringLiteral("a.json")))).object();
    }

    // A transaction of `value` to the address, confirmed at height 90 of a 100-block chain, with its parent.
    void fund(const QString& address, const btc::Network& network, qint64 value, std::uint8_t salt) {
        btc::Transaction parent;
        parent.inputs.push_back({qvcommon::Bytes(32, salt), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFFu, {}});
        parent.outputs.push_back(
            {std::uint64_t(value + 1000), qvcommon::Bytes{0x00, 0x14, salt, 2,  3,  4,  5,  6,  7,  8,  9,
                                                          10,   11,   12,   13, 14, 15, 16, 17, 18, 19, 20}});
        btc::Transaction tx;
        const auto parentId = parent.txid();
        tx.inputs.push_back(
            {qvcommon::Bytes(parentId.begin(), parentId.end()), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFEu, {}});
        const qvcommon::Bytes script = btc::outputScriptOfAddress(address.toStdString(), network);
        tx.outputs.push_back({std::uint64_t(value), script});
        serve(parent, 80);
        serve(tx, 90);
        const QString txid = QString::fromStdString(tx.txidHex());
        const QString hash = QString::fromStdString(btc::electrumScriptHash(script));
        electrum.setHistory(hash, QJsonArray{QJsonObject{{"tx_hash", txid}, {"height", 90}}});
        electrum.setUnspent(hash, QJsonArray{QJsonObject{
                                      {"tx_hash", txid}, {"tx_pos", 0}, {"value", value}, {"height", 90}}});
        electrum.setBalance(hash, value, 0);
    }
    void serve(const btc::Transaction& tx, int height) {
        const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
        electrum.addTransaction(
            QString::fromStdString(tx.txidHex()), hex,
            QJsonObject{{"hex", hex}, {"time", 1700000000 + height}, {"confirmations", 100 - height + 1}});
    }

    // A wallet of B opened beside the current one.
    std::shared_ptr<WalletBase> open(const QString& name, WalletType type) {
        auto wallet = runTask(serviceRegistry().get<WalletLoadingService>()->load(type, name));
        m_opened.push_back(wallet);
        return wallet;
    }
    static void sync(WalletBase& wallet) {
        runTask(wallet.connectToNode(
            std::make_shared<Node>(serviceRegistry().get<SettingsStore>()->getCurrentNode(wallet.type()))));
        runTask(wallet.startSync());
    }

    QMap<QString, QString> secretsOfB() { return runTask(secure->readAll()); }

    QTemporaryDir dir;
    test::FakeElectrumServer electrum;
    std::shared_ptr<ArmableSecureStorage> secure = std::make_shared<ArmableSecureStorage>();
    QStringList routes;

private:
    std::vector<std::shared_ptr<WalletBase>> m_opened;
};

TEST_F(BackupRoundTripTest, AnotherInstallationRestoresEveryWalletNodeSettingAndNoteAndKeepsItsPin) {
    electrum.setTip(100, QStringLiteral("00"));
    const QJsonObject a = runExportSide();
    const QString backup = a[QStringLiteral("backup")].toString();
    const QString password = a[QStringLiteral("password")].toString();
    ASSERT_FALSE(password.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(backup)) << backup.toStdString();
    const QString alphaAddress = a[QStringLiteral("Alpha")].toString();
    const QString dogeAddress = a[QStringLiteral("Doge")].toString();
    ASSERT_FALSE(alphaAddress.isEmpty());
    ASSERT_FALSE(dogeAddress.isEmpty());
    EXPECT_EQ(a[QStringLiteral("current")].toString(), QStringLiteral("Doge"));
    fund(alphaAddress, btc::bitcoinMainnet(), 150000, 1);
    fund(dogeAddress, btc::dogecoinMainnet(), 4200000000, 2);

    // B at its welcome flow: started once, its PIN and two-factor entries set, a note of its own.
    const QString bDir = dir.filePath(QStringLiteral("b"));
    StartedApp b = startInstallation(bDir, dir.filePath(QStringLiteral("b-scratch")), secure, &routes);
    pointEveryCurrentNodeAt(electrum.port());
    ServiceRegistry& registry = serviceRegistry();
    const auto auth = registry.get<AuthenticationStore>();
    ASSERT_EQ(auth->state.get(), AuthenticationState::uninitialized);
    const QString pinKey = generateStoreKeyFor(SecretStoreKey::pinCodePassword);
    runTask(secure->write(pinKey, QStringLiteral("pin-of-b")));
    runTask(secure->write(SecureStorageKey::totpSecretKey, QStringLiteral("totp-of-b")));
    runTask(secure->write(SecureStorageKey::useTotp2fa, QStringLiteral("true")));
    b.preferences->setInt(QStringLiteral("current_pin_length"), 4);
    const auto themes = registry.get<ThemeStore>();
    themes->setTheme(ThemeList::lightTheme());
    b.boxes.transactionDescriptions->put(std::int64_t(0),
                                         qvbox::Value::object(TransactionDescription{
                                             QStringLiteral("b_tx"), {}, QStringLiteral("b's note"), {}}));

    // 1. The keyring refuses the box key once the files are swapped: B's own files and secrets are back
    // and open again.
    const QMap<QString, QString> before = secretsOfB();
    secure->refuseNextWriteOf(SecureStorageKey::transactionDescriptionsBoxKey);
    {
        const auto restore = registry.get<RestoreFromBackupViewModel>();
        reactive::runInAction([&] { restore->filePath.set(backup); });
        runTask(restore->import(password));
        EXPECT_EQ(restore->state.get().kind, ExecutionState::Kind::failure);
        EXPECT_TRUE(restore->state.get().text.contains(QLatin1String("refused")))
            << restore->state.get().text.toStdString();
    }
    EXPECT_EQ(secure->refusals, 1);
    EXPECT_EQ(secretsOfB(), before);
    ASSERT_TRUE(isAppDatabaseOpen());
    EXPECT_TRUE(WalletInfo::getAll().isEmpty());
    const auto reopenedBox = registrySetup().boxes().transactionDescriptions;
    ASSERT_TRUE(reopenedBox && reopenedBox->isOpen());
    EXPECT_TRUE(findTransactionDescription(*reopenedBox, QStringLiteral("b_tx"), QStringLiteral("x")));
    EXPECT_FALSE(findTransactionDescription(*reopenedBox, kNoteId, alphaAddress));
    EXPECT_FALSE(QFileInfo::exists(bDir + QStringLiteral("/wallets")));
    EXPECT_FALSE(QFileInfo::exists(bDir + '/' + kRestoreStagingName));
    EXPECT_EQ(auth->state.get(), AuthenticationState::uninitialized);

    // 2. The restore itself; its page stays until the dashboard replaces it.
    const auto restore = registry.get<RestoreFromBackupViewModel>();
    reactive::runInAction([&] { restore->filePath.set(backup); });
    runTask(restore->import(password));
    ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
    // The restored current wallet opens by itself and lets the user in to the dashboard.
    const auto appStore = registry.get<AppStore>();
    ASSERT_TRUE(test::waitUntil([&] { return routes.contains(QStringLiteral("/dashboard")); }, 60000))
        << routes.join(' ').toStdString();
    EXPECT_EQ(auth->state.get(), AuthenticationState::allowed);
    const std::shared_ptr<WalletBase> current = appStore->wallet.get();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->walletInfo()->name, QStringLiteral("Doge"));
    EXPECT_EQ(current->type(), WalletType::dogecoin);
    EXPECT_TRUE(current->walletAddresses().containsAddress(dogeAddress));
    EXPECT_TRUE(test::waitUntil([&] { return totalBalance(*current) == 4200000000; }, 60000))
        << totalBalance(*current);

    // Every wallet opens with its address and its balance from the node; the device wallet's record
    // keeps its hardware type.
    ASSERT_EQ(WalletInfo::getAll().size(), 3);
    const auto ledger = WalletInfo::get(QStringLiteral("Ledger"), WalletType::bitcoin);
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->hardwareWalletType, HardwareWalletType::ledger);
    // The receive address moves on once the funded one is seen used: it is compared before the sync.
    const auto alpha = open(QStringLiteral("Alpha"), WalletType::bitcoin);
    EXPECT_EQ(alpha->walletAddresses().address(), alphaAddress);
    sync(*alpha);
    EXPECT_TRUE(test::waitUntil([&] { return totalBalance(*alpha) == 150000; }, 60000))
        << totalBalance(*alpha);

    // Settings, nodes with their password, the group's name and the note came along.
    const auto settings = registry.get<SettingsStore>();
    EXPECT_EQ(settings->fiatCurrency.get()->raw(), QStringLiteral("EUR"));
    // Preferences: A's, but for the keys an installation keeps to itself and the dark theme.
    EXPECT_EQ(b.preferences->getInt(PreferencesKey::currentTheme), 1);
    EXPECT_FALSE(themes->currentTheme.get().isLight()) << "the restored app shows the dark theme";
    EXPECT_EQ(b.preferences->getInt(QStringLiteral("current_pin_length")), 4);
    const auto aPreferences = qvprefs::Preferences::open(dir.filePath(QStringLiteral("a/preferences.json")));
    QStringList kept = preferencesNotExported() + ResetService::authenticationKeys();
    kept << PreferencesKey::currentTheme << PreferencesKey::banTimeout << PreferencesKey::banDuration
         << PreferencesKey::pinFailedAttempts;
    int compared = 0;
    for (const QString& key : aPreferences->keys()) {
        if (kept.contains(key))
            continue;
        ++compared;
        EXPECT_EQ(b.preferences->get(key), aPreferences->get(key)) << key.toStdString();
    }
    EXPECT_GT(compared, 20);
    const Node node = settings->getCurrentNode(WalletType::bitcoin);
    EXPECT_EQ(node.login, kNodeLogin);
    EXPECT_EQ(node.password, kNodePassword);
    EXPECT_EQ(node.label, QStringLiteral("my node"));
    EXPECT_EQ(node.uriRaw(), QStringLiteral("127.0.0.1:%1").arg(electrum.port()));
    EXPECT_EQ(settings->getCurrentNode(WalletType::dogecoin).uriRaw(),
              QStringLiteral("127.0.0.1:%1").arg(electrum.port()));
    EXPECT_EQ(groupNameOf(QStringLiteral("Alpha"), WalletType::bitcoin), kGroupName);
    const auto notes = registrySetup().boxes().transactionDescriptions;
    ASSERT_TRUE(notes && notes->isOpen());
    const auto note = findTransactionDescription(*notes, kNoteId, alphaAddress);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->record.transactionNote, kNote);

    // B's PIN and two-factor entries stayed; A's backup password came along.
    const QMap<QString, QString> after = secretsOfB();
    EXPECT_EQ(after[pinKey], QStringLiteral("pin-of-b"));
    EXPECT_EQ(after[SecureStorageKey::totpSecretKey], QStringLiteral("totp-of-b"));
    EXPECT_EQ(after[SecureStorageKey::useTotp2fa], QStringLiteral("true"));
    EXPECT_EQ(after[generateStoreKeyFor(SecretStoreKey::backupCodePassword)], password);

    // No plaintext of the backup in either installation: A keeps only the encrypted result.
    EXPECT_FALSE(QFileInfo::exists(bDir + '/' + kRestoreStagingName));
    for (const QString& root : {bDir, dir.filePath(QStringLiteral("a"))}) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_EQ(filesContaining(root, kNote.toUtf8()), QStringList());
        EXPECT_EQ(filesContaining(root, kNodePassword.toUtf8()), QStringList());
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            EXPECT_FALSE(it.next().endsWith(QLatin1String("_dump"))) << it.filePath().toStdString();
    }
    EXPECT_EQ(
        QDir(dir.filePath(QStringLiteral("a/~_BACKUP_TMP"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
} // namespace qv::backup
