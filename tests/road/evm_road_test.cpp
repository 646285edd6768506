// The road of a new Ethereum wallet through the running application, by object name, on a local EVM node
// (ganache) and the block explorer's account API answered from that node's chain: a PIN, the wallet
// set-up pages, an Ethereum wallet whose node is made on the advanced page, its phrase shown and
// verified, the dashboard; the token API (a local fake) reports a held token, which the wallet adds as it
// loads. The node pays the wallet ETH and USDC: the asset tiles, the incoming rows in the history. Part of
// each is paid back on the send page, USDC picked there as the asset; the rows come in confirmed, as the
// node's receipts say, and the balances are what the node holds.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "secrets/secure_storage_key.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/send/new_send_page.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "road_connection_pages.h"
#include "evm_explorer/ganache_explorer.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "road_create_pages.h"
#include "road_dead_ends.h"
#include "road_home_pages.h"
#include "road_tab_order.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

namespace qv {
namespace {

using test::AppRoad;
using Wei = boost::multiprecision::cpp_int;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Ether");
// The node's funded account, which pays the new wallet.
const QString kPayerKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const Wei kPayment("1500000000000000000"); // 1.5 ETH
const QString kPaymentShown = QStringLiteral("1.5");
const QString kPaidBack = QStringLiteral("0.25");
const QString kUsdcPaidBack = QStringLiteral("1");
// A token the token API reports for any address of the road's chain; a contract of the fixture token.
const QString kHeldToken = QStringLiteral("0x00000000000000000000000000000000000da7a1");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

Wei quantity(const QJsonValue& value) {
    return Wei(value.toString().toStdString());
}

QString hexQuantity(const Wei& value) {
    return QStringLiteral("0x") + QString::fromStdString(value.str(0, std::ios::hex));
}

class EvmRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    EvmRoadTest() {
        m_endpoints = evmchain::EvmEndpoints::current();
        // The explorer answers from the node's chain over TLS; nothing outside this machine is asked.
        const auto& certificate = test::loopbackCertificate();
        explorer.useTls(certificate.certificate, certificate.key);
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = explorer.host();
        local.explorerKey = explorer.key();
        local.backendHost.clear();
        local.tokenApiHost = tokenApi.host();
        local.tokenApiKey = tokenApi.key();
        evmchain::EvmEndpoints::replace(local);
        tokenApi.holdings[{QStringLiteral("eth"), QStringLiteral("*")}] = QJsonArray{
            test::FakeTokenApi::holding(kHeldToken, QStringLiteral("HELD"), QStringLiteral("Held Token"), 18,
                                        QStringLiteral("1"), 1.0, 5.0)};
        // The health check reads the chain's USDC balance: the fixture token stands at its address.
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {evmchain::EVMChainWallet::usdcContractAddress(1), test::fixtureTokenCode()});
        ganache.rpc(QStringLiteral("evm_setAccountCode"), {kHeldToken, test::fixtureTokenCode()});
    }
    ~EvmRoadTest() override { evmchain::EvmEndpoints::replace(m_endpoints); }

    static test::GanacheNode::Options nodeOptions() {
        test::GanacheNode::Options options;
        options.chainId = 1;
        options.accounts = {{kPayerKey, QStringLiteral("100000000000000000000")}};
        return options;
    }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    Wei nodeBalance(const QString& address) {
        return quantity(ganache.rpc(QStringLiteral("eth_getBalance"), {address, QStringLiteral("latest")}));
    }
    // A payment from the node's account, mined; its hash.
    QString payFromNode(const QString& to, const Wei& wei) {
        const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
        return ganache
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), payer},
                              {QStringLiteral("to"), to},
                              {QStringLiteral("value"), hexQuantity(wei)}}})
            .toString();
    }
    // The fixture token's open mint, sent by the node's account; mined.
    void mintUsdcTo(const QString& to, int units) {
        const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
        const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
            "mint(address,uint256)",
            {qvcommon::abi::Value::address(to.toStdString()), qvcommon::abi::Value::integer(units)});
        ganache.rpc(QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), payer},
                                 {QStringLiteral("to"), evmchain::EVMChainWallet::usdcContractAddress(1)},
                                 {QStringLiteral("data"),
                                  QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint))}}});
    }
    Wei usdcBalance(const QString& owner) {
        const qvcommon::Bytes call = qvcommon::abi::encodeCall(
            "balanceOf(address)", {qvcommon::abi::Value::address(owner.toStdString())});
        return quantity(
            ganache.rpc(QStringLiteral("eth_call"),
                        {QJsonObject{{QStringLiteral("to"), evmchain::EVMChainWallet::usdcContractAddress(1)},
                                     {QStringLiteral("data"),
                                      QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(call))}},
                         QStringLiteral("latest")}));
    }
    // The outgoing row of the amount, once the wallet has it confirmed; its hash.
    QString confirmedOutgoing(const std::shared_ptr<WalletBase>& wallet, const Wei& amount) {
        QString hash;
        test::waitUntil(
            [&] {
                for (const auto& [id, row] : wallet->transactionHistory().transactions.entries()) {
                    if (row->direction() == TransactionDirection::outgoing &&
                        row->amount().amount() == amount && row->confirmations() >= 1) {
                        hash = id;
                        return true;
                    }
                }
                return false;
            },
            60000);
        return hash;
    }
    test::GanacheNode ganache{nodeOptions()};
    test::GanacheExplorer explorer{ganache.port(), QStringLiteral("ROADKEY")};
    test::FakeTokenApi tokenApi{QStringLiteral("ROADTOKENKEY")};
    evmchain::EvmEndpoints m_endpoints;
    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort)};
};

TEST_F(EvmRoadTest, AnEthereumWalletIsPaidAndPaysBack) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- an Ethereum wallet: type, name, its node (the local one) on the advanced page ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_ethereum_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    road.shoot(QStringLiteral("evm_01_wallet_name"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    road.shoot(QStringLiteral("evm_02_advanced_settings"));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(ganache.port())));
    road.shoot(QStringLiteral("evm_03_custom_node"));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    EXPECT_EQ(serviceRegistry().get<SettingsStore>()->getCurrentNode(WalletType::ethereum).uriRaw(),
              ganache.hostPort());
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the phrase, shown and verified ----
    QStringList phrase;
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("evm_04_phrase"), &phrase));
    EXPECT_EQ(phrase.size(), 12);

    // ---- the dashboard: the wallet synchronised with the local node, empty ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->type(), WalletType::ethereum);
    const QString address = wallet->walletAddresses().address();
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000))
        << road.walletNameShown().toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000))
        << wallet->syncStatus.get()->toString().toStdString();
    // The chain's built-in tokens come with the coin: the front card sums them, the tiles list them.
    EXPECT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("0 ETH")); }, 30000))
        << road.assetLines().join(u'|').toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("0 USDC")); }, 30000))
        << road.assetLines().join(u'|').toStdString();
    road.shoot(QStringLiteral("evm_05_dashboard"));
    // The keyboard walks the home as it reads, also the tiles and pills the data brought in.
    EXPECT_TRUE(test::tabFollowsReadingOrderIn(road.find(QStringLiteral("home_page"))));

    // ---- the node pays the wallet: the balance on the front card, the incoming row in the history ----
    const QString paid = payFromNode(address, kPayment);
    ASSERT_EQ(ganache.receipt(paid)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_TRUE(test::waitUntil(
        [&] { return road.assetLines().contains(kPaymentShown + QStringLiteral(" ETH")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    // The node pays USDC too (the fixture token at its address): the wallet's next update shows it.
    mintUsdcTo(address, 2500000);
    EXPECT_TRUE(
        test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("2.5 USDC")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    // No price is known in this run: the front card shows the coin's amount, never a fiat total of zero,
    // and no fiat figure reads 0.00.
    EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("ETH"));
    EXPECT_EQ(road.frontCardBalance(), kPaymentShown);
    const QStringList fiat = road.fiatTextsShown();
    EXPECT_FALSE(fiat.isEmpty());
    for (const QString& text : fiat)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|[^0-9])0\\.00"))))
            << text.toStdString();
    road.shoot(QStringLiteral("evm_06_paid"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    // The history comes from the explorer, which reads the node's blocks: by the wallet's next update.
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 2; }, 60000))
        << test::historyRows(road);
    {
        const auto row = wallet->transactionHistory().transactions.get(paid);
        ASSERT_TRUE(row && *row);
        EXPECT_EQ((*row)->direction(), TransactionDirection::incoming);
        EXPECT_EQ((*row)->amount().amount(), kPayment);
        int usdcRows = 0;
        for (const auto& [id, other] : wallet->transactionHistory().transactions.entries()) {
            if (id != paid && other->amount().amount() == 2500000 &&
                other->direction() == TransactionDirection::incoming)
                ++usdcRows;
        }
        EXPECT_EQ(usdcRows, 1) << test::historyTexts(road).join(u'|').toStdString();
    }
    road.shoot(QStringLiteral("evm_07_history_incoming"));

    // ---- part of it paid back on the send page: Continue, the PIN, the confirmation sheet, the swipe ----
    // The PIN's time-out has passed since it was last typed: Continue asks for it over the send sheet.
    test::runTask(
        road.secureStorage().write(SecureStorageKey::lastAuthTimeMilliseconds, QStringLiteral("0")));
    const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
    const Wei payerBefore = nodeBalance(payer);
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), payer,
                                kPaidBack, kPin, QStringLiteral("evm_08")));

    // ---- the payment mined; its row confirmed as the node's receipt says; the balances are the node's ----
    const Wei back("250000000000000000");
    ASSERT_TRUE(test::waitUntil([&] { return nodeBalance(payer) == payerBefore + back; }, 60000));
    const QString sentHash = confirmedOutgoing(wallet, back);
    ASSERT_FALSE(sentHash.isEmpty());
    const QJsonObject receipt = ganache.receipt(sentHash);
    EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const auto sent = *wallet->transactionHistory().transactions.get(sentHash);
    EXPECT_EQ(sent->amount().amount(), back);
    ASSERT_TRUE(sent->fee());
    const Wei fee =
        quantity(receipt[QStringLiteral("gasUsed")]) * quantity(receipt[QStringLiteral("effectiveGasPrice")]);
    EXPECT_EQ(sent->fee()->amount(), fee);
    EXPECT_EQ(Wei(sent->height().value_or(-1)), quantity(receipt[QStringLiteral("blockNumber")]));
    EXPECT_EQ(nodeBalance(address), kPayment - back - fee);
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 3; }, 60000))
        << test::historyRows(road);
    road.shoot(QStringLiteral("evm_11_history_both"));

    // ---- USDC paid back: picked as the asset on the send page, the tokens moved on the node ----
    const Wei payerUsdcBefore = usdcBalance(payer);
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_amount_selector")));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("currency_picker_sheet")));
    road.shoot(QStringLiteral("evm_12_asset_picker"));
    QString usdcRow;
    for (const auto& token : evm()->walletTokens(*wallet)) {
        if (token->contractAddress() == evmchain::EVMChainWallet::usdcContractAddress(1))
            usdcRow = QStringLiteral("currency_picker_row_") + token->name();
    }
    ASSERT_FALSE(usdcRow.isEmpty());
    ASSERT_TRUE(road.tap(usdcRow));
    ASSERT_TRUE(test::waitUntil([&] {
        return road.labelText(QStringLiteral("new_send_amount_symbol")) == "USDC";
    })) << road.labelText(QStringLiteral("new_send_amount_symbol")).toStdString();
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), payer,
                                kUsdcPaidBack, kPin, QStringLiteral("evm_13_usdc")));
    const Wei usdcBack(1000000);
    ASSERT_TRUE(test::waitUntil([&] { return usdcBalance(payer) == payerUsdcBefore + usdcBack; }, 60000));
    const QString usdcHash = confirmedOutgoing(wallet, usdcBack);
    ASSERT_FALSE(usdcHash.isEmpty()) << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_EQ(ganache.receipt(usdcHash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(usdcBalance(address), Wei(2500000) - usdcBack);
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_0_key"))); // Assets
    EXPECT_TRUE(
        test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1.5 USDC")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    road.shoot(QStringLiteral("evm_14_assets_usdc"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    // The home's short list shows the latest rows: the token payment on top.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return !texts.isEmpty() && texts.first().startsWith(QStringLiteral("Sent")) &&
                   texts.first().contains(kUsdcPaidBack + QStringLiteral(" USDC"));
        },
        60000))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("evm_15_history_usdc"));

    // ---- the held token the token API reported came in as the wallet loaded: added, switched off ----
    bool held = false;
    for (const auto& token : evm()->walletTokens(*wallet)) {
        if (token->contractAddress() == kHeldToken) {
            held = true;
            EXPECT_FALSE(token->enabled()); // no fiat price service in the application yet
            EXPECT_FALSE(token->isPotentialScam());
        }
    }
    EXPECT_TRUE(held);
    EXPECT_FALSE(tokenApi.requests.empty());

    // ---- every entry of the settings sheet, the action row, the asset and the transaction sheets: the
    // only dead ends are the routes whose pages are still to come ----
    ASSERT_NO_FATAL_FAILURE(test::visitConnectionPages(
        road, QStringLiteral("evm"),
        {QStringLiteral("can_use_blink_protection"), QStringLiteral("can_use_etherscan")}, false));
    test::expectOnlyRoutesToCome(road, kPin, WalletType::ethereum);
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
