// The token list settings over a Solana wallet made by the lifecycle, on the local Solana node, with the
// token services' fake answering the verification search: a custom SPL token is verified, added as typed
// with its balance read from the node, and deleted.

#include "assets/home_settings_view_model.h"
#include "core/qt_timer_scheduler.h"
#include "core/spl_token.h"
#include "core/wallet_addresses.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/wallet_service_table.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "installation_test.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_web_apis/fake_solana_web_api.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

class HomeSettingsSolanaTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerSolanaProxy(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        m_previousScheduler = reactive::setDefaultScheduler(&m_scheduler);
        m_endpoints = SolanaEndpoints::current();
        SolanaEndpoints::replace({api.host(), api.key(), api.host()});
        Node::Params params;
        params.uri = node.hostPort();
        params.type = WalletType::solana;
        params.useSSL = false;
        settings->saveCurrentNode(Node(params), WalletType::solana);
        const auto vm =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::solana, std::nullopt, false},
                                          appStore, creationService(WalletType::solana), seedSettings());
        reactive::runInAction([&] { vm->name.set(QStringLiteral("Sol")); });
        runTask(vm->create());
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        runTask(wallet->connectToNode(std::make_shared<Node>(params)));
        balances =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        model = std::make_shared<HomeSettingsViewModel>(settings, balances, nullptr);
    }
    void TearDown() override {
        model.reset();
        if (wallet)
            runTask(wallet->close(true));
        SolanaEndpoints::replace(m_endpoints);
        InstallationTest::TearDown();
        reactive::setDefaultScheduler(m_previousScheduler);
    }

    WalletServiceFactory services() override {
        return [](WalletType type) { return requireWalletServiceFor(type, {}); };
    }

    test::SolanaSvmNode node;
    test::FakeSolanaWebApi api;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<BalanceViewModel> balances;
    std::shared_ptr<HomeSettingsViewModel> model;

private:
    SolanaEndpoints m_endpoints;
    QtTimerScheduler m_scheduler;
    reactive::Scheduler* m_previousScheduler = nullptr;
};

TEST_F(HomeSettingsSolanaTest, AddsAVerifiedSplTokenAsTypedAndDeletesIt) {
    const QString owner = wallet->walletAddresses().address();
    node.fund(owner, 1'000'000'000);
    const QString mint = node.createMint(6);
    const QString unknown = node.createMint(6);
    node.mintTo(mint, owner, QStringLiteral("1500000"));
    api.search[mint] =
        QJsonArray{QJsonObject{{QStringLiteral("id"), mint}, {QStringLiteral("isVerified"), true}}};

    EXPECT_EQ(runTask(model->checkIfTokenIsVerifiedOnJupiter(mint)), std::optional<bool>(true));
    EXPECT_EQ(runTask(model->checkIfTokenIsVerifiedOnJupiter(unknown)), std::nullopt) << "not in the search";
    EXPECT_FALSE(runTask(model->checkIfERC20TokenContractAddressIsAPotentialScamAddress(mint)))
        << "no EVM check on Solana";

    SPLToken::Args args;
    args.decimal = 6;
    args.mint = QStringLiteral("own");
    args.mintAddress = mint;
    args.name = QStringLiteral("Own Token");
    args.symbol = QStringLiteral("OWN");
    EXPECT_FALSE(model->checkIfTokenIsAlreadyAdded(mint));
    runTask(model->addToken(mint, std::make_shared<SPLToken>(args)));
    EXPECT_FALSE(model->isAddingToken.get());
    EXPECT_TRUE(model->checkIfTokenIsAlreadyAdded(mint));
    EXPECT_FALSE(model->checkIfTokenIsAlreadyAdded(mint.toLower())) << "mints compare exactly";
    const auto stored = SPLToken::getByMint(wallet->walletInfo()->name, mint);
    ASSERT_TRUE(stored) << "stored as typed";
    EXPECT_TRUE(stored->enabled());

    CryptoCurrency::Ptr added;
    for (const CryptoCurrency::Ptr& token : model->tokens.values())
        if (model->getTokenAddressBasedOnWallet(*token) == mint)
            added = token;
    ASSERT_NE(added, nullptr) << "listed";
    const auto held = wallet->balance.get(added);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ((*held)->available().amount(), BigInt(1500000)) << "the node's token balance";

    runTask(model->deleteToken(added));
    EXPECT_FALSE(model->isDeletingToken.get());
    EXPECT_FALSE(SPLToken::getByMint(wallet->walletInfo()->name, mint));
    EXPECT_FALSE(model->checkIfTokenIsAlreadyAdded(mint));
}

} // namespace
} // namespace qv
