#include "settings_test_support.h"
#include "stub_wallet.h"

#include "auth/wallet_unlock_view_model.h"
#include "core/qova_exception.h"
#include "settings/preferences_key.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

std::shared_ptr<WalletBase> walletWithPassword(const QString& name, WalletType type,
                                               const QString& password) {
    auto wallet =
        std::make_shared<test::StubWallet>(test::walletInfoFor(name, type), nullptr, type, std::nullopt);
    wallet->passwordText = password;
    return wallet;
}

// Opens the one wallet it knows when the password is right, as the wallet files would.
class KnownWalletLoader : public WalletLoadingService {
public:
    struct Call {
        WalletType type;
        QString name;
    };
    std::vector<Call> calls;

    KnownWalletLoader() : WalletLoadingService(WalletLoadingEnvironment{}) {}
    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name, bool,
                                                  std::optional<QString> typed) override {
        const QString password = typed.value_or(QString());
        calls.push_back({type, name});
        if (name != QStringLiteral("Savings"))
            throw QovaException(QStringLiteral("Wallet ") + name + QStringLiteral(" does not exist"));
        if (password.isEmpty())
            throw QovaException(QStringLiteral("A password is required"));
        if (password != QStringLiteral("correct horse"))
            throw QovaException(QStringLiteral("Incorrect password"));
        co_return walletWithPassword(name, type, password);
    }
};

class WalletUnlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        loader = std::make_shared<KnownWalletLoader>();
    }
    void storeCurrent(const QString& name, WalletType type) {
        harness.prefs->setString(PreferencesKey::currentWalletName, name);
        harness.prefs->setInt(PreferencesKey::currentWalletType, serializeToInt(type));
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<KnownWalletLoader> loader;
};

TEST_F(WalletUnlockTest, LoadableOpensTheStoredWalletOnlyWithItsPassword) {
    struct Case {
        const char* password;
        ExecutionState expected;
    };
    const Case cases[] = {
        {"", ExecutionState::failure(QStringLiteral("A password is required"))},
        {"wrong", ExecutionState::failure(QStringLiteral("Incorrect password"))},
        {"correct horse", ExecutionState::success()},
    };
    storeCurrent(QStringLiteral("Savings"), WalletType::litecoin);
    WalletUnlockLoadableViewModel vm(*harness.prefs, appStore, loader);
    EXPECT_EQ(vm.walletName(), QStringLiteral("Savings"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        vm.setPassword(QString::fromLatin1(c.password));
        runTask(vm.unlock());
        EXPECT_EQ(vm.state.get(), c.expected);
        ASSERT_FALSE(loader->calls.empty());
        EXPECT_EQ(loader->calls.back().type, WalletType::litecoin);
        EXPECT_EQ(loader->calls.back().name, QStringLiteral("Savings"));
        // Only the right password makes a wallet current.
        const std::shared_ptr<WalletBase> current = appStore->wallet.get();
        EXPECT_EQ(current != nullptr, c.expected == ExecutionState::success());
        if (current) {
            EXPECT_EQ(current->password(), QStringLiteral("correct horse"));
        }
    }
}

TEST_F(WalletUnlockTest, LoadableWithoutAStoredWalletReportsTheLoadError) {
    WalletUnlockLoadableViewModel vm(*harness.prefs, appStore, loader);
    EXPECT_EQ(vm.walletName(), QString());
    vm.setPassword(QStringLiteral("correct horse"));
    runTask(vm.unlock());
    EXPECT_EQ(vm.state.get(), ExecutionState::failure(QStringLiteral("Wallet  does not exist")));
    EXPECT_EQ(appStore->wallet.get(), nullptr);
}

TEST_F(WalletUnlockTest, VerifiableChecksAgainstTheOpenWallet) {
    storeCurrent(QStringLiteral("Savings"), WalletType::bitcoin);
    WalletUnlockVerifiableViewModel vm(*harness.prefs, appStore);
    vm.setPassword(QStringLiteral("correct horse"));
    runTask(vm.unlock());
    EXPECT_EQ(vm.state.get(), ExecutionState::failure(QStringLiteral("Invalid password\nNo wallet is open")));

    runTask(appStore->changeCurrentWallet(
        walletWithPassword(QStringLiteral("Savings"), WalletType::bitcoin, QStringLiteral("correct horse"))));
    // Every attempt reaches an observer, also a second identical failure.
    int outcomes = 0;
    reactive::Disposer watch = reactive::reaction([&] { return vm.state.get(); },
                                                  [&](const ExecutionState& s) {
                                                      if (s.kind != ExecutionState::Kind::initial)
                                                          ++outcomes;
                                                  });
    for (const char* wrong : {"correct hors", "correct horse "}) {
        vm.setPassword(QString::fromLatin1(wrong));
        runTask(vm.unlock());
        EXPECT_EQ(vm.state.get(), ExecutionState::failure(QStringLiteral("Invalid password")));
    }
    EXPECT_EQ(outcomes, 2);
    vm.setPassword(QStringLiteral("correct horse"));
    runTask(vm.unlock());
    EXPECT_EQ(vm.state.get(), ExecutionState::success());
}

} // namespace
} // namespace qv
