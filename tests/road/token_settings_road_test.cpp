// The home screen settings and the token editor through the running application, by object name, over
// an Ethereum wallet on a local node (ganache) with the explorer and token-metadata fakes: the Tokens
// pill opens the settings, the favourite sheet opens and closes, a contract typed into the search is
// added through the editor (the explorer lists no verified source for it, so the contract warning asks
// first) and its balance shows on the home list, then the token is opened again and deleted. The apps
// page of an Ethereum wallet and the navigation bar on each tab end the road. Each page is pictured.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/details/edit_token_page.h"
#include "ui/classic/details/home_settings_page.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/home/animated_pill.h"
#include "ui/new/home/apps_widget.h"
#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/qova_features_page.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "evm_explorer/ganache_explorer.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "road_connection_pages.h"
#include "road_create_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Tokens");
const QString kPayerKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
// The contract the user adds: the fixture token (USD Coin, USDC, 6 decimals) at an address of its own.
const QString kCustom = QStringLiteral("0x00000000000000000000000000000000000c0ffe");

// Both suites' coins, registered once before any proxy is read.
void registerRoadProxies() {
    static const bool registered = [] {
        registerEvmProxy();
        registerBitcoinFamilyProxies();
        return true;
    }();
    (void)registered;
}

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class TokenSettingsRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerRoadProxies(); }

    TokenSettingsRoadTest() {
        m_endpoints = evmchain::EvmEndpoints::current();
        const auto& certificate = test::loopbackCertificate();
        explorer.useTls(certificate.certificate, certificate.key);
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = explorer.host();
        local.explorerKey = explorer.key();
        local.backendHost.clear();
        local.tokenApiHost = tokenApi.host();
        local.tokenApiKey = tokenApi.key();
        evmchain::EvmEndpoints::replace(local);
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {evmchain::EVMChainWallet::usdcContractAddress(1), test::fixtureTokenCode()});
        ganache.rpc(QStringLiteral("evm_setAccountCode"), {kCustom, test::fixtureTokenCode()});
    }
    ~TokenSettingsRoadTest() override { evmchain::EvmEndpoints::replace(m_endpoints); }

    static test::GanacheNode::Options nodeOptions() {
        test::GanacheNode::Options options;
        options.chainId = 1;
        options.accounts = {{kPayerKey, QStringLiteral("100000000000000000000")}};
        return options;
    }
    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    void mintTo(const QString& contract, const QString& to, int units) {
        const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
        const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
            "mint(address,uint256)",
            {qvcommon::abi::Value::address(to.toStdString()), qvcommon::abi::Value::integer(units)});
        ganache.rpc(QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), payer},
                                 {QStringLiteral("to"), contract},
                                 {QStringLiteral("data"),
                                  QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint))}}});
    }
    ::testing::AssertionResult pageChecks() const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        if (auto r = road.backOnPushedPage(); !r)
            return r;
        return road.tabReachesEveryInput();
    }
    ::testing::AssertionResult sheetChecks(QWidget* top) const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        return road.tabReachesEveryInputOf(top);
    }
    HomeSettingsPage* homeSettings() const { return qobject_cast<HomeSettingsPage*>(road.page()); }
    int tokenRow(const QString& title) const {
        HomeSettingsPage* page = homeSettings();
        if (!page)
            return -1;
        const auto& tokens = page->tokenListModel()->tokens();
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i]->title() == title && tokens[i]->name() == QStringLiteral("My Coffee Coin"))
                return int(i);
        return -1;
    }
    void tapRow(int row, bool onSwitch) const {
        TokenSwitchList* list = homeSettings()->tokenList();
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        list->scrollTo(list->model()->index(row, 0));
        QScrollArea* scroll = homeSettings()->findChild<QScrollArea*>(QStringLiteral("home_settings_scroll"));
        if (scroll)
            scroll->ensureWidgetVisible(list, 0, 0);
        const QPoint at = onSwitch ? list->switchRect(row).center() : cell.topLeft() + QPoint(80, 28);
        if (scroll)
            scroll->ensureVisible(list->mapTo(scroll->widget(), at).x(),
                                  list->mapTo(scroll->widget(), at).y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    test::GanacheNode ganache{nodeOptions()};
    test::GanacheExplorer explorer{ganache.port(), QStringLiteral("ROADKEY")};
    test::FakeTokenApi tokenApi{QStringLiteral("ROADTOKENKEY")};
    evmchain::EvmEndpoints m_endpoints;
    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort)};
};

TEST_F(TokenSettingsRoadTest, ACustomTokenIsAddedShownAndDeletedAndTheAppsAndTabsAreReached) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_ethereum_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(ganache.port())));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QString()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    mintTo(kCustom, wallet->walletAddresses().address(), 7000000); // 7 of the custom token

    // ---- the Tokens pill: the home screen settings ----
    ASSERT_TRUE(road.tap(QStringLiteral("assets_history_action_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("home_settings_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("show combined")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("token_settings_01_home_settings"));
    // The favourite row shows while the balances are not combined: the switch turns that off.
    if (!road.find(QStringLiteral("fav token"))) {
        auto* combined = road.find<kit::ListItemToggleWidget>(QStringLiteral("show combined"));
        ASSERT_NE(combined, nullptr);
        QTest::mouseClick(combined->toggle(), Qt::LeftButton);
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("fav token")));
    road.shoot(QStringLiteral("token_settings_01b_home_settings_favourite_row"));

    // ---- the favourite sheet, closed without a choice ----
    ASSERT_TRUE(road.tap(QStringLiteral("fav token")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("favorite_token_modal")));
    QWidget* modal = road.find(QStringLiteral("favorite_token_modal"));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* sheet = newui::ModalSheet::of(modal);
        return sheet && sheet->dragOffset() == 0;
    }));
    EXPECT_TRUE(sheetChecks(modal));
    road.shoot(QStringLiteral("token_settings_02_favourite_sheet"));
    auto* bar = modal->findChild<newui::ModalTopBar*>();
    ASSERT_NE(bar, nullptr);
    auto* close = qobject_cast<QAbstractButton*>(bar->leadingSlot());
    if (!close)
        close = bar->leadingSlot()->findChild<QAbstractButton*>();
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("favorite_token_modal")); }));

    // ---- a contract typed into the search, added through the editor ----
    ASSERT_TRUE(road.type(QStringLiteral("home_settings_search_field"), kCustom));
    ASSERT_TRUE(road.tap(QStringLiteral("home_settings_add_token_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("edit_token_page")));
    auto* editor = qobject_cast<EditTokenPage*>(road.page());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("Edit token"));
    EXPECT_EQ(editor->contractField()->text(), kCustom);
    ASSERT_TRUE(
        test::waitUntil([&] { return editor->symbolField()->text() == QStringLiteral("USDC"); }, 30000))
        << editor->symbolField()->text().toStdString();
    EXPECT_EQ(editor->decimalField()->text(), QStringLiteral("6"));
    // The user names it their own way before saving.
    editor->nameField()->setText(QString());
    ASSERT_TRUE(road.type(QStringLiteral("edit_token_name_field"), QStringLiteral("My Coffee Coin")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("edit_token_disclaimer")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("token_settings_03_edit_token_adding"));
    ASSERT_TRUE(road.tap(QStringLiteral("edit_token_disclaimer")));
    ASSERT_TRUE(road.tap(QStringLiteral("edit_token_save_button")));
    // No verified source at the explorer: the contract warning asks first.
    ASSERT_TRUE(road.waitFor(QStringLiteral("edit_token_contract_warning"), 30000));
    road.shoot(QStringLiteral("token_settings_04_contract_warning"));
    QWidget* warning = road.find(QStringLiteral("edit_token_contract_warning"));
    for (QPushButton* b : warning->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Continue"))
            QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("home_settings_page"), 30000));
    ASSERT_TRUE(test::waitUntil([&] { return tokenRow(QStringLiteral("USDC")) >= 0; }, 30000));
    // A token the user added shows once its switch is on.
    const int row = tokenRow(QStringLiteral("USDC"));
    if (!homeSettings()->tokenListModel()->tokens()[std::size_t(row)]->enabled())
        tapRow(row, true);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const int r = tokenRow(QStringLiteral("USDC"));
            return r >= 0 && homeSettings()->tokenListModel()->tokens()[std::size_t(r)]->enabled();
        },
        30000));
    road.shoot(QStringLiteral("token_settings_05_token_added"));

    // ---- on the home list with its balance ----
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    EXPECT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("7 USDC")); }, 60000))
        << road.assetLines().join(u'|').toStdString();

    // ---- opened again: the editor of a held token, which deletes it ----
    ASSERT_TRUE(road.tap(QStringLiteral("assets_history_action_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("home_settings_page")));
    ASSERT_TRUE(test::waitUntil([&] { return tokenRow(QStringLiteral("USDC")) >= 0; }));
    tapRow(tokenRow(QStringLiteral("USDC")), false);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("edit_token_page")));
    editor = qobject_cast<EditTokenPage*>(road.page());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(editor->contractField()->text().toLower(), kCustom);
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("token_settings_06_edit_token_editing"));
    ASSERT_TRUE(road.tap(QStringLiteral("edit_token_left_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("home_settings_page"), 30000));
    EXPECT_TRUE(test::waitUntil([&] { return tokenRow(QStringLiteral("USDC")) < 0; }, 30000));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    EXPECT_TRUE(test::waitUntil([&] { return !road.assetLines().contains(QStringLiteral("7 USDC")); }, 30000))
        << road.assetLines().join(u'|').toStdString();

    // ---- the apps page of an Ethereum wallet, through the registry ----
    QPointer<newui::ModalSheet> apps =
        newui::showModalSheet(road.page(), [&](newui::ModalSheet&) -> QWidget* {
            return buildRegisteredPage(serviceRegistry(), QStringLiteral("QovaFeaturesPage"), {},
                                       std::nullopt, nullptr);
        });
    ASSERT_TRUE(apps);
    apps->setHeightShares(0.92, 0.92);
    ASSERT_TRUE(road.waitFor(QStringLiteral("qova_features_page")));
    auto* features = road.find<newui::QovaFeaturesPage>(QStringLiteral("qova_features_page"));
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->cardTitles().last(), QStringLiteral("dEuro Savings"));
    ASSERT_TRUE(test::waitUntil([&] { return apps && apps->dragOffset() == 0; }));
    EXPECT_TRUE(sheetChecks(features));
    road.shoot(QStringLiteral("token_settings_07_apps_ethereum"));
    // Its end: the dEuro card last.
    if (auto* scroll = features->findChild<QScrollArea*>(QStringLiteral("qova_features_scroll")))
        scroll->ensureWidgetVisible(features->card(QStringLiteral("dEuro Savings")));
    QCoreApplication::processEvents();
    road.shoot(QStringLiteral("token_settings_07b_apps_ethereum_end"));
    apps->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !apps || !apps->isVisible(); }));

    // ---- the navigation bar on each tab ----
    auto* dashboard = road.page()->findChild<newui::NewDashboard*>();
    if (!dashboard)
        dashboard = qobject_cast<newui::NewDashboard*>(road.page());
    ASSERT_NE(dashboard, nullptr);
    newui::NewMainNavBar* nav = dashboard->navBar();
    for (int i = 0; i < 5; ++i) {
        QPushButton* entry = nav->entry(i);
        if (!entry || !entry->isVisible())
            continue;
        QTest::mouseClick(entry, Qt::LeftButton);
        if (!test::waitUntil([&] { return dashboard->selectedTab() == i; }, 3000))
            continue; // an entry that opens a page of its own rather than a tab
        ASSERT_TRUE(test::waitUntil([&] { return !nav->pill()->isAnimating(); }));
        EXPECT_EQ(nav->pill()->geometry().left(), entry->geometry().left());
        EXPECT_EQ(nav->pill()->pillWidth(), entry->geometry().width());
        EXPECT_TRUE(entry->isChecked());
        road.shoot(QStringLiteral("token_settings_08_nav_tab_") + QString::number(i));
    }
}

// The apps page of a Bitcoin wallet: no dEuro card.
class AppsPageBitcoinRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerRoadProxies(); }

    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_F(AppsPageBitcoinRoadTest, TheAppsOfABitcoinWalletEndWithNanoGpt) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bitcoin_button_key"), QStringLiteral("Bits"), QString()));
    QPointer<newui::ModalSheet> apps =
        newui::showModalSheet(road.page(), [&](newui::ModalSheet&) -> QWidget* {
            return buildRegisteredPage(serviceRegistry(), QStringLiteral("QovaFeaturesPage"), {},
                                       std::nullopt, nullptr);
        });
    ASSERT_TRUE(apps);
    apps->setHeightShares(0.92, 0.92);
    ASSERT_TRUE(road.waitFor(QStringLiteral("qova_features_page")));
    auto* features = road.find<newui::QovaFeaturesPage>(QStringLiteral("qova_features_page"));
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->cardTitles(), (QStringList{QStringLiteral("Qova Pay"), QStringLiteral("Pastelle"),
                                                   QStringLiteral("Vintrel"), QStringLiteral("NanoGPT")}));
    ASSERT_TRUE(test::waitUntil([&] { return apps && apps->dragOffset() == 0; }));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.imagesFound());
    EXPECT_TRUE(road.tabReachesEveryInputOf(features));
    road.shoot(QStringLiteral("token_settings_09_apps_bitcoin"));
}

} // namespace
} // namespace qv
