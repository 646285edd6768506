#include "dashboard/settings_rows.h"

#include "core/coin_control_page_args.h"
#include "dashboard_fixture.h"
#include "dashboard_test_proxies.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace qv {
namespace {

QStringList titles(const std::vector<SettingsListItem>& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.title;
    return out;
}

class SettingsRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        test::bitcoinDouble()->walletKeys = {};
        test::bitcoinDouble()->lightning = false;
        reactive::runInAction([] {
            test::moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}}});
            test::moneroDouble()->currentAccount.set(Account{0, QStringLiteral("Main"), {}});
            test::evmChainScript()->selectedChainId.set(1);
        });
    }
    void TearDown() override {
        test::bitcoinDouble()->walletKeys = {};
        test::bitcoinDouble()->lightning = false;
    }
    // The wallet-type rows' titles per section for a wallet opened as given.
    std::vector<QStringList> sectionsFor(WalletType type,
                                         std::optional<HardwareWalletType> hardware = std::nullopt,
                                         const std::function<void(test::StubWallet&)>& ready = {}) {
        fixture.open(type, hardware, ready);
        vm = fixture.model();
        std::vector<QStringList> out;
        for (const auto& section : WalletSettingsResolver::resolveSections(*vm))
            out.push_back(titles(section));
        return out;
    }

    test::DashboardFixture fixture;
    std::shared_ptr<DashboardViewModel> vm;
};

TEST_F(SettingsRowsTest, WalletRowsFollowTheWalletsCapabilitiesInTwoGroups) {
    const auto capable = [](test::StubWallet& w) {
        w.accountsSupport = true;
        w.coinControl = true;
    };
    test::bitcoinDouble()->lightning = true;
    test::bitcoinDouble()->walletKeys = {{QStringLiteral("privateKey"), QStringLiteral("aa")}};
    EXPECT_EQ(sectionsFor(WalletType::bitcoin, std::nullopt, capable),
              (std::vector<QStringList>{{"Accounts (Onchain)", "Nodes", "Coin Control"},
                                        {"Lightning Username", "Silent Payments"}}));
    test::bitcoinDouble()->lightning = false;
    test::bitcoinDouble()->walletKeys = {};

    struct Case {
        WalletType type;
        std::optional<HardwareWalletType> hardware;
        std::function<void(test::StubWallet&)> ready;
        std::vector<QStringList> expected;
    } const cases[] = {
        // Only "Nodes": one group.
        {WalletType::nano, std::nullopt, {}, {{"Nodes"}}},
        // Accounts outside Bitcoin carry the plain caption; MWEB is never offered, Litecoin included.
        {WalletType::litecoin, std::nullopt, capable, {{"Accounts", "Nodes", "Coin Control"}}},
        {WalletType::monero, HardwareWalletType::trezor, {}, {{"Nodes"}, {"Resync device"}}},
        {WalletType::monero, HardwareWalletType::pastelle, {}, {{"Nodes"}, {"Resync device"}}},
        {WalletType::monero, HardwareWalletType::ledger, {}, {{"Nodes"}}},
        {WalletType::monero, std::nullopt, {}, {{"Nodes"}}},
        {WalletType::ethereum, std::nullopt, {}, {{"Nodes"}, {"WalletConnect"}}},
        {WalletType::ethereum, HardwareWalletType::ledger, {}, {{"Nodes"}}},
        {WalletType::solana, std::nullopt, {}, {{"Nodes"}, {"WalletConnect"}}},
        // Lightning and silent payments need a software Bitcoin wallet.
        {WalletType::bitcoin, std::nullopt, {}, {{"Nodes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString() +
                     (c.hardware ? " " + enumToString(*c.hardware).toStdString() : std::string()));
        EXPECT_EQ(sectionsFor(c.type, c.hardware, c.ready), c.expected);
    }
}

TEST_F(SettingsRowsTest, RowsCarryTheirRoutesArgumentsAndAuthentication) {
    fixture.open(WalletType::bitcoin, std::nullopt, [](test::StubWallet& w) {
        w.accountsSupport = true;
        w.coinControl = true;
    });
    vm = fixture.model();
    const auto sections = WalletSettingsResolver::resolveSections(*vm);
    ASSERT_EQ(sections.size(), 1u);
    const auto& core = sections.front();
    ASSERT_EQ(core.size(), 3u);
    // Accounts gets the view model itself, built per tap.
    EXPECT_EQ(core[0].route, QStringLiteral("/wallet_accounts_page"));
    EXPECT_EQ(std::any_cast<std::shared_ptr<DashboardViewModel>>(core[0].argumentsFor(vm)), vm);
    EXPECT_EQ(core[1].route, QStringLiteral("/manage_nodes"));
    EXPECT_FALSE(core[1].argumentsFor(vm).has_value());
    // Coin control opens in its persistent mode.
    EXPECT_EQ(core[2].route, QStringLiteral("/unspent_coins_list"));
    const auto args = std::any_cast<CoinControlPageArgs>(core[2].argumentsFor(vm));
    EXPECT_EQ(args.selectionMode, std::optional<bool>(false));
    EXPECT_FALSE(args.coinType);
    for (const auto& section : sections)
        for (const auto& item : section) {
            EXPECT_FALSE(item.requiresAuth) << item.title.toStdString();
            EXPECT_TRUE(item.iconPath.startsWith(QStringLiteral("assets/new-ui/settings_row_icons/")));
        }

    fixture.open(WalletType::monero, HardwareWalletType::trezor);
    vm = fixture.model();
    const auto monero = WalletSettingsResolver::resolveSections(*vm);
    ASSERT_EQ(monero.size(), 2u);
    EXPECT_EQ(monero[1][0].route, QStringLiteral("/device/sync_key_images"));
    EXPECT_EQ(std::any_cast<QVariantMap>(monero[1][0].argumentsFor(vm)),
              (QVariantMap{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}}));

    // The fixed rows: only Backup authenticates, with the code when the backup settings ask for it.
    QStringList routes;
    for (const auto& list :
         {SettingsPageSectionsResolver::walletGeneral(), SettingsPageSectionsResolver::appSettings(),
          SettingsPageSectionsResolver::supportAndAbout()})
        for (const auto& item : list) {
            routes << item.route;
            EXPECT_EQ(item.requiresAuth, item.route == QStringLiteral("/backup")) << item.title.toStdString();
            EXPECT_TRUE(item.isVisible(*vm));
            EXPECT_FALSE(item.argumentsFor(vm).has_value());
        }
    EXPECT_EQ(routes, (QStringList{"/privacy_page", "/show_keys_disclaimer", "/other_settings_page",
                                   "/connection_sync_page", "/display_settings_page",
                                   "/security_and_backup_page", "/backup", "/about_page"}));
    const SettingsListItem backup = SettingsPageSectionsResolver::appSettings().back();
    for (bool totp : {false, true}) {
        reactive::runInAction(
            [&] { fixture.settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(totp); });
        EXPECT_EQ(backup.use2fa(*vm), totp);
    }
}

TEST(WalletSettingsTitles, TitleAndIconFollowTheWalletType) {
    EXPECT_EQ(WalletSettingsResolver::titleFor(WalletType::bitcoin), QStringLiteral("Bitcoin Settings"));
    EXPECT_EQ(WalletSettingsResolver::titleFor(WalletType::bsc), QStringLiteral("BNB Smart Chain Settings"));
    EXPECT_EQ(WalletSettingsResolver::titleFor(WalletType::none), QStringLiteral("Settings"));
    EXPECT_EQ(WalletSettingsResolver::iconPathFor(WalletType::bitcoinCash),
              QStringLiteral("assets/new-ui/network_icons/bitcoincash.svg"));
    EXPECT_EQ(WalletSettingsResolver::iconPathFor(WalletType::none),
              QStringLiteral("assets/new-ui/network_icons/none.svg"));
    EXPECT_EQ(WalletSettingsResolver::iconPathFor(WalletType::robinhood),
              QStringLiteral("assets/new-ui/crypto_full_icons/robinhood.svg"));
}

} // namespace
} // namespace qv
