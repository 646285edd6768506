// The wallet lifecycle over the real Monero proxy, service and library (its other tests use the proxy
// double): a restore from the words of a known wallet, then the same wallet opened again; the 25 words
// the keys page shows for a BIP-39 wallet with a passphrase, restored with and without it as their offset.

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/wallet_service_table.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "installation_test.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The regtest fixture wallet of the Monero tests, made by monero-wallet-rpc.
constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken "
    "educated upon adhesive edgy alley code eccentric syringe already bovine directed "
    "rejoices runway itches";
constexpr const char* kAddress =
    "44MbreMoKaia5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGej5ruuM466wPCYNAemycSaqRJZ229Mf";

class LifecycleOnRealMonero : public test::InstallationTest {
protected:
    void SetUp() override {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    }
    WalletServiceFactory services() override {
        return [](WalletType type) { return createWalletServiceFor(type, WalletServiceInputs{}); };
    }

    // Restores the words (with the passphrase when one is given) through the restore page's view model;
    // the restored wallet becomes current.
    void restore(const QString& name, const QString& words, const QString& passphrase = {}) {
        auto vm =
            std::make_shared<WalletRestoreViewModel>(WalletType::monero, std::nullopt, std::nullopt, appStore,
                                                     creationService(WalletType::monero), seedSettings());
        reactive::runInAction([&] { vm->name.set(name); });
        RestoreCredentialMap map{{QStringLiteral("walletType"), WalletType::monero},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("seed"), words},
                                 {QStringLiteral("height"), 1},
                                 {QStringLiteral("derivationInfo"), std::any()}};
        if (!passphrase.isEmpty())
            map.insert(QStringLiteral("passphrase"), std::optional<QString>(passphrase));
        test::runTask(vm->create(map));
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    }
    QString currentAddress() const { return appStore->wallet.get()->walletAddresses().address(); }
};

TEST_F(LifecycleOnRealMonero, ARestoreFromWordsMakesTheWalletOfThoseWords) {
    ASSERT_NO_FATAL_FAILURE(restore(QStringLiteral("Real"), QString(kWords)));

    const auto record = WalletInfo::get(QStringLiteral("Real"), WalletType::monero);
    ASSERT_NE(record, nullptr);
    const QString base = pathForWallet(QStringLiteral("Real"), WalletType::monero);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".keys")));
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletAddresses().address(), QString(kAddress));
}

TEST_F(LifecycleOnRealMonero,
       TheTwentyFiveWordsOfABip39WalletWithAPassphraseRestoreItOnlyWithItAsTheirOffset) {
    const QString twelve =
        QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    const QString passphrase = QStringLiteral("sample offset");
    ASSERT_NO_FATAL_FAILURE(restore(QStringLiteral("Twelve"), twelve, passphrase));
    const QString address = currentAddress();

    // The keys page's legacy form of the twelve words, and what it says beside them.
    WalletKeysViewModel keys(appStore);
    EXPECT_EQ(keys.seed(), twelve);
    const QStringList words = keys.legacySeedSplit();
    ASSERT_EQ(words.size(), 25);
    EXPECT_TRUE(keys.twentyFiveWordsNeedTheOffset());

    // With the passphrase as their offset they are the same wallet; without it another one.
    ASSERT_NO_FATAL_FAILURE(restore(QStringLiteral("With offset"), words.join(QLatin1Char(' ')), passphrase));
    EXPECT_EQ(currentAddress(), address);
    EXPECT_TRUE(WalletKeysViewModel(appStore).twentyFiveWordsNeedTheOffset());
    ASSERT_NO_FATAL_FAILURE(restore(QStringLiteral("Without offset"), words.join(QLatin1Char(' '))));
    EXPECT_NE(currentAddress(), address);
    EXPECT_FALSE(WalletKeysViewModel(appStore).twentyFiveWordsNeedTheOffset());
}

} // namespace
} // namespace qv
