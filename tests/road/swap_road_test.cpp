// The road of a swap through the running application, by object name: a new Bitcoin wallet on the
// Electrum fake fed by a regtest litecoind (Bitcoin's relay rules), paid by the node, swaps BTC for XMR on
// the swap page opened from the home's Swap action. The eight services offered for new swaps are local
// fakes over TLS, the application's swap endpoints pointed at them for the run; those that serve the pair
// quote it, ChangeNOW best. The trade is made with ChangeNOW, its deposit built on the confirmation sheet
// passes litecoind's testmempoolaccept before it is broadcast and is mined, paying ChangeNOW's deposit
// address exactly the trade's amount. The trade stands in the home's history, and once the service's
// status moves to finished, the program started again asks the service and the history row reads
// "Finished".

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_endpoints.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/swap/swap_confirm_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "swap_providers/fake_chainflip.h"
#include "swap_providers/fake_changenow.h"
#include "swap_providers/fake_jupiter.h"
#include "swap_providers/fake_near_intents.h"
#include "swap_providers/fake_swapsxyz.h"
#include "swap_providers/fake_swaptrade.h"
#include "swap_providers/fake_trocador.h"
#include "swap_providers/fake_xoswap.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("3691");
const QString kName = QStringLiteral("Swapper");
const QString kChangeNowKey = QStringLiteral("road-changenow-key");
const QString kTrocadorKey = QStringLiteral("road-trocador-key");
// Where the swapped XMR goes: an address of someone else's Monero wallet, typed as a user pastes it.
const QString kPayout = QStringLiteral(
    "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD");
const QString kSwapped = QStringLiteral("0.01");
// XMR per BTC: ChangeNOW quotes best, the other services that serve the pair less.
constexpr double kChangeNowRate = 160;
constexpr double kSwapTradeRate = 150;
constexpr double kTrocadorRate = 145;
constexpr double kXoSwapRate = 140;

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Every shown label's text, in every window: where a sheet's rows and a refusal end up.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
    return texts;
}

class SwapRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    SwapRoadTest() : jupiter(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()))) {
        node.mine(101);
        chain.sync();
        // The server's fee estimates, in coins per kilobyte, as a node that has them answers.
        for (const auto& [blocks, coinsPerKb] : {std::pair{1, 0.0002}, std::pair{5, 0.00012}, std::pair{10, 0.00005}})
            electrum.setFeeEstimate(blocks, coinsPerKb);
        // Every deposit is put to litecoind's own acceptance test before the fake broadcasts it.
        const auto broadcast = electrum.onBroadcast;
        electrum.onBroadcast = [this, broadcast](const QString& hex, QString* error) {
            const QJsonObject verdict =
                node.rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{hex}}).toArray().at(0).toObject();
            verdicts.push_back(verdict);
            return broadcast(hex, error);
        };

        const auto& certificate = test::loopbackCertificate();
        for (test::FakeSwapService* fake : services())
            fake->useTls(certificate.certificate, certificate.key);
        changeNow.apiKey = kChangeNowKey;
        changeNow.rate = kChangeNowRate;
        changeNow.depositAddress = nodeAddressForTheApp();
        swapTrade.rate = kSwapTradeRate;
        swapTrade.depositAddress = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
        swapTrade.coins = {QJsonObject{{"id", "XMR"}, {"network", "XMR"}, {"min", 0.05}, {"max", "200"}},
                           QJsonObject{{"id", "BTC"}, {"network", "BTC"}, {"min", "0.0001"}, {"max", 0}}};
        trocador.apiKey = kTrocadorKey;
        trocador.rate = kTrocadorRate;
        const auto xoRate = [](double amount) {
            const auto v = [](const QJsonValue& x) { return QJsonObject{{"value", x}}; };
            return QJsonObject{{"amount", v(amount)}, {"minerFee", v(0)}, {"min", v(0.001)}, {"max", v(5)}};
        };
        xoSwap.rates[QStringLiteral("BTC_XMR")] = QJsonArray{xoRate(kXoSwapRate)};

        m_endpoints = ExchangeEndpoints::current();
        ExchangeEndpoints local = m_endpoints;
        local.requestTimeout = std::chrono::seconds(10);
        local.changeNowHost = changeNow.url();
        local.changeNowApiKey = kChangeNowKey;
        local.chainflipHost = chainflip.url();
        local.swapTradeHost = swapTrade.url();
        local.xoSwapHost = xoSwap.url();
        local.swapsXyzHost = swapsXyz.url();
        local.jupiterHost = jupiter.url();
        local.nearIntentsHost = nearIntents.url();
        local.trocadorHost = trocador.url();
        local.trocadorOnionHost = trocador.url();
        local.trocadorApiKey = kTrocadorKey;
        ExchangeEndpoints::replace(local);
    }
    ~SwapRoadTest() override { ExchangeEndpoints::replace(m_endpoints); }

    std::vector<test::FakeSwapService*> services() {
        return {&changeNow, &chainflip, &swapTrade, &xoSwap, &swapsXyz, &jupiter, &nearIntents, &trocador};
    }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    void mine(int blocks) {
        node.mine(blocks);
        chain.sync();
    }
    // A node address as the application's mainnet wallet writes it: the same script.
    QString nodeAddressForTheApp() {
        const QString address =
            node.rpc("getnewaddress", QJsonArray{QString(), QStringLiteral("bech32")}, "fixture").toString();
        m_depositScript = node.rpc("getaddressinfo", QJsonArray{address}, "fixture")
                              .toObject()
                              .value("scriptPubKey")
                              .toString();
        return QString::fromStdString(btc::encodeAddress(
            btc::destinationOfScript(qvcommon::fromHex(m_depositScript.toStdString())), btc::bitcoinMainnet()));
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

    test::LitecoindRegtest node;
    test::FakeElectrumServer electrum;
    test::LitecoindChainSource chain{node, electrum};
    std::vector<QJsonObject> verdicts;
    test::FakeChangeNow changeNow;
    test::FakeChainflip chainflip;
    test::FakeSwapTrade swapTrade;
    test::FakeXOSwap xoSwap;
    test::FakeSwapsXyz swapsXyz;
    test::FakeJupiter jupiter;
    test::FakeNearIntents nearIntents;
    test::FakeTrocador trocador;
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};

private:
    ExchangeEndpoints m_endpoints;
    QString m_depositScript;

protected:
    const QString& depositScript() const { return m_depositScript; }
};

TEST_F(SwapRoadTest, BitcoinIsSwappedForMoneroWithTheBestQuoteAndTheDepositIsMined) {
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a new Bitcoin wallet, its phrase shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bitcoin_button_key"), kName, QStringLiteral("swap_road_01_phrase")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->type(), WalletType::bitcoin);

    // ---- litecoind pays it 0.05 BTC ----
    const QString address = wallet->walletAddresses().address();
    node.fundScript(QString::fromStdString(qvcommon::toHex(
                        btc::outputScriptOfAddress(address.toStdString(), btc::bitcoinMainnet()))),
                    0.05);
    mine(1);
    ASSERT_TRUE(test::waitUntil([&] { return road.frontCardBalance() == QStringLiteral("0.05"); }, 60000))
        << road.frontCardBalance().toStdString();
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 60000));

    // ---- the swap page from the home's Swap action: BTC to XMR ----
    ASSERT_TRUE(road.tap(newui::CoinActionRow::swapKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_swap_page")));
    auto* amount = road.find<QLineEdit>(QStringLiteral("swap_deposit_box_amount"));
    ASSERT_NE(amount, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return amount->isVisible() && amount->isEnabled(); }));
    QTest::mouseClick(amount, Qt::LeftButton);
    QTest::keyClicks(amount, kSwapped);
    QGuiApplication::clipboard()->setText(kPayout);
    ASSERT_TRUE(road.tap(QStringLiteral("swap_receive_paste")));

    // The quotes: ChangeNOW's best rate gives the receive amount.
    auto* received = road.find<QLineEdit>(QStringLiteral("swap_receive_box_amount"));
    ASSERT_NE(received, nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return road.labelText(QStringLiteral("swap_provider_preview_provider")) == QStringLiteral("ChangeNOW") &&
                   received->text().toDouble() == kSwapped.toDouble() * kChangeNowRate;
        },
        60000))
        << road.labelText(QStringLiteral("swap_provider_preview_provider")).toStdString() << " "
        << received->text().toStdString();
    // Each service was asked about the pair, except those that serve no Bitcoin or no Monero at all.
    for (test::FakeSwapService* fake : {static_cast<test::FakeSwapService*>(&changeNow),
                                        static_cast<test::FakeSwapService*>(&swapTrade),
                                        static_cast<test::FakeSwapService*>(&xoSwap),
                                        static_cast<test::FakeSwapService*>(&trocador)})
        EXPECT_FALSE(fake->requests.isEmpty());
    std::printf("road: requests per service: ChangeNOW %d, Chainflip %d, SwapTrade %d, XOSwap %d, Swaps.XYZ %d, "
                "Jupiter %d, NEAR Intents %d, Trocador %d\n",
                int(changeNow.requests.size()), int(chainflip.requests.size()), int(swapTrade.requests.size()),
                int(xoSwap.requests.size()), int(swapsXyz.requests.size()), int(jupiter.requests.size()),
                int(nearIntents.requests.size()), int(trocador.requests.size()));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("swap_road_02_page"));

    // ---- the provider list ----
    ASSERT_TRUE(road.tap(QStringLiteral("swap_provider_preview_box")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("provider_selector_page")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("swap_road_03_providers"));
    {
        QWidget* list = road.find(QStringLiteral("provider_selector_page"));
        ASSERT_NE(list, nullptr);
        QStringList titles;
        for (QLabel* label : list->findChildren<QLabel*>())
            if (label->isVisible())
                titles << label->text();
        EXPECT_TRUE(titles.contains(QStringLiteral("Best Rate"))) << titles.join(u'|').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("ChangeNOW"))) << titles.join(u'|').toStdString();
    }
    // The best rate kept: back on the swap page.
    ASSERT_TRUE(road.tap(QStringLiteral("swap_row_bestrate")));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("provider_selector_page")); }));

    // ---- Swap: the PIN, the trade at ChangeNOW, the confirmation sheet with the deposit built ----
    ASSERT_TRUE(road.tap(QStringLiteral("swap_button")));
    newui::ConfirmSwiper* swiper = nullptr;
    ASSERT_TRUE(untilPinOr([&] {
        QWidget* sheet = road.find(QStringLiteral("swap_confirm_sheet"));
        swiper = sheet ? sheet->findChild<newui::ConfirmSwiper*>() : nullptr;
        return swiper && swiper->isVisible();
    })) << shownTexts().join(u'|').toStdString();
    const auto trades = serviceRegistry().get<TradesStore>();
    ASSERT_NE(trades->trade.get(), nullptr);
    const Trade trade = *trades->trade.get();
    EXPECT_EQ(trade.providerRaw, ExchangeProviderDescription::changeNow().raw());
    EXPECT_EQ(trade.inputAddress.value_or(QString()), changeNow.depositAddress);
    EXPECT_EQ(trade.payoutAddress.value_or(QString()), kPayout);
    EXPECT_EQ(trade.amount.toDouble(), kSwapped.toDouble());
    ASSERT_FALSE(trade.id.isEmpty());
    changeNow.exchanges[trade.id] = {{"fromCurrency", "btc"},
                                     {"fromNetwork", "btc"},
                                     {"toCurrency", "xmr"},
                                     {"toNetwork", "xmr"},
                                     {"payinAddress", changeNow.depositAddress},
                                     {"payoutAddress", kPayout},
                                     {"expectedAmountFrom", kSwapped.toDouble()}};
    changeNow.ledger[trade.id] = {QStringLiteral("waiting")};
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("swap_road_04_confirm"));

    // ---- swiped: litecoind accepts the deposit, it is broadcast and mined ----
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    ASSERT_TRUE(test::waitUntil([&] { return !electrum.broadcasts.isEmpty(); }, 60000))
        << shownTexts().join(u'|').toStdString();
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_TRUE(verdicts.front().value("allowed").toBool())
        << verdicts.front().value("reject-reason").toString().toStdString();
    const QString deposit = verdicts.front().value("txid").toString();
    std::printf("road: the deposit %s passed testmempoolaccept\n", qPrintable(deposit));
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("transaction_committed_done")) != nullptr; },
                                60000));
    road.shoot(QStringLiteral("swap_road_05_committed"));
    mine(1);
    const QJsonObject mined = node.rpc("getrawtransaction", QJsonArray{deposit, true}).toObject();
    EXPECT_GE(mined.value("confirmations").toInt(), 1);
    int paid = 0;
    for (const QJsonValue& out : mined.value("vout").toArray())
        if (out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString() == depositScript()) {
            EXPECT_EQ(qRound64(out[QStringLiteral("value")].toDouble() * 1e8), 1'000'000);
            ++paid;
        }
    EXPECT_EQ(paid, 1) << "the deposit does not pay ChangeNOW's address once";

    // ---- the sheet closes with the page; the trade is in the home's history ----
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("new_swap_page")); }, 30000));
    // The trade's row reads its state, what it receives and what it sends.
    const QRegularExpression tradeRow(QStringLiteral("^(\\w+) .*\\+1\\.6 XMR -0\\.01 BTC$"));
    ASSERT_TRUE(test::waitUntil([&] { return test::historyTexts(road).filter(tradeRow).size() == 1; }, 60000))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("swap_road_06_history"));

    // ---- the service finishes the swap; the program started again asks it at once, and the row reads
    // Finished ----
    changeNow.ledger[trade.id] = {QStringLiteral("finished")};
    ASSERT_TRUE(road.restart());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 30000));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList rows = test::historyTexts(road).filter(tradeRow);
            return rows.size() == 1 && rows.front().startsWith(QLatin1String("Finished "));
        },
        60000))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("swap_road_08_history_finished"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
