// The wallet lifecycle over the real Monero proxy, service and library (its other tests use the proxy
// double): a restore from the words of a known wallet, then the same wallet opened again.

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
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
};

TEST_F(LifecycleOnRealMonero, ARestoreFromWordsMakesTheWalletOfThoseWords) {
    auto vm =
        std::make_shared<WalletRestoreViewModel>(WalletType::monero, std::nullopt, std::nullopt, appStore,
                                                 creationService(WalletType::monero), seedSettings());
    reactive::runInAction([&] { vm->name.set(QStringLiteral("Real")); });
    test::runTask(vm->create(RestoreCredentialMap{{QStringLiteral("walletType"), WalletType::monero},
                                                  {QStringLiteral("name"), QStringLiteral("Real")},
                                                  {QStringLiteral("seed"), QString(kWords)},
                                                  {QStringLiteral("height"), 1},
                                                  {QStringLiteral("derivationInfo"), std::any()}}));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();

    const auto record = WalletInfo::get(QStringLiteral("Real"), WalletType::monero);
    ASSERT_NE(record, nullptr);
    const QString base = pathForWallet(QStringLiteral("Real"), WalletType::monero);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".keys")));
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletAddresses().address(), QString(kAddress));
}

} // namespace
} // namespace qv
