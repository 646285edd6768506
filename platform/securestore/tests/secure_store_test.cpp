#include "secret_service_session.h"
#include "securestore/keychain_secure_store.h"
#include "securestore/memory_secure_store.h"

#include "run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace qvsecure {
namespace {

using qv::test::runTask;
using test::SecretServiceSession;

class SessionShutdown : public ::testing::Environment {
public:
    void TearDown() override { SecretServiceSession::shutdown(); }
};
[[maybe_unused]] const auto* const kSessionShutdown =
    ::testing::AddGlobalTestEnvironment(new SessionShutdown);

// A service name of its own for every store, so that no test sees another's entries.
QString freshService() {
    return QStringLiteral("qv-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct Backend {
    const char* name;
    bool keyring;
    std::function<std::unique_ptr<SecureStore>(const QString& service)> make;
    friend void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }
};

class SecureStoreContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!GetParam().keyring)
            return;
        const SecretServiceSession& session = SecretServiceSession::instance();
        ASSERT_TRUE(session.missingProgram().isEmpty())
            << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
        if (!session.running())
            GTEST_SKIP() << qPrintable(session.skipReason());
    }
    std::unique_ptr<SecureStore> make(const QString& service = freshService()) {
        return GetParam().make(service);
    }
};

TEST_P(SecureStoreContract, WriteReadReplaceAndRemoveOneEntry) {
    auto store = make();
    EXPECT_EQ(runTask(store->read(QStringLiteral("PIN_CODE_PASSWORD"))), std::nullopt);
    runTask(store->write(QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("first")));
    EXPECT_EQ(runTask(store->read(QStringLiteral("PIN_CODE_PASSWORD"))), QStringLiteral("first"));
    runTask(store->write(QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("sécond ✓")));
    EXPECT_EQ(runTask(store->read(QStringLiteral("PIN_CODE_PASSWORD"))), QStringLiteral("sécond ✓"));
    runTask(store->remove(QStringLiteral("PIN_CODE_PASSWORD")));
    EXPECT_EQ(runTask(store->read(QStringLiteral("PIN_CODE_PASSWORD"))), std::nullopt);
    EXPECT_NO_THROW(runTask(store->remove(QStringLiteral("PIN_CODE_PASSWORD"))));
}

TEST_P(SecureStoreContract, AnEmptyValueIsStoredAndIsNotAnAbsentEntry) {
    auto store = make();
    runTask(store->write(QStringLiteral("empty"), QString()));
    EXPECT_EQ(runTask(store->read(QStringLiteral("empty"))), QString());
}

TEST_P(SecureStoreContract, ReadAllAndRemoveAllCoverExactlyThisStoresEntries) {
    auto store = make();
    auto other = make();
    runTask(other->write(QStringLiteral("a"), QStringLiteral("other")));
    runTask(store->write(QStringLiteral("a"), QStringLiteral("1")));
    runTask(store->write(QStringLiteral("MONERO_WALLET_PASSWORD_MY WALLET"), QStringLiteral("2")));
    runTask(store->write(QStringLiteral("b"), QStringLiteral("3")));
    runTask(store->remove(QStringLiteral("b")));
    const QMap<QString, QString> expected{
        {QStringLiteral("a"), QStringLiteral("1")},
        {QStringLiteral("MONERO_WALLET_PASSWORD_MY WALLET"), QStringLiteral("2")}};
    EXPECT_EQ(runTask(store->readAll()), expected);

    runTask(store->removeAll());
    EXPECT_TRUE(runTask(store->readAll()).isEmpty());
    EXPECT_EQ(runTask(store->read(QStringLiteral("a"))), std::nullopt);
    EXPECT_EQ(runTask(other->read(QStringLiteral("a"))), QStringLiteral("other"));
    // The store stays usable after being emptied.
    runTask(store->write(QStringLiteral("c"), QStringLiteral("4")));
    EXPECT_EQ(runTask(store->readAll()),
              (QMap<QString, QString>{{QStringLiteral("c"), QStringLiteral("4")}}));
}

TEST_P(SecureStoreContract, WritesStartedTogetherAllLandAndTheLastOfOneKeyWins) {
    auto store = make();
    std::vector<QCoro::Task<>> writes;
    QMap<QString, QString> expected;
    for (int i = 0; i < 6; ++i) {
        const QString key = QStringLiteral("key-%1").arg(i);
        writes.push_back(store->write(key, QString::number(i)));
        expected.insert(key, QString::number(i));
        writes.push_back(store->write(QStringLiteral("use_totp_2fa"),
                                      i % 2 ? QStringLiteral("true") : QStringLiteral("false")));
    }
    writes.push_back(store->write(QStringLiteral("use_totp_2fa"), QStringLiteral("last")));
    expected.insert(QStringLiteral("use_totp_2fa"), QStringLiteral("last"));
    for (auto& write : writes)
        runTask(std::move(write));
    EXPECT_EQ(runTask(store->readAll()), expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, SecureStoreContract,
                         ::testing::Values(Backend{"memory", false,
                                                   [](const QString&) {
                                                       return std::make_unique<MemorySecureStore>();
                                                   }},
                                           Backend{"keychain", true,
                                                   [](const QString& service) {
                                                       return std::make_unique<KeychainSecureStore>(service);
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemorySecureStore, AnUnavailableStoreFailsEveryOperationAndKeepsItsEntries) {
    MemorySecureStore store;
    runTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
    store.setUnavailable(true);
    const auto expectUnavailable = [](QCoro::Task<>&& task) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "no SecureStoreError";
        } catch (const SecureStoreError& e) {
            EXPECT_EQ(e.kind(), SecureStoreError::Kind::unavailable);
        }
    };
    expectUnavailable([&]() -> QCoro::Task<> { co_await store.read(QStringLiteral("k")); }());
    expectUnavailable(store.write(QStringLiteral("k"), QStringLiteral("w")));
    expectUnavailable(store.remove(QStringLiteral("k")));
    expectUnavailable([&]() -> QCoro::Task<> { co_await store.readAll(); }());
    expectUnavailable(store.removeAll());
    store.setUnavailable(false);
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), QStringLiteral("v"));
}

class KeychainSecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const SecretServiceSession& session = SecretServiceSession::instance();
        ASSERT_TRUE(session.missingProgram().isEmpty())
            << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
        if (!session.running())
            GTEST_SKIP() << qPrintable(session.skipReason());
    }
};

TEST_F(KeychainSecureStoreTest, EntriesLiveInTheSecretServiceNotInTheObject) {
    const QString service = freshService();
    runTask(
        KeychainSecureStore(service).write(QStringLiteral("BACKUP_CODE_PASSWORD"), QStringLiteral("s3cret")));
    KeychainSecureStore again(service);
    EXPECT_EQ(runTask(again.read(QStringLiteral("BACKUP_CODE_PASSWORD"))), QStringLiteral("s3cret"));
    EXPECT_EQ(runTask(again.readAll()).keys(), QStringList{QStringLiteral("BACKUP_CODE_PASSWORD")});
    runTask(again.removeAll());
}

TEST_F(KeychainSecureStoreTest, TheKeyOfTheEntryListIsNotForCallers) {
    KeychainSecureStore store(freshService());
    EXPECT_THROW(runTask(store.write(KeychainSecureStore::indexKey, QStringLiteral("[]"))),
                 std::invalid_argument);
    EXPECT_THROW(runTask(store.read(KeychainSecureStore::indexKey)), std::invalid_argument);
    EXPECT_THROW(runTask(store.remove(KeychainSecureStore::indexKey)), std::invalid_argument);
}

} // namespace
} // namespace qvsecure
