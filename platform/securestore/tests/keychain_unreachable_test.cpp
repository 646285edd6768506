// Runs in a process of its own: the session bus it points at does not exist, so no key store answers.

#include "securestore/keychain_secure_store.h"

#include "run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qvsecure {
namespace {

using qv::test::runTask;

// Set before anything in this process can open a bus connection or look for a settings file.
struct NoKeyStore {
    NoKeyStore() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toUtf8() + "/no-bus");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
        qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    }
    QTemporaryDir home;
};
NoKeyStore& noKeyStore() {
    static NoKeyStore instance;
    return instance;
}
[[maybe_unused]] const NoKeyStore& kEarly = noKeyStore();

TEST(KeychainWithoutKeyStore, EveryOperationFailsAndNothingIsKeptInPlaintext) {
    KeychainSecureStore store(QStringLiteral("qv-test-unreachable"));
    const auto expectFailure = [](auto&& makeTask) {
        try {
            runTask(makeTask());
            ADD_FAILURE() << "the operation succeeded without a key store";
        } catch (const SecureStoreError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    };
    expectFailure([&]() -> QCoro::Task<> {
        co_await store.write(QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("1234"));
    });
    expectFailure([&]() -> QCoro::Task<> { co_await store.read(QStringLiteral("PIN_CODE_PASSWORD")); });
    expectFailure([&]() -> QCoro::Task<> { co_await store.readAll(); });
    expectFailure([&]() -> QCoro::Task<> { co_await store.removeAll(); });

    // QtKeychain's plaintext fallback would have left a settings file somewhere under this home.
    const QStringList files =
        QDir(noKeyStore().home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(files.isEmpty()) << qPrintable(files.join(QLatin1Char(' ')));
}

} // namespace
} // namespace qvsecure
