// The road of a USDT0 bridge through the running application, by object name, on two local EVM nodes
// (ganache as chains 1 and 42161) with the mock OFT and the fixture token at the USDT0 addresses, and the
// LayerZero scan fake answering from what the nodes hold. An Ethereum wallet made on the create pages is
// paid ETH and USDT0 by the node; the USDT0 asset sheet's Bridge button opens the amount page, Arbitrum
// is chosen, a typed address receives; the confirmation quotes from the OFT, the swipe sends from chain 1
// (approval first), the success sheet leads to the history, and once the amount is minted on chain 42161
// the row and its details read completed.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_navigator.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "wallets/evm/usdt0/usdt0_config.h"
#include "web3/layerzero_scan_service.h"

#include "app_road.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "layerzero_scan/fake_layerzero_scan.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>

namespace qv {
namespace {

using evmchain::USDT0Config;
using test::AppRoad;

const QString kPin = QStringLiteral("3691");
const QString kName = QStringLiteral("Bridger");
const QString kPayerKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
constexpr quint64 kHeld = 5000000;    // 5 USDT0
constexpr quint64 kBridged = 2500000; // 2.5 USDT0

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString word(quint64 value) {
    return QStringLiteral("%1").arg(value, 64, 16, QLatin1Char('0'));
}

QString addressWord(const QString& address) {
    return QString(24, u'0') + address.mid(2).toLower();
}

quint64 quantity(const QJsonValue& value) {
    return value.toString().mid(2).toULongLong(nullptr, 16);
}

void say(const QString& line) {
    std::printf("road: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Every shown label's text, in every window.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
    return texts;
}

// Whether a page is still sliding in or out of a sheet's stack.
bool aPageSlides() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (newui::ModalNavigator* navigator : top->findChildren<newui::ModalNavigator*>())
            if (navigator->isSliding())
                return true;
    return false;
}

class BridgeRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    BridgeRoadTest() {
        m_endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_endpoints;
        // No explorer, token API or backend in this run: nothing outside this machine is asked.
        local.explorerHost = QStringLiteral("127.0.0.1:") + QString::number(m_closedPort);
        local.explorerKey.clear();
        local.backendHost.clear();
        local.tokenApiKey.clear();
        evmchain::EvmEndpoints::replace(local);
        LayerZeroScanEndpoints::replace({scan.baseUrl()});
        for (auto [node, chainId] : {std::pair{&ethereum, 1}, std::pair{&arbitrum, 42161}}) {
            node->rpc(QStringLiteral("evm_setAccountCode"),
                      {evmchain::EVMChainWallet::usdcContractAddress(chainId), test::fixtureTokenCode()});
            node->rpc(QStringLiteral("evm_setAccountCode"),
                      {*USDT0Config::getUsdt0TokenAddress(chainId), test::fixtureTokenCode()});
        }
        ethereum.rpc(QStringLiteral("evm_setAccountCode"),
                     {*USDT0Config::getOftContractAddress(1), test::fixtureContractCode(QStringLiteral("MockOft"))});
    }
    ~BridgeRoadTest() override {
        LayerZeroScanEndpoints::replace(m_scanBefore);
        evmchain::EvmEndpoints::replace(m_endpoints);
    }

    static test::GanacheNode::Options nodeOptions(int chainId) {
        test::GanacheNode::Options options;
        options.chainId = chainId;
        options.accounts = {{kPayerKey, QStringLiteral("100000000000000000000")}};
        return options;
    }
    static QString payer(test::GanacheNode& node) {
        return node.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
    }
    // mint(to, amount) on the chain's USDT0 token, sent by the node's account; mined.
    static void mint(test::GanacheNode& node, int chainId, const QString& to, quint64 amount) {
        node.rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), payer(node)},
                              {QStringLiteral("to"), *USDT0Config::getUsdt0TokenAddress(chainId)},
                              {QStringLiteral("data"),
                               QStringLiteral("0x40c10f19") + addressWord(to) + word(amount)}}});
    }
    static quint64 usdt0Balance(test::GanacheNode& node, int chainId, const QString& owner) {
        return quantity(node.rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), *USDT0Config::getUsdt0TokenAddress(chainId)},
                         {QStringLiteral("data"), QStringLiteral("0x70a08231") + addressWord(owner)}},
             QStringLiteral("latest")}));
    }
    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // The PIN where it is asked, until `done`.
    bool untilPinOr(const std::function<bool()>& done, int timeoutMs = 60000) {
        return test::waitUntil(
            [&] {
                if (road.find(QStringLiteral("auth_page")) && road.find(QStringLiteral("pin_code_button_1_key")))
                    (void)road.enterPin(kPin);
                return done();
            },
            timeoutMs);
    }
    // The picture once the pages stand still: a slide's frames hold pictures of the pages taken as it began.
    void shoot(const QString& name) const {
        EXPECT_TRUE(test::waitUntil([] { return !aPageSlides(); })) << name.toStdString();
        road.shoot(name);
    }
    QString statusShown(const QString& rowName) const {
        if (QWidget* row = road.find(rowName))
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("bridge_transfer_status")))
                return label->text();
        return {};
    }

    test::GanacheNode ethereum{nodeOptions(1)};
    test::GanacheNode arbitrum{nodeOptions(42161)};
    test::FakeLayerZeroScan scan{
        [this](const QString& m, const QJsonArray& p) { return ethereum.rpc(m, p); },
        *USDT0Config::getOftContractAddress(1),
        [this](const QString& m, const QJsonArray& p) { return arbitrum.rpc(m, p); },
        *USDT0Config::getUsdt0TokenAddress(42161)};
    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort, {{WalletType::arbitrum, arbitrum.port()}})};

private:
    evmchain::EvmEndpoints m_endpoints;
    LayerZeroScanEndpoints m_scanBefore = LayerZeroScanEndpoints::current();
};

TEST_F(BridgeRoadTest, USDT0IsBridgedFromEthereumToArbitrumAndArrives) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- an Ethereum wallet on the chain-1 node, made on the create pages ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_ethereum_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(ethereum.port())));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("bridge_00_phrase")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    const QString address = wallet->walletAddresses().address();
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    say(QStringLiteral("an Ethereum wallet on chain 1 at ") + address);

    // ---- the node pays ETH (for the gas and the OFT's fee) and 5 USDT0 ----
    ethereum.rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), payer(ethereum)},
                              {QStringLiteral("to"), address},
                              {QStringLiteral("value"), QStringLiteral("0x14d1120d7b160000")}}}); // 1.5 ETH
    mint(ethereum, 1, address, kHeld);
    EXPECT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1.5 ETH")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("5 USDT")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    shoot(QStringLiteral("bridge_01_home"));
    say(QStringLiteral("paid 1.5 ETH and 5 USDT0"));

    // ---- the USDT0 asset sheet, its Bridge button, the amount page ----
    ASSERT_TRUE(road.tap(QStringLiteral("asset_tile_USDT")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("asset_details_modal")));
    shoot(QStringLiteral("bridge_02_asset_sheet"));
    ASSERT_TRUE(road.tap(QStringLiteral("asset_details_bridge_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_amount_page")));
    ASSERT_TRUE(test::waitUntil(
        [&] { return road.labelText(QStringLiteral("bridge_amount_available")) == QLatin1String("5 USDT"); },
        30000))
        << road.labelText(QStringLiteral("bridge_amount_available")).toStdString();
    ASSERT_TRUE(road.type(QStringLiteral("bridge_amount_field"), QStringLiteral("2.5")));
    shoot(QStringLiteral("bridge_03_amount"));
    say(QStringLiteral("amount page: 2.5 of 5 USDT"));
    ASSERT_TRUE(road.tap(QStringLiteral("bridge_amount_continue")));

    // ---- the destination network: Arbitrum ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_network_page")));
    shoot(QStringLiteral("bridge_04_network"));
    ASSERT_TRUE(road.tap(QStringLiteral("42161")));
    say(QStringLiteral("network page: Arbitrum chosen"));

    // ---- the receiving wallet: no Arbitrum wallet, so a typed address ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_receiving_wallet_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_receiving_input_address")));
    shoot(QStringLiteral("bridge_05_receiving_wallet"));
    ASSERT_TRUE(road.tap(QStringLiteral("bridge_receiving_input_address")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_receive_address_input_page")));
    ASSERT_TRUE(road.type(QStringLiteral("bridge_address_field"), kRecipient));
    shoot(QStringLiteral("bridge_06_address"));
    ASSERT_TRUE(road.tap(QStringLiteral("bridge_address_continue")));
    say(QStringLiteral("receiving address typed: ") + kRecipient);

    // ---- the confirmation: the quote from the OFT, then the swipe ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_confirm_sheet")));
    newui::ConfirmSwiper* swiper = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            swiper = road.find<newui::ConfirmSwiper>(QStringLiteral("bridge_confirm_swiper"));
            return swiper != nullptr;
        },
        60000))
        << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(road.labelText(QStringLiteral("bridge_confirm_amount")), QStringLiteral("2.5"));
    EXPECT_TRUE(shownTexts().join(u'|').contains(QStringLiteral("0.001 ETH")))
        << shownTexts().join(u'|').toStdString();
    shoot(QStringLiteral("bridge_07_confirmation"));
    say(QStringLiteral("confirmation: 2.5 USDT to Arbitrum, the OFT's fee 0.001 ETH"));
    const quint64 nonce = quantity(
        ethereum.rpc(QStringLiteral("eth_getTransactionCount"), {address, QStringLiteral("latest")}));
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();

    // ---- the success sheet: approval and send mined on chain 1, the scan sees the send ----
    ASSERT_TRUE(untilPinOr([&] { return road.find(QStringLiteral("bridge_success_sheet")) != nullptr; }, 90000))
        << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(quantity(ethereum.rpc(QStringLiteral("eth_getTransactionCount"),
                                    {address, QStringLiteral("latest")})),
              nonce + 2);
    EXPECT_EQ(usdt0Balance(ethereum, 1, address), kHeld - kBridged);
    // The address entry closed with the sent transfer: nothing is left from which to send it again.
    EXPECT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("bridge_receive_address_input_page")) == nullptr; }));
    shoot(QStringLiteral("bridge_08_success"));
    say(QStringLiteral("success sheet: approval and send mined on chain 1"));
    ASSERT_TRUE(road.tap(QStringLiteral("bridge_success_history")));

    // ---- the history: the row in flight ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_history_page")));
    QString rowName;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (QWidget* page = road.find(QStringLiteral("bridge_history_page")))
                for (QWidget* child : page->findChildren<QWidget*>())
                    if (child->isVisible() && child->objectName().startsWith(QStringLiteral("bridge_transfer_row_")))
                        rowName = child->objectName();
            return !rowName.isEmpty();
        },
        30000));
    ASSERT_TRUE(test::waitUntil(
        [&] { return statusShown(rowName) == QLatin1String("Bridge initiated"); }, 60000))
        << statusShown(rowName).toStdString();
    shoot(QStringLiteral("bridge_09_history_in_flight"));
    say(QStringLiteral("history: ") + statusShown(rowName));

    // ---- the details, opened while the message is in flight ----
    ASSERT_TRUE(test::waitUntil([&] { return scan.sends().size() == 1; }, 60000));
    const test::FakeLayerZeroScan::Send send = scan.sends().begin()->second;
    EXPECT_EQ(send.amount, QStringLiteral("2500000"));
    EXPECT_EQ(send.recipient, kRecipient);
    const auto detailStatus = [&] { return road.labelText(QStringLiteral("bridge_detail_status_value")); };
    ASSERT_TRUE(road.tap(rowName));
    ASSERT_TRUE(road.waitFor(QStringLiteral("bridge_detail_page")));
    ASSERT_TRUE(test::waitUntil([&] { return detailStatus().startsWith(QStringLiteral("Bridge initiated")); }, 30000))
        << shownTexts().join(u'|').toStdString();
    shoot(QStringLiteral("bridge_10_details_in_flight"));
    say(QStringLiteral("details: ") + detailStatus());

    // ---- the destination's executor mints on chain 42161: the open details and the row read completed ----
    mint(arbitrum, 42161, kRecipient, kBridged);
    EXPECT_EQ(usdt0Balance(arbitrum, 42161, kRecipient), kBridged);
    ASSERT_TRUE(test::waitUntil(
        [&] { return detailStatus() == QStringLiteral("Completed \u00B7 Delivered"); }, 90000))
        << shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return statusShown(rowName) == QLatin1String("Completed"); }, 30000))
        << statusShown(rowName).toStdString();
    shoot(QStringLiteral("bridge_11_details_completed"));
    say(QStringLiteral("details: ") + detailStatus());
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
