#include "app_core/start_up.h"

#include "app_core/authentication_store.h"
#include "app_core/reset_service.h"
#include "app_core/service_registry.h"
#include "core/app_database.h"
#include "core/app_directory.h"

#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using S = StartUpStep;

// The whole sequence as it runs on every start.
const std::vector<StartUpStep> kFullOrder{S::rootDirectory,   S::database,          S::tor,
                                          S::windowSize,      S::boxStore,          S::recordAdapters,
                                          S::walletMigration, S::tokenMigrations,   S::encryptionKey,
                                          S::boxes,           S::nodeMigration,     S::boxes,
                                          S::preferences,     S::settingsMigration, S::registry,
                                          S::authReset,       S::bootstrapOffline};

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
        qputenv("QOVA_WALLET_DIR", dir.filePath(QStringLiteral("wallet")).toUtf8());
    }
    void TearDown() override {
        if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
        qunsetenv("QOVA_WALLET_DIR");
        setRootDirFromEnv();
    }

    StartedApp start(std::vector<StartUpStep>* steps, std::shared_ptr<SecureStorage> storage = {}) {
        StartUpEnvironment env;
        env.secureStorage = storage ? storage : secure;
        env.torOptions.cacheDirectory = dir.filePath(QStringLiteral("tor-cache"));
        env.onStep = [steps](StartUpStep s) { steps->push_back(s); };
        return test::runTask(startUp(std::move(env)));
    }

    QString walletFile(const QString& name) const { return dir.filePath(QStringLiteral("wallet/") + name); }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore* backend = new qvsecure::MemorySecureStore;
    std::shared_ptr<DefaultSecureStorage> secure =
        std::make_shared<DefaultSecureStorage>(std::unique_ptr<qvsecure::SecureStore>(backend));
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

    const std::optional<QString> boxKey = test::runTask(secure->read(kBoxEncryptionKeyEntry));
    ASSERT_TRUE(boxKey.has_value());
    EXPECT_EQ(boxKey->split(QLatin1Char(',')).size(), 32);
    EXPECT_FALSE(test::runTask(secure->read(leftover)).has_value()) << "new install keeps old auth data";
    EXPECT_EQ(first.preferences->getBool(QStringLiteral("is_new_install")), true);
    EXPECT_TRUE(registrySetup().setupDone());
    EXPECT_EQ(serviceRegistry().get<AuthenticationStore>()->state.get(), AuthenticationState::uninitialized);

    // What creating a wallet leaves behind; the store is written to disk by itself.
    first.preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    first.preferences->setBool(QStringLiteral("is_new_install"), false);
    first.boxStore->closeAll();
    closeAppDatabase();

    steps.clear();
    StartedApp second = start(&steps);
    EXPECT_EQ(names(steps), names(kFullOrder));
    EXPECT_EQ(test::runTask(secure->read(kBoxEncryptionKeyEntry)), boxKey);
    EXPECT_EQ(second.preferences->getString(QStringLiteral("current_wallet_name")), QStringLiteral("Main"));
    EXPECT_EQ(serviceRegistry().get<AuthenticationStore>()->state.get(), AuthenticationState::installed);
}

// A box key that cannot be read stops start-up before any box opens and before the registry: a key
// made up in its place could never open the existing encrypted boxes.
TEST_F(StartUpTest, UnreadableBoxKeyStopsBeforeTheBoxes) {
    test::runTask(secure->write(kBoxEncryptionKeyEntry, QStringLiteral("1,2,3")));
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
    EXPECT_EQ(names(steps), names({S::rootDirectory, S::database}));
    EXPECT_FALSE(isAppDatabaseOpen());
}

TEST_F(StartUpTest, MissingSecureStoreIsRefused) {
    StartUpEnvironment env;
    EXPECT_THROW(test::runTask(startUp(std::move(env))), QovaException);
}

} // namespace
} // namespace qv
