#include "lifecycle/backup/backup_service_v3.h"

#include "app_core/start_up.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/node_password.h"
#include "core_services/qova_backup.h"
#include "secrets/encrypt.h"
#include "secrets/secure_storage_key.h"

#include "app_directory_scope.h"
#include "file_search.h"
#include "run_task.h"
#include "thread_cpu_time.h"

#include <atomic_file/atomic_file.h>
#include <securestore/memory_secure_store.h>
#ifdef QV_BACKUP_TESTS_ON_KEYRING
#include "secret_service_session.h"

#include <securestore/keychain_secure_store.h>

#include <QUuid>
#endif

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace qv::backup {
namespace {

using test::fileBytes;
using test::filesContaining;
using test::runTask;
using test::threadCpuMs;
using test::writeFileBytes;

const QString kApp = QStringLiteral("Corvane Wallet");

QList<WalletType> offered() {
    return {WalletType::bitcoin, WalletType::dogecoin, WalletType::monero};
}

#ifdef QV_BACKUP_TESTS_ON_KEYRING
// This binary runs the tests against the Secret Service of a private gnome-keyring.
class SessionShutdown : public ::testing::Environment {
public:
    void TearDown() override { qvsecure::test::SecretServiceSession::shutdown(); }
};
[[maybe_unused]] const auto* const kSessionShutdown =
    ::testing::AddGlobalTestEnvironment(new SessionShutdown);

// A service of its own for every installation, so that neither sees the other's entries.
std::shared_ptr<SecureStorage> makeSecureStore() {
    return std::make_shared<qvsecure::KeychainSecureStore>(
        QStringLiteral("qv-backup-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
}
#else
std::shared_ptr<SecureStorage> makeSecureStore() {
    return std::make_shared<qvsecure::MemorySecureStore>();
}
#endif

// One installation: its directory, database, boxes, preferences and key store; the database and the
// box store are the process's, so one installation is open at a time.
class Installation {
public:
    Installation() {
        secure = makeSecureStore();
        keys = std::make_unique<KeyService>(*secure);
    }
    ~Installation() { close(); }

    QString dir() const { return m_dir.path(); }

    void open() {
        ASSERT_TRUE(test::useAppDirectory(dir()));
        if (!preferences)
            preferences = qvprefs::Preferences::open(dir() + "/preferences.json");
        initDb();
        store = std::make_shared<qvbox::BoxStore>(dir().toStdString());
        store->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        notes = store->openBox(TransactionDescription::boxName, runTask(getEncryptionKey(*secure)));
        setNodePasswordKeyStore(
            std::make_shared<InMemoryNodePasswordKeyStore>(runTask(getNodePasswordKey(*secure))));
    }
    void close() {
        if (store)
            store->closeAll();
        notes.reset();
        store.reset();
        closeAppDatabase();
        setNodePasswordKeyStore(nullptr);
    }

    void addWallet(const QString& name, WalletType type, std::optional<HardwareWalletType> hardware = {}) {
        auto info = WalletInfo::external(name + "_id", name, type, false, 0, QDateTime::currentDateTime(),
                                         dir() + "/wallets/" + name, dir() + "/wallets/" + name + "/" + name,
                                         false, std::nullopt, hardware);
        info->save();
    }

    std::unique_ptr<BackupServiceV3> service(LiveApplication live = {}, std::optional<QString> appDir = {}) {
        if (!live.closeCurrentWallet)
            live.closeCurrentWallet = []() -> QCoro::Task<> { co_return; };
        if (!live.closeStorage)
            live.closeStorage = [this] { close(); };
        if (!live.reopenStorage)
            live.reopenStorage = [this]() -> QCoro::Task<> {
                open();
                co_return;
            };
        BackupServiceEnvironment env;
        env.availableWalletTypes = offered;
        return std::make_unique<BackupServiceV3>(
            *secure, *preferences, [this] { return notes; }, *keys, env, appDir.value_or(dir()),
            BackupAppInfo{kApp, "1.0.0"}, std::move(live));
    }

    QMap<QString, QString> secrets() const { return runTask(secure->readAll()); }

    std::shared_ptr<SecureStorage> secure;
    std::unique_ptr<KeyService> keys;
    std::unique_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<qvbox::BoxStore> store;
    std::shared_ptr<qvbox::Box> notes;

private:
    QTemporaryDir m_dir;
};

class BackupServiceTest : public ::testing::Test {
protected:
#ifdef QV_BACKUP_TESTS_ON_KEYRING
    void SetUp() override {
        const auto& session = qvsecure::test::SecretServiceSession::instance();
        ASSERT_TRUE(session.missingProgram().isEmpty())
            << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
        if (!session.running())
            GTEST_SKIP() << qPrintable(session.skipReason());
    }
#endif
    void TearDown() override {
        a.close();
        b.close();
        test::leaveAppDirectory();
    }

    // Installation A with two wallets (one on a device), settings, a note and its secrets; returns the
    // path of its backup, copied out of A.
    QString makeBackupOfA(const std::function<void(const std::function<void()>&)>& aroundExport =
                              [](const std::function<void()>& work) { work(); }) {
        a.open();
        a.addWallet("alice", WalletType::bitcoin);
        a.addWallet("ledgy", WalletType::dogecoin, HardwareWalletType::ledger);
        runTask(a.keys->saveWalletPassword("pw-alice", "alice"));
        runTask(a.keys->saveWalletPassword("pw-ledgy", "ledgy"));
        runTask(a.secure->write("BACKUP_CODE_PASSWORD", "backup-pass"));
        runTask(a.secure->write("PIN_CODE_PASSWORD", "pin-of-a"));
        runTask(a.secure->write(SecureStorageKey::zcashDatabasePassword, "zcash-db-pass"));
        a.preferences->setString("current_wallet_name", "alice");
        a.preferences->setInt("current_wallet_type", serializeToInt(WalletType::bitcoin));
        a.preferences->setString("current_fiat_currency", "EUR");
        a.preferences->setDouble("some_ratio", 2.0);
        a.preferences->setStringList("wallet_list_order", {"ledgy", "alice"});
        a.preferences->setInt("current_theme", 3);
        a.preferences->setInt("current_pin_length", 6);
        a.preferences->setInt("pin_failed_attempts", 2);
        a.notes->put(std::int64_t(0), qvbox::Value::object(TransactionDescription{
                                          "tx1_addr", std::nullopt, "secret note", std::nullopt}));
        writeFileBytes(a.dir() + "/wallets/bitcoin/alice/alice", "alice wallet file");
        writeFileBytes(a.dir() + "/x.lock", "lock");
        QString made;
        aroundExport([&] { made = runTask(a.service()->exportBackupFileV3("backup-pass")); });
        const QString out = m_out.filePath("backup.zip");
        EXPECT_TRUE(QFile::copy(made, out));
        a.close();
        return out;
    }

    Installation a;
    Installation b;
    QTemporaryDir m_out;
};

TEST_F(BackupServiceTest, DumpsCarryEverythingButTheKeysThatStayAndTheKeychainIsSealed) {
    a.open();
    a.addWallet("alice", WalletType::bitcoin);
    a.addWallet("nopass", WalletType::monero, HardwareWalletType::trezor);
    runTask(a.keys->saveWalletPassword("pw-alice", "alice"));
    runTask(a.secure->write("BACKUP_CODE_PASSWORD", "bp"));
    for (const QString& key : preferencesNotExported())
        a.preferences->setInt(key, 1);
    a.preferences->setString("x", "y");
    auto service = a.service();

    const QJsonObject prefs = QJsonDocument::fromJson(service->exportPreferencesJSON()).object();
    EXPECT_EQ(prefs, (QJsonObject{{"x", "y"}}));

    const QByteArray sealed = runTask(service->exportKeychainDumpV2("bp"));
    EXPECT_EQ(sealed.at(0), 2) << "a version-2 container";
    EXPECT_THROW(qova_backup::decrypt("bp", {reinterpret_cast<const std::uint8_t*>(sealed.data()),
                                             std::size_t(sealed.size())}),
                 qova_backup::FailedDecryption);
    const qvcommon::SecureBytes plain = qova_backup::decrypt(
        "6c0e93a7f1b48d25e7c90a3fbp",
        {reinterpret_cast<const std::uint8_t*>(sealed.data()), std::size_t(sealed.size())});
    const QByteArray text(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size()));
    EXPECT_TRUE(text.startsWith("{\"wallets\":[")) << text.constData();
    EXPECT_LT(text.indexOf("\"BACKUP_CODE_PASSWORD\":\"bp\""), text.indexOf("\"_all\":"));
    const QJsonObject dump = QJsonDocument::fromJson(text).object();
    const QJsonArray wallets = dump["wallets"].toArray();
    ASSERT_EQ(wallets.size(), 2);
    EXPECT_EQ(wallets[0].toObject(), (QJsonObject{{"name", "alice"},
                                                  {"type", "WalletType.bitcoin"},
                                                  {"password", "pw-alice"},
                                                  {"hardwareWalletType", QJsonValue::Null}}));
    // An unreadable password travels empty.
    EXPECT_EQ(wallets[1].toObject()["password"], "");
    EXPECT_EQ(wallets[1].toObject()["hardwareWalletType"], 6);
    EXPECT_TRUE(dump["_all"].toObject().contains(SecureStorageKey::transactionDescriptionsBoxKey));
}

TEST_F(BackupServiceTest, RestoreIntoAnotherInstallationKeepsItsPinAndOpensEveryRestoredBox) {
    const QString file = makeBackupOfA();
    // A's temporary folder holds the encrypted result only.
    const QStringList leftInA = QDir(a.dir() + "/~_BACKUP_TMP").entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(leftInA.size(), 1);
    EXPECT_TRUE(leftInA[0].endsWith(".zip") && !leftInA[0].endsWith(".tmp.zip"));
    EXPECT_FALSE(QFileInfo::exists(a.dir() + "/~_BACKUP_SNAPSHOT"));

    b.open();
    runTask(b.secure->write("PIN_CODE_PASSWORD", "pin-of-b"));
    b.preferences->setInt("pin_failed_attempts", 1);
    b.preferences->setInt("current_pin_length", 4);
    writeFileBytes(b.dir() + "/x.lock", "b's lock");
    const QMap<QString, QString> before = b.secrets();
    runTask(b.service()->importBackupFile(file, "backup-pass"));

    // Records, files, passwords, hardware type.
    ASSERT_EQ(WalletInfo::getAll().size(), 2);
    EXPECT_EQ(WalletInfo::get("ledgy", WalletType::dogecoin)->hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_EQ(fileBytes(b.dir() + "/wallets/bitcoin/alice/alice"), "alice wallet file");
    EXPECT_EQ(fileBytes(b.dir() + "/x.lock"), "b's lock");
    EXPECT_EQ(runTask(b.keys->getWalletPassword("alice")), "pw-alice");
    EXPECT_EQ(runTask(b.keys->getWalletPassword("ledgy")), "pw-ledgy");
    // Secrets: the ones the files need come along, this installation's PIN stays.
    const QMap<QString, QString> after = b.secrets();
    EXPECT_EQ(after["BACKUP_CODE_PASSWORD"], "backup-pass");
    EXPECT_EQ(after["PIN_CODE_PASSWORD"], "pin-of-b");
    EXPECT_EQ(after[SecureStorageKey::zcashDatabasePassword], "zcash-db-pass");
    EXPECT_NE(after[SecureStorageKey::transactionDescriptionsBoxKey],
              before[SecureStorageKey::transactionDescriptionsBoxKey]);
    // The notes box of A opens with the restored key and holds the note under its text key.
    const auto note = findTransactionDescription(*b.notes, "tx1", "addr");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->key, qvbox::Key(std::string("0")));
    EXPECT_EQ(note->record.transactionNote, "secret note");
    // Preferences: A's values, but this installation's lockout and PIN length, and the dark theme.
    EXPECT_EQ(b.preferences->getString("current_fiat_currency"), "EUR");
    EXPECT_EQ(b.preferences->getStringList("wallet_list_order"), (QStringList{"ledgy", "alice"}));
    EXPECT_EQ(b.preferences->getString("current_wallet_name"), "alice");
    EXPECT_EQ(b.preferences->getInt("current_theme"), 1);
    EXPECT_EQ(b.preferences->getInt("pin_failed_attempts"), 1);
    EXPECT_EQ(b.preferences->getInt("current_pin_length"), 4);
    // No plaintext of the backup is left anywhere in B.
    EXPECT_FALSE(QFileInfo::exists(b.dir() + "/" + kRestoreStagingName));
    EXPECT_EQ(filesContaining(b.dir(), "secret note"), QStringList());
    EXPECT_EQ(filesContaining(b.dir(), "pw-alice"), QStringList());
    EXPECT_FALSE(QFileInfo::exists(b.dir() + "/~_transaction_descriptions_dump"));
}

// The slow derivations of an export and a restore (one per chunk, one for the keychain dump) run on
// workers: the caller's thread spends far less processor time on either than one derivation costs.
// Processor time of the thread, not the clock, so that a loaded machine does not decide the result.
TEST_F(BackupServiceTest, ExportAndRestoreLeaveTheCallersThreadFree) {
    const auto timeDerivation = [] {
        const double start = threadCpuMs();
        (void)qova_backup::getVersion(2).deriveKey("backup-pass",
                                                   qvcommon::Bytes(qova_backup::kSaltLength, 7));
        return threadCpuMs() - start;
    };
    const double derivationBefore = timeDerivation();

    double exportCpu = 0;
    // The export alone, without the making of A around it.
    const QString file = makeBackupOfA([&](const std::function<void()>& work) {
        const double start = threadCpuMs();
        work();
        exportCpu = threadCpuMs() - start;
    });
    // The restore up to the moment it closes the running wallet: its slow steps, decrypting the chunks
    // and reading the keychain dump, lie before.
    b.open();
    LiveApplication live;
    double restoreStart = 0;
    std::optional<double> restoreCpu;
    live.closeCurrentWallet = [&]() -> QCoro::Task<> {
        restoreCpu = threadCpuMs() - restoreStart;
        co_return;
    };
    restoreStart = threadCpuMs();
    runTask(b.service(live)->importBackupFile(file, "backup-pass"));
    ASSERT_EQ(WalletInfo::getAll().size(), 2);
    ASSERT_TRUE(restoreCpu);
    // One derivation on the caller's thread would cost it at least as much as one costs alone.
    const double derivation = std::min(derivationBefore, timeDerivation());
    EXPECT_LT(exportCpu, derivation / 2) << "one derivation costs " << derivation << " ms";
    EXPECT_LT(*restoreCpu, derivation / 2) << "one derivation costs " << derivation << " ms";
}

// The restored files cannot be opened: the old ones, and the old key of the boxes, are back and open.
TEST_F(BackupServiceTest, AFailureBeforeTheRestoredStateIsOpenPutsEverythingBack) {
    const QString file = makeBackupOfA();
    b.open();
    b.addWallet("bob", WalletType::monero);
    b.notes->put(std::int64_t(0), qvbox::Value::object(TransactionDescription{"b_tx", {}, "b note", {}}));
    const QMap<QString, QString> before = b.secrets();
    int reopened = 0;
    LiveApplication live;
    live.reopenStorage = [&]() -> QCoro::Task<> {
        if (++reopened == 1)
            throw QovaException("the restored database does not open");
        b.open();
        co_return;
    };
    EXPECT_THROW(runTask(b.service(live)->importBackupFile(file, "backup-pass")), QovaException);
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(b.secrets(), before);
    ASSERT_EQ(WalletInfo::getAll().size(), 1);
    EXPECT_EQ(WalletInfo::getAll()[0]->name, "bob");
    EXPECT_TRUE(findTransactionDescription(*b.notes, "b_tx", "x"));
    EXPECT_FALSE(QFileInfo::exists(b.dir() + "/wallets/bitcoin/alice/alice"));
    EXPECT_FALSE(QFileInfo::exists(b.dir() + "/" + kRestoreStagingName));
}

// The swap cannot be undone completely (a restored folder cannot go back to staging, so the old one
// cannot return): the old files that stayed aside are kept, and the next restore refuses to start.
TEST_F(BackupServiceTest, OldFilesThatCannotBePutBackAreKeptAndTheNextRestoreRefusesToStart) {
    const QString file = makeBackupOfA();
    b.open();
    writeFileBytes(b.dir() + "/wallets/bob/bob", "bob's wallet file");
    const QString staging = b.dir() + "/" + kRestoreStagingName;
    int reopened = 0;
    LiveApplication live;
    live.reopenStorage = [&]() -> QCoro::Task<> {
        if (++reopened == 1) {
            // Where the restored "wallets" folder would go back to.
            QDir().mkpath(stagedFilesDir(staging) + "/wallets");
            throw QovaException("the restored database does not open");
        }
        b.open();
        co_return;
    };
    EXPECT_THROW(runTask(b.service(live)->importBackupFile(file, "backup-pass")), QovaException);
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(fileBytes(staging + "/previous/wallets/bob/bob"), "bob's wallet file");
    EXPECT_FALSE(QFileInfo::exists(stagedFilesDir(staging))) << "the staged plaintext goes";

    try {
        runTask(b.service()->importBackupFile(file, "backup-pass"));
        ADD_FAILURE() << "a restore started over the kept files";
    } catch (const BackupServiceException& e) {
        EXPECT_TRUE(e.message().contains("interrupted")) << e.message().toStdString();
    }
    EXPECT_EQ(fileBytes(staging + "/previous/wallets/bob/bob"), "bob's wallet file");
}

// Wrong password, or a dump that is not what it claims: refused before the running state is touched.
TEST_F(BackupServiceTest, ABackupThatCannotBeReadChangesNothing) {
    const QString file = makeBackupOfA();
    b.open();
    int touched = 0;
    LiveApplication live;
    live.closeCurrentWallet = [&]() -> QCoro::Task<> {
        ++touched;
        co_return;
    };
    EXPECT_THROW(runTask(b.service(live)->importBackupFile(file, "wrong")), qova_backup::FailedDecryption);
    EXPECT_EQ(touched, 0);
    EXPECT_FALSE(QFileInfo::exists(b.dir() + "/" + kRestoreStagingName));

    // A keychain dump sealed under another prefix: the dumps are parsed before anything is closed.
    const QString filesDir = m_out.filePath("files");
    writeFileBytes(filesDir + "/~_keychain_dump", QByteArray::fromStdString([] {
                       const QByteArray plain = R"({"wallets":[],"BACKUP_CODE_PASSWORD":"x"})";
                       const auto sealed = qova_backup::encrypt(
                           "ffffffffffffffffffffffffpw",
                           {reinterpret_cast<const std::uint8_t*>(plain.data()), std::size_t(plain.size())},
                           false, 2);
                       return std::string(sealed.begin(), sealed.end());
                   }()));
    writeFileBytes(filesDir + "/~_preferences_dump",
                   R"({"current_wallet_name":"a","current_wallet_type":0})");
    EXPECT_THROW(BackupService::readDumps(filesDir, BackupVersion::v3, "pw"), qova_backup::FailedDecryption);
    EXPECT_FALSE(QFileInfo::exists(filesDir + "/~_preferences_dump")) << "plain dumps go whatever happens";

    for (const char* bad : {R"({"current_wallet_type":0})",
                            R"({"current_wallet_name":"a","current_wallet_type":"0"})", "[1]"}) {
        SCOPED_TRACE(bad);
        writeFileBytes(filesDir + "/~_preferences_dump", bad);
        EXPECT_THROW(BackupService::readDumps(filesDir, BackupVersion::v3, "pw"), InvalidBackupException);
    }
    writeFileBytes(filesDir + "/~_transaction_descriptions_dump", R"({"0":{"transactionNote":"no id"}})");
    EXPECT_THROW(BackupService::readDumps(filesDir, BackupVersion::v3, "pw"), InvalidBackupException);
}

// Export and restore remove and swap folders under the application directory and the dumps' folder:
// an empty or relative one (a missing setting) is refused before anything is touched.
TEST_F(BackupServiceTest, NoFolderThatIsEmptyOrRelativeIsWorkedIn) {
    const QString file = makeBackupOfA();
    b.open();
    int touched = 0;
    LiveApplication live;
    live.closeCurrentWallet = [&]() -> QCoro::Task<> {
        ++touched;
        co_return;
    };
    for (const QString& appDir : {QString(), QStringLiteral("relative"), QStringLiteral("/")}) {
        SCOPED_TRACE(appDir.toStdString());
        EXPECT_THROW(runTask(b.service(live, appDir)->importBackupFile(file, "backup-pass")),
                     qvfile::FileError);
        EXPECT_THROW(runTask(b.service(live, appDir)->exportBackupFileV3("pw")), qvfile::FileError);
        EXPECT_THROW(BackupService::readDumps(appDir, BackupVersion::v3, "pw"), qvfile::FileError);
    }
    EXPECT_EQ(touched, 0);
}

// The keychain's hardware types win over the restored records; a version-1 PIN is kept only hashed.
TEST_F(BackupServiceTest, KeychainSetsHardwareTypesAndHashesAVersionOnePin) {
    b.open();
    b.addWallet("plain", WalletType::bitcoin);
    b.addWallet("ledgy", WalletType::dogecoin, HardwareWalletType::ledger);
    KeychainDump dump;
    dump.backupPassword = "bp";
    dump.wallets = {{"plain", "WalletType.bitcoin", "pw1", 6},
                    {"ledgy", "WalletType.dogecoin", "pw2", std::nullopt}};
    dump.pin = "2468";
    auto service = b.service();
    service->verifyHardwareWallets(dump);
    EXPECT_EQ(WalletInfo::get("plain", WalletType::bitcoin)->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(WalletInfo::get("ledgy", WalletType::dogecoin)->hardwareWalletType, HardwareWalletType::ledger);
    dump.wallets.push_back({"x", "WalletType.nothing", "", 1});
    EXPECT_THROW(service->verifyHardwareWallets(dump), InvalidBackupException);

    runTask(service->importKeychain(dump));
    const QString stored = b.secrets()["PIN_CODE_PASSWORD"];
    EXPECT_TRUE(stored.startsWith("$scrypt$")) << stored.toStdString();
    EXPECT_TRUE(runTask(verifyPinCode("2468", stored)));
    EXPECT_EQ(runTask(b.keys->getWalletPassword("plain")), "pw1");
}

// One value that cannot be stored does not stop the others, and the restore names it.
TEST_F(BackupServiceTest, PreferencesImportWritesWhatItCanAndNamesTheRest) {
    b.open();
    ParsedDumps dumps;
    dumps.preferences = QJsonObject{{"a_text", "x"},
                                    {"b_infinite", std::numeric_limits<double>::infinity()},
                                    {"c_bad_list", QJsonArray{"x", 1}},
                                    {"d_nested", QJsonObject{{"k", 1}}},
                                    {"e_real", 1.5},
                                    {"z_flag", true},
                                    {"current_wallet_name", "gone"},
                                    {"current_wallet_type", 1}};
    dumps.currentWalletName = "gone";
    dumps.currentWalletType = 1;
    auto service = b.service();
    EXPECT_EQ(service->importPreferences(dumps), QStringList{"b_infinite"});
    EXPECT_EQ(b.preferences->getString("a_text"), "x");
    EXPECT_EQ(b.preferences->getDouble("e_real"), 1.5);
    EXPECT_FALSE(b.preferences->containsKey("c_bad_list"));
    EXPECT_FALSE(b.preferences->containsKey("d_nested"));
    EXPECT_EQ(b.preferences->getBool("z_flag"), true);
    EXPECT_EQ(b.preferences->getInt("current_theme"), 1);
    // No restored wallet: the current wallet stays as the dump says.
    EXPECT_EQ(b.preferences->getString("current_wallet_name"), "gone");

    // A store whose file cannot be written: every key is tried and named, none is reported as restored.
    const QString path = b.preferences->filePath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/blocked"));
    dumps.preferences =
        QJsonObject{{"p", "1"}, {"q", "2"}, {"current_wallet_name", "gone"}, {"current_wallet_type", 1}};
    const QStringList notWritten = service->importPreferences(dumps);
    EXPECT_EQ(notWritten, (QStringList{"p", "q"}));
    ParsedDumps onlyPrefs = dumps;
    onlyPrefs.preferences =
        QJsonObject{{"r", "1"}, {"s", "2"}, {"current_wallet_name", "gone"}, {"current_wallet_type", 1}};
    EXPECT_THROW(
        {
            try {
                runTask(service->applyDumps(onlyPrefs));
            } catch (const PreferencesNotRestoredException& e) {
                EXPECT_TRUE(e.message().endsWith("r, s")) << e.message().toStdString();
                throw;
            }
        },
        PreferencesNotRestoredException);
}

} // namespace
} // namespace qv::backup
