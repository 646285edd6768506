// The road of a new Tron wallet through the running application, by object name, on the fake Tron node
// (tests/fakes/tron_node, which serves the node endpoints and the TronGrid lists from its ledger and checks
// every broadcast transaction with tronweb): a PIN, the wallet set-up pages, a Tron wallet whose phrase is
// shown and verified, the dashboard. Another account of the ledger pays the wallet TRX and USDT: the asset
// tiles, the incoming rows in the history. Part of each is paid back on the send page, USDT picked there
// as the asset; the pending rows are replaced by the ones the explorer lists, and the balances are the
// node's.

#include "app_core/app_store.h"
#include "core/node.h"
#include "core/sync_status.h"
#include "core/tron_token.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/home/coin_action_row.h"
#include "wallets/tron/chain/tron_keys.h"
#include "wallets/tron/clients/tron_client.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"
#include "wallets/tron/tron_endpoints.h"

#include "app_road.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"
#include "wait_until.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Tronic");
// The ledger's paying account ("abandon ... about" at m/44'/195'/0'/0/0).
const QString kPayer = QStringLiteral("TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH");
const QString kPayerKey = QStringLiteral("b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28");
const QString kUsdt = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
// Until the next tick of the wallet's 30-second timer, with room for a loaded machine.
constexpr int kTickMs = 90000;

class TronRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerTronProxy(); }

    TronRoadTest() {
        // The explorer lists come from the same fake; nothing outside this machine is asked.
        m_endpoints = tronwallet::TronEndpoints::current();
        tronwallet::TronEndpoints::replace(
            {QStringLiteral("http://") + node.hostPort(), QString(), QString()});
        QJsonObject tokens;
        for (const auto& token : tron()->getDefaultTronTokens()) {
            if (!token->enabled())
                continue;
            QJsonObject balances;
            if (token->contractAddress() == kUsdt)
                balances.insert(kPayer, QStringLiteral("1000000000")); // 1000 USDT
            tokens.insert(token->contractAddress(),
                          QJsonObject{{QStringLiteral("symbol"), token->symbol()},
                                      {QStringLiteral("name"), token->name()},
                                      {QStringLiteral("decimals"), token->decimal()},
                                      {QStringLiteral("balances"), balances}});
        }
        node.setLedger(QJsonObject{
            {QStringLiteral("accounts"),
             QJsonObject{{kPayer, QJsonObject{{QStringLiteral("balance"), 5000000000.0}}}}}, // 5000 TRX
            {QStringLiteral("tokens"), tokens},
            // The chain's time is now, and each payment comes in a later block, so the rows read today's
            // times in the order they were made.
            {QStringLiteral("block"),
             QJsonObject{{QStringLiteral("number"), 68123456},
                         {QStringLiteral("timestamp"), double(QDateTime::currentMSecsSinceEpoch() - 60000)}}},
            {QStringLiteral("advanceBlocks"), true}});
    }
    ~TronRoadTest() override { tronwallet::TronEndpoints::replace(m_endpoints); }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    QJsonObject ledger() { return node.state()[QStringLiteral("ledger")].toObject(); }
    qint64 trxOnNode(const QString& holder) {
        return qint64(ledger()[QStringLiteral("accounts")][holder][QStringLiteral("balance")].toDouble());
    }
    qint64 usdtOnNode(const QString& holder) {
        return ledger()[QStringLiteral("tokens")][kUsdt][QStringLiteral("balances")][holder]
            .toString()
            .toLongLong();
    }
    // A transfer from the paying account, signed here and accepted by the node; its id.
    QString payFromLedger(const QString& to, const Money& amount) {
        tronwallet::TronClient client;
        Node::Params params;
        params.uri = node.hostPort();
        params.type = WalletType::tron;
        EXPECT_TRUE(client.connect(Node(params)));
        auto pending = test::runTask(client.signTransaction(
            amount, tronchain::privateKeyFromHex(kPayerKey.toStdString()), false, to, trxOnNode(kPayer)));
        test::runTask(pending->commit());
        return pending->id();
    }
    // The history row of that id once it is listed (no longer pending).
    std::shared_ptr<TransactionInfo> listedRow(const std::shared_ptr<WalletBase>& wallet, const QString& id) {
        std::shared_ptr<TransactionInfo> row;
        test::waitUntil(
            [&] {
                row = wallet->transactionHistory().transactions.get(id).value_or(nullptr);
                return row && !row->isPending();
            },
            kTickMs);
        return row && !row->isPending() ? row : nullptr;
    }
    // The id of the newest outgoing row of that amount, pending or not.
    QString outgoingRow(const std::shared_ptr<WalletBase>& wallet, qint64 units) {
        for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
            if (row->direction() == TransactionDirection::outgoing && row->amount().amount() == units)
                return id;
        return QString();
    }
    // The newest row of the short list is an outgoing one of that amount.
    bool latestRowReads(const QString& amount) const {
        const QStringList texts = test::historyTexts(road);
        return !texts.isEmpty() && texts.first().startsWith(QStringLiteral("Sent")) &&
               texts.first().contains(amount);
    }
    ::testing::AssertionResult assetShown(const QString& line) const {
        if (test::waitUntil([&] { return road.assetLines().contains(line); }, kTickMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << road.assetLines().join(u'|').toStdString();
    }

    test::TronFakeNode node;
    tronwallet::TronEndpoints m_endpoints;
    AppRoad road{AppRoad::loopbackOptions(QString(), quint16(node.port()))};
};

TEST_F(TronRoadTest, ATronWalletIsPaidAndPaysBack) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a Tron wallet: type and name; its node is the current one, the local fake ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    // With Tron the only coin of this run, its type is the one there is: no type page to choose on.
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    road.shoot(QStringLiteral("tron_01_wallet_name"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the phrase, shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("tron_03_phrase")));

    // ---- the dashboard: the wallet synchronised with the fake node, empty ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->type(), WalletType::tron);
    const QString address = wallet->walletAddresses().address();
    ASSERT_TRUE(address.startsWith(u'T')) << address.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000))
        << road.walletNameShown().toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(assetShown(QStringLiteral("0 TRX")));
    EXPECT_TRUE(assetShown(QStringLiteral("0 USDT")));
    road.shoot(QStringLiteral("tron_04_dashboard"));

    // ---- the ledger pays the wallet TRX and USDT: the tiles, then the incoming rows ----
    const CryptoCurrency::Ptr trx = walletTypeToCryptoCurrency(WalletType::tron);
    CryptoCurrency::Ptr usdt;
    for (const auto& token : tron()->walletTokens(*wallet))
        if (std::static_pointer_cast<const TronToken>(token)->contractAddress() == kUsdt)
            usdt = token;
    ASSERT_NE(usdt, nullptr);
    const QString paidTrx = payFromLedger(address, Money::fromInt(40000000, trx));   // 40 TRX
    const QString paidUsdt = payFromLedger(address, Money::fromInt(25000000, usdt)); // 25 USDT
    ASSERT_EQ(trxOnNode(address), 40000000);
    ASSERT_EQ(usdtOnNode(address), 25000000);
    EXPECT_TRUE(assetShown(QStringLiteral("40 TRX")));
    EXPECT_TRUE(assetShown(QStringLiteral("25 USDT")));
    road.shoot(QStringLiteral("tron_05_paid"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 2; }, kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    for (const auto& [id, amount] : {std::pair{paidTrx, 40000000}, std::pair{paidUsdt, 25000000}}) {
        const auto row = wallet->transactionHistory().transactions.get(id).value_or(nullptr);
        ASSERT_NE(row, nullptr) << id.toStdString();
        EXPECT_EQ(row->direction(), TransactionDirection::incoming);
        EXPECT_EQ(row->amount().amount(), amount);
    }
    road.shoot(QStringLiteral("tron_06_history_incoming"));

    // ---- TRX paid back on the send page: the node checks and applies it; the listed row replaces ----
    const qint64 payerBefore = trxOnNode(kPayer);
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_0_key"))); // Assets
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), kPayer,
                                QStringLiteral("7.5"), kPin, QStringLiteral("tron_07_trx")));
    ASSERT_TRUE(test::waitUntil([&] { return trxOnNode(kPayer) == payerBefore + 7500000; }, 30000));
    const QString sentTrx = outgoingRow(wallet, 7500000);
    ASSERT_FALSE(sentTrx.isEmpty()) << "no pending row after the send";
    ASSERT_NE(listedRow(wallet, sentTrx), nullptr) << "the explorer's row did not replace the pending one";
    EXPECT_TRUE(assetShown(QStringLiteral("%1 TRX").arg(double(trxOnNode(address)) / 1e6)));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    // The home's short list shows the three latest rows: the payment back on top.
    ASSERT_TRUE(test::waitUntil([&] { return latestRowReads(QStringLiteral("7.5 TRX")); }, kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_EQ(test::historyRows(road), 3);
    road.shoot(QStringLiteral("tron_08_history_trx"));

    // ---- USDT paid back: picked as the asset on the send page, the tokens moved on the node ----
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_0_key"))); // Assets
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_amount_selector")));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("currency_picker_sheet")));
    road.shoot(QStringLiteral("tron_09_asset_picker"));
    ASSERT_TRUE(road.tap(QStringLiteral("currency_picker_row_") + usdt->name()));
    ASSERT_TRUE(test::waitUntil([&] {
        return road.labelText(QStringLiteral("new_send_amount_symbol")) == "USDT";
    })) << road.labelText(QStringLiteral("new_send_amount_symbol")).toStdString();
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), kPayer,
                                QStringLiteral("5"), kPin, QStringLiteral("tron_10_usdt")));
    ASSERT_TRUE(test::waitUntil([&] { return usdtOnNode(address) == 20000000; }, 30000));
    const QString sentUsdt = outgoingRow(wallet, 5000000);
    ASSERT_FALSE(sentUsdt.isEmpty()) << "no pending row after the token send";
    ASSERT_NE(listedRow(wallet, sentUsdt), nullptr) << "the explorer's row did not replace the pending one";
    EXPECT_TRUE(assetShown(QStringLiteral("20 USDT")));
    road.shoot(QStringLiteral("tron_11_assets_after"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    ASSERT_TRUE(test::waitUntil([&] { return latestRowReads(QStringLiteral("5 USDT")); }, kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_TRUE(test::historyTexts(road).at(1).contains(QStringLiteral("7.5 TRX")))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("tron_12_history_usdt"));

    // Every broadcast passed the node's checks.
    EXPECT_TRUE(node.state()[QStringLiteral("refusals")].toArray().isEmpty());
    EXPECT_EQ(node.state()[QStringLiteral("transfers")].toArray().size(), 4);
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
