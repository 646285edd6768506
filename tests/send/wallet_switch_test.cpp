// Switching to another stored wallet for a payment, over the real lifecycle and the real Bitcoin and
// Dogecoin engines against the Electrum fake: the switch makes the wallet current and refreshes its
// balance from the node; when the loader opens another wallet instead (its recovery pass, after the
// asked wallet's files are gone), the current wallet and the wallet remembered as current stay as they
// were and the wallet opened instead is closed.

#include "send/pay_routing/any_pay_service.h"
#include "send/pay_routing/token_lookup.h"
#include "send/pay_routing/wallet_switch_service.h"
#include "settings/preferences_key.h"

#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qv {
namespace {

using test::runTask;

// Connects what it opens to the current node, as the application does with its current wallet, so
// that the node sees what the wallet asks and the connection shows whether it was closed.
class ConnectingLoader : public WalletLoadingService {
public:
    ConnectingLoader(WalletLoadingEnvironment environment, std::shared_ptr<SettingsStore> settings)
        : WalletLoadingService(std::move(environment)), m_settings(std::move(settings)) {}
    std::shared_ptr<WalletBase> lastOpened;

    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name, bool isBackground,
                                                  std::optional<QString> password) override {
        std::shared_ptr<WalletBase> wallet =
            co_await WalletLoadingService::load(type, name, isBackground, password);
        co_await wallet->connectToNode(std::make_shared<Node>(m_settings->getCurrentNode(wallet->type())));
        lastOpened = wallet;
        co_return wallet;
    }

private:
    std::shared_ptr<SettingsStore> m_settings;
};

class WalletSwitchTest : public test::RealWalletsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        loader = std::make_shared<ConnectingLoader>(loadingEnvironment(), settings);
        walletSwitch = std::make_shared<WalletSwitchService>(appStore, loader);
        service =
            std::make_shared<AnyPayService>(appStore, walletSwitch, std::make_shared<TokenUtilitiesLookup>());
    }

    std::pair<QString, WalletType> remembered() const {
        return {preferences->getString(PreferencesKey::currentWalletName).value_or(QString()),
                deserializeFromInt(int(preferences->getInt(PreferencesKey::currentWalletType).value_or(-1)))};
    }
    int balanceRequests() const {
        return int(electrum.requestsFor(QStringLiteral("blockchain.scripthash.get_balance")).size());
    }

    std::shared_ptr<ConnectingLoader> loader;
    std::shared_ptr<WalletSwitchService> walletSwitch;
    std::shared_ptr<AnyPayService> service;
};

TEST_F(WalletSwitchTest, SwitchesForAPaymentAndKeepsTheCurrentWalletWhenAnotherOneOpens) {
    ASSERT_NE(create(WalletType::bitcoin, QStringLiteral("Savings")), nullptr);
    ASSERT_NE(create(WalletType::dogecoin, QStringLiteral("Dogs")), nullptr);
    ASSERT_NE(create(WalletType::bitcoin, QStringLiteral("Spare")), nullptr);
    QStringList order;
    for (const auto& record : WalletInfo::getAll())
        order << record->name;
    // The recovery pass walks the records in this order and keeps the last one that opens.
    ASSERT_EQ(order, (QStringList{"Savings", "Dogs", "Spare"}));

    // The payment's wallet becomes current and asks the node for its balance.
    EXPECT_TRUE(runTask(service->switchWalletForPayment(
        WalletInfo::get(QStringLiteral("Savings"), WalletType::bitcoin), std::nullopt)));
    const std::shared_ptr<WalletBase> savings = appStore->wallet.get();
    ASSERT_NE(savings, nullptr);
    EXPECT_EQ(savings, loader->lastOpened);
    EXPECT_EQ(savings->walletInfo()->name, QStringLiteral("Savings"));
    EXPECT_EQ(remembered(), std::make_pair(QStringLiteral("Savings"), WalletType::bitcoin));
    EXPECT_GT(balanceRequests(), 0);
    const int connectedBefore = electrum.openConnections();

    // Dogs cannot be opened any more: the loader falls back to Spare and remembers it as current.
    const QString dogsDir = walletDir(QStringLiteral("Dogs"), WalletType::dogecoin);
    ASSERT_TRUE(dogsDir.startsWith(dir.path() + QLatin1Char('/')));
    ASSERT_TRUE(QDir(dogsDir).removeRecursively());
    const auto dogs = WalletInfo::get(QStringLiteral("Dogs"), WalletType::dogecoin);
    try {
        runTask(walletSwitch->switchToWallet(dogs));
        ADD_FAILURE() << "the switch reported success";
    } catch (const WalletSwitchException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("wallet switch loaded Spare instead of Dogs"));
    }
    ASSERT_NE(loader->lastOpened, nullptr);
    EXPECT_EQ(loader->lastOpened->walletInfo()->name, QStringLiteral("Spare"));
    EXPECT_EQ(appStore->wallet.get(), savings);
    EXPECT_EQ(remembered(), std::make_pair(QStringLiteral("Savings"), WalletType::bitcoin));
    // Spare's connection ends with it.
    EXPECT_TRUE(test::waitUntil([&] { return electrum.openConnections() == connectedBefore; }))
        << electrum.openConnections() << " connections, " << connectedBefore << " before";

    // The service answers the same failure with false.
    EXPECT_FALSE(runTask(service->switchWalletForPayment(dogs, std::nullopt)));
    EXPECT_EQ(appStore->wallet.get(), savings);
    EXPECT_EQ(remembered(), std::make_pair(QStringLiteral("Savings"), WalletType::bitcoin));
}

} // namespace
} // namespace qv
