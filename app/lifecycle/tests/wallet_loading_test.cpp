#include "lifecycle/wallet_loading_service.h"
#include "settings/preferences_key.h"

#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_directories.h"

#include "lifecycle_test_support.h"

namespace qv {
namespace {

using test::runTask;
using test::WalletEngineDouble;

// Every family of this binary's build except Tron, which stands for a type whose proxy is absent.
class RegisterProxyDoubles : public ::testing::Environment {
public:
    void SetUp() override {
        test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, WalletType::dogecoin,
                                    WalletType::bitcoinCash, WalletType::zcash, WalletType::ethereum,
                                    WalletType::solana});
    }
};
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegisterProxyDoubles);

class WalletLoadingTest : public test::LifecycleTest {
protected:
    QString errorTextOf(const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    std::shared_ptr<WalletBase> load(const QString& name, WalletType type, bool background = false) {
        return runTask(loadingService()->load(type, name, background));
    }
};

TEST_F(WalletLoadingTest, FirstInstallHasNoCurrentWalletAndOpensNothing) {
    const QString error =
        errorTextOf([&] { runTask(loadCurrentWallet(preferences, loadingService(), appStore)); });
    EXPECT_EQ(error, QStringLiteral("Incorrect current wallet name: null"));
    EXPECT_TRUE(engine->wallets().empty());
    EXPECT_EQ(appStore->wallet.get(), nullptr);
}

TEST_F(WalletLoadingTest, LoadCurrentWalletOpensTheRememberedWalletAndMakesItCurrent) {
    storeWallet(QStringLiteral("Main"), WalletType::dogecoin, 0, QStringLiteral("pw-main"));
    preferences->setString(PreferencesKey::currentWalletName, QStringLiteral("Main"));
    preferences->setInt(PreferencesKey::currentWalletType, serializeToInt(WalletType::dogecoin));
    runTask(loadCurrentWallet(preferences, loadingService(), appStore));
    ASSERT_NE(appStore->wallet.get(), nullptr);
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Main"));
    EXPECT_EQ(engine->opens(QStringLiteral("Main")), 1);
}

TEST_F(WalletLoadingTest, OnlyAForegroundLoadRecordsItsTrigger) {
    storeWallet(QStringLiteral("Fg"), WalletType::bitcoin, 0, QStringLiteral("pw"));
    storeWallet(QStringLiteral("Bg"), WalletType::bitcoin, 1, QStringLiteral("pw"));
    load(QStringLiteral("Fg"), WalletType::bitcoin);
    load(QStringLiteral("Bg"), WalletType::bitcoin, true);
    const std::optional<QString> trigger =
        preferences->getString(PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Fg")));
    ASSERT_TRUE(trigger.has_value());
    EXPECT_TRUE(QDateTime::fromString(*trigger, Qt::ISODateWithMs).isValid()) << trigger->toStdString();
    EXPECT_FALSE(trigger->endsWith(QLatin1Char('Z')));
    EXPECT_FALSE(preferences->containsKey(PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Bg"))));
}

// What the opening service has to tell the user (a wallet rebuilt from its keys) waits for the login,
// and is passed on once.
TEST_F(WalletLoadingTest, AnOpenNoticeReachesTheUserOnceTheyAreLetIn) {
    storeWallet(QStringLiteral("Main"), WalletType::bitcoin, 0, QStringLiteral("pw"));
    const QString notice = QStringLiteral("The wallet \"Main\" was opened from its keys.");
    engine->script.openNotices.insert(QStringLiteral("Main"), notice);
    QStringList heard;
    const reactive::Disposer listening = errors->listen([&heard](const QString& text) { heard << text; });
    const std::shared_ptr<WalletBase> wallet = load(QStringLiteral("Main"), WalletType::bitcoin);
    EXPECT_EQ(heard, QStringList{notice});
    EXPECT_EQ(errors->latest(), notice);
    EXPECT_FALSE(wallet->openNotice);
}

// The requested wallet's files are damaged: the pass visits every record, the last that opens is
// returned and current, the one it replaced is closed, and the seeds wait for the login.
TEST_F(WalletLoadingTest, RecoveryPassFallsBackToTheLastWalletThatOpensAndShowsSeedsOnlyAfterLogin) {
    const QString seedOfLedger = test::newDoublePhrase();
    storeWallet(QStringLiteral("Broken"), WalletType::bitcoin, 0, QStringLiteral("pw-a"));
    storeWallet(QStringLiteral("First"), WalletType::dogecoin, 1, QStringLiteral("pw-b"));
    storeWallet(QStringLiteral("OnDevice"), WalletType::dogecoin, 2, QStringLiteral("pw-c"), seedOfLedger);
    storeWallet(QStringLiteral("Last"), WalletType::bitcoinCash, 3, QStringLiteral("pw-d"));
    WalletEngineDouble::corruptFiles(QStringLiteral("Broken"), WalletType::bitcoin);
    engine->script.ledgerError.insert(QStringLiteral("OnDevice"));
    authentication->installed();

    const std::shared_ptr<WalletBase> wallet = load(QStringLiteral("Broken"), WalletType::bitcoin);

    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Last"));
    EXPECT_EQ(preferences->getString(PreferencesKey::currentWalletName), QStringLiteral("Last"));
    EXPECT_EQ(preferences->getInt(PreferencesKey::currentWalletType),
              serializeToInt(WalletType::bitcoinCash));
    EXPECT_EQ(engine->opens(QStringLiteral("Broken")), 2);
    EXPECT_EQ(engine->closes(QStringLiteral("First")), 1) << "the replaced fallback keeps no engine running";
    EXPECT_EQ(engine->closes(QStringLiteral("Last")), 0);
    ASSERT_EQ(engine->openWallets().size(), 1u);

    // Nothing before the PIN.
    EXPECT_EQ(presenter->notices, 0);
    const std::optional<QString> openingError = errors->latest();
    ASSERT_TRUE(openingError.has_value());
    EXPECT_FALSE(openingError->isEmpty());

    authentication->allowed();
    ASSERT_EQ(presenter->notices, 1);
    ASSERT_EQ(presenter->shown.size(), 1);
    EXPECT_EQ(presenter->shown.first(),
              *openingError +
                  QStringLiteral("\nCorrupted wallets seeds (if retrievable, empty otherwise):"
                                 "\n\nWalletType.bitcoin (Broken): "
                                 "\n\nWalletType.dogecoin (OnDevice): ") +
                  seedOfLedger);
    // The seeds reach the dialog only.
    EXPECT_FALSE(openingError->contains(seedOfLedger));
    EXPECT_FALSE(errorFile().contains(seedOfLedger));

    authentication->allowed();
    EXPECT_EQ(presenter->notices, 1) << "shown once";
}

TEST_F(WalletLoadingTest, WhenNoWalletOpensTheLoadFailsWithWalletIsNull) {
    storeWallet(QStringLiteral("A"), WalletType::bitcoin, 0, QStringLiteral("pw-a"));
    storeWallet(QStringLiteral("B"), WalletType::dogecoin, 1, QStringLiteral("pw-b"));
    WalletEngineDouble::corruptFiles(QStringLiteral("A"), WalletType::bitcoin);
    WalletEngineDouble::corruptFiles(QStringLiteral("B"), WalletType::dogecoin);
    authentication->allowed();
    EXPECT_EQ(errorTextOf([&] { load(QStringLiteral("A"), WalletType::bitcoin); }),
              QStringLiteral("Wallet is null"));
    EXPECT_FALSE(errors->latest().has_value());
    ASSERT_EQ(presenter->shown.size(), 1);
    EXPECT_TRUE(presenter->shown.first().endsWith(
        QStringLiteral("\n\nWalletType.bitcoin (A): \n\nWalletType.dogecoin (B): ")));
}

TEST_F(WalletLoadingTest, LedgerErrorsDeviceWalletsAndTypedPasswordsFailUnchangedWithoutThePass) {
    storeWallet(QStringLiteral("Ledger"), WalletType::bitcoin, 0, QStringLiteral("pw"));
    storeWallet(QStringLiteral("Device"), WalletType::bitcoin, 1, QStringLiteral("pw"));
    storeWallet(QStringLiteral("Other"), WalletType::dogecoin, 2, QStringLiteral("pw"));
    engine->script.ledgerError.insert(QStringLiteral("Ledger"));
    engine->script.needsDevice.insert(QStringLiteral("Device"));
    authentication->allowed();

    EXPECT_EQ(errorTextOf([&] { load(QStringLiteral("Ledger"), WalletType::bitcoin); }),
              QString::fromLatin1(test::kDoubleLedgerError));
    EXPECT_THROW(load(QStringLiteral("Device"), WalletType::bitcoin), DeviceNotConnectedException);
    EXPECT_TRUE(runTask(
        loadingService()->requireHardwareWalletConnection(WalletType::bitcoin, QStringLiteral("Device"))));
    EXPECT_FALSE(runTask(
        loadingService()->requireHardwareWalletConnection(WalletType::bitcoin, QStringLiteral("Other"))));
    // A mistyped password opens nothing else and offers no seeds.
    EXPECT_FALSE(errorTextOf([&] {
                     runTask(loadingService()->load(WalletType::dogecoin, QStringLiteral("Other"), false,
                                                    QStringLiteral("typo")));
                 }).isEmpty());

    EXPECT_EQ(engine->opens(QStringLiteral("Other")), 1);
    EXPECT_EQ(presenter->notices, 0);
    EXPECT_FALSE(errors->latest().has_value());
}

// The start-up question reads the remembered type first: without one nothing is asked, not even for a
// remembered name; a type without a name is a broken record.
TEST_F(WalletLoadingTest, CurrentWalletNeedsItsDeviceOnlyWhenItsTypeAndNameSaySo) {
    storeWallet(QStringLiteral("Device"), WalletType::bitcoin, 0, QStringLiteral("pw"));
    storeWallet(QStringLiteral("Other"), WalletType::dogecoin, 1, QStringLiteral("pw"));
    engine->script.needsDevice.insert(QStringLiteral("Device"));
    struct Case {
        std::optional<QString> name;
        std::optional<WalletType> type;
        QString answer;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, QStringLiteral("false")},
        {QStringLiteral("Device"), std::nullopt, QStringLiteral("false")},
        {std::nullopt, WalletType::bitcoin, QStringLiteral("Incorrect current wallet name: null")},
        {QStringLiteral("Device"), WalletType::bitcoin, QStringLiteral("true")},
        {QStringLiteral("Other"), WalletType::dogecoin, QStringLiteral("false")},
    };
    for (const Case& c : cases) {
        preferences->remove(PreferencesKey::currentWalletName);
        preferences->remove(PreferencesKey::currentWalletType);
        if (c.name)
            preferences->setString(PreferencesKey::currentWalletName, *c.name);
        if (c.type)
            preferences->setInt(PreferencesKey::currentWalletType, serializeToInt(*c.type));
        QString answer;
        try {
            answer = runTask(currentWalletRequiresHardwareConnection(preferences, loadingService()))
                         ? QStringLiteral("true")
                         : QStringLiteral("false");
        } catch (const WalletOpenException& e) {
            answer = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(answer, c.answer) << c.name.value_or(QStringLiteral("(no name)")).toStdString() << " / "
                                    << (c.type ? enumToString(*c.type).toStdString() : "(no type)");
    }
}

TEST_F(WalletLoadingTest, ProxylessTypeFailsWithUnexpectedType) {
    storeWallet(QStringLiteral("Only"), WalletType::dogecoin, 0, QStringLiteral("pw"));
    const std::shared_ptr<WalletBase> fallback = load(QStringLiteral("T"), WalletType::tron);
    EXPECT_EQ(fallback->walletInfo()->name, QStringLiteral("Only"));
    EXPECT_TRUE(errors->latest()->startsWith(QStringLiteral("Unexpected type: WalletType.tron")));
}

// The new password is kept under the pseudo name before the files are re-encrypted, and under the
// wallet's name only afterwards; the renewal runs once per wallet name.
TEST_F(WalletLoadingTest, MoneroRenewalStoresTheCopyFirstAndRunsOnce) {
    storeWallet(QStringLiteral("Xmr"), WalletType::monero, 0, QStringLiteral("old-password"));
    const auto wallet =
        std::dynamic_pointer_cast<test::DoubleWallet>(load(QStringLiteral("Xmr"), WalletType::monero));
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->changedPasswords.size(), 1);
    const QString renewed = wallet->changedPasswords.first();
    EXPECT_EQ(renewed.size(), 696);
    EXPECT_EQ(storedPassword(WalletLoadingService::renewalBackupName(QStringLiteral("Xmr"))), renewed);
    EXPECT_EQ(storedPassword(QStringLiteral("Xmr")), renewed);
    EXPECT_EQ(preferences->getBool(QStringLiteral("monero_wallet_update_v1_Xmr")), true);

    const auto again =
        std::dynamic_pointer_cast<test::DoubleWallet>(load(QStringLiteral("Xmr"), WalletType::monero));
    EXPECT_TRUE(again->changedPasswords.isEmpty());
    EXPECT_EQ(engine->opens(QStringLiteral("Xmr")), 2);
}

TEST_F(WalletLoadingTest, FailingChangePasswordKeepsTheOldPasswordUsable) {
    storeWallet(QStringLiteral("Xmr"), WalletType::monero, 0, QStringLiteral("old-password"));
    engine->script.failChangePassword.insert(QStringLiteral("Xmr"));
    const std::shared_ptr<WalletBase> wallet = load(QStringLiteral("Xmr"), WalletType::monero);
    // Opened again by the pass, where the renewal fails again; it stays the fallback.
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Xmr"));
    EXPECT_EQ(storedPassword(QStringLiteral("Xmr")), QStringLiteral("old-password"));
    EXPECT_TRUE(storedPassword(WalletLoadingService::renewalBackupName(QStringLiteral("Xmr"))).has_value());
    EXPECT_NE(preferences->getBool(QStringLiteral("monero_wallet_update_v1_Xmr")), true);
    EXPECT_EQ(engine->openWallets().size(), 1u) << "the wallet of the first attempt is closed";

    engine->script.failChangePassword.clear();
    const auto renewed =
        std::dynamic_pointer_cast<test::DoubleWallet>(load(QStringLiteral("Xmr"), WalletType::monero));
    EXPECT_EQ(renewed->changedPasswords.size(), 1);
}

// Cut after the files were re-encrypted and before the password was stored under the wallet's name.
TEST_F(WalletLoadingTest, RenewalCutAfterChangePasswordIsFinishedByTheNextLoad) {
    const QString renewed = QStringLiteral("renewed-password");
    storeWallet(QStringLiteral("Xmr"), WalletType::monero, 0, QStringLiteral("old-password"));
    WalletEngineDouble::writeWalletFile(QStringLiteral("Xmr"), WalletType::monero, renewed,
                                        test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, {}});
    runTask(
        keys->saveWalletPassword(renewed, WalletLoadingService::renewalBackupName(QStringLiteral("Xmr"))));

    const std::shared_ptr<WalletBase> wallet = load(QStringLiteral("Xmr"), WalletType::monero);
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Xmr"));
    EXPECT_EQ(storedPassword(QStringLiteral("Xmr")), renewed);
    EXPECT_EQ(preferences->getBool(QStringLiteral("monero_wallet_update_v1_Xmr")), true);
    EXPECT_FALSE(errors->latest().has_value()) << "no recovery pass";
    EXPECT_EQ(engine->opens(QStringLiteral("Xmr")), 2);
}

TEST_F(WalletLoadingTest, RenameMovesThePasswordAndTheMoneroRenewalFlag) {
    storeWallet(QStringLiteral("Old"), WalletType::monero, 0, QStringLiteral("pw-old"));
    preferences->setBool(QStringLiteral("monero_wallet_update_v1_Old"), true);
    runTask(loadingService()->renameWallet(WalletType::monero, QStringLiteral("Old"), QStringLiteral("New")));
    EXPECT_EQ(storedPassword(QStringLiteral("New")), QStringLiteral("pw-old"));
    EXPECT_FALSE(storedPassword(QStringLiteral("Old")).has_value());
    EXPECT_EQ(preferences->getBool(QStringLiteral("monero_wallet_update_v1_New")), true);
    EXPECT_TRUE(WalletInfo::get(QStringLiteral("New"), WalletType::monero) != nullptr);
    // The renamed wallet opens under its new name without a second renewal.
    const auto wallet =
        std::dynamic_pointer_cast<test::DoubleWallet>(load(QStringLiteral("New"), WalletType::monero));
    EXPECT_TRUE(wallet->changedPasswords.isEmpty());
}

TEST_F(WalletLoadingTest, RenameFailureIsReportedNotThrown) {
    runTask(loadingService()->renameWallet(WalletType::bitcoin, QStringLiteral("Missing"),
                                           QStringLiteral("New")));
    EXPECT_FALSE(errorFile().isEmpty());
    EXPECT_FALSE(storedPassword(QStringLiteral("New")).has_value());
}

} // namespace
} // namespace qv
