// The road of a gift card bought through the running application, by object name: a new Bitcoin wallet on
// the Electrum fake fed by a regtest litecoind (Bitcoin's relay rules), paid by the node, opens the
// gift-card shop by its route (no page leads there). The shop asks the country once; a search goes out
// once, half a second after the last key; the vendor's buy page asks for the sign-in by e-mail and code,
// then the three confirmations, and the order made at the service's fake is paid from the confirmation
// sheet with its running countdown. The payment passes litecoind's testmempoolaccept before it is
// broadcast and is mined, paying the order's address its price; the sent sheet, the page closed, the
// order in the box "Orders" and in the home's history; once the service completes it, the order details
// read "Complete".

#include "app_core/app_store.h"
#include "buy/order.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "dashboard/history_items.h"
#include "dashboard/history_stores.h"
#include "dashboard/order_details_view_model.h"
#include "giftcards/qova_pay_endpoints.h"
#include "ui/classic/kit/buttons.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "giftcards/fake_qova_pay.h"
#include "litecoind_regtest.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("4826");
const QString kName = QStringLiteral("Card Buyer");
const QString kApiKey = QStringLiteral("road-giftcard-key");
const QString kEmail = QStringLiteral("Road.Buyer@example.org");
const QString kSearch = QStringLiteral("Bean");
const QString kShop = QStringLiteral("qova_pay_cards_page");
const QString kBuyPage = QStringLiteral("qova_pay_buy_card_page");
const QString kCountryPicker = QStringLiteral("qova_pay_country_picker_popup");
const QString kConfirmSheet = QStringLiteral("qova_pay_buy_page_confirm_sending_dialog_key");
const QString kSentSheet = QStringLiteral("qova_pay_buy_page_transaction_sent_bottom_sheet_key");
// What the fake asks for a new order in BTC, in satoshis.
constexpr qint64 kPriceSat = 21'000;

// Every shown label's text, in every window: where a sheet's rows and a refusal end up.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
    return texts;
}

class GiftCardRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    GiftCardRoadTest() {
        node.mine(101);
        chain.sync();
        for (const auto& [blocks, coinsPerKb] : {std::pair{1, 0.0002}, std::pair{5, 0.00012}, std::pair{10, 0.00005}})
            electrum.setFeeEstimate(blocks, coinsPerKb);
        // Every payment is put to litecoind's own acceptance test before the fake broadcasts it.
        const auto broadcast = electrum.onBroadcast;
        electrum.onBroadcast = [this, broadcast](const QString& hex, QString* error) {
            const QJsonObject verdict =
                node.rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{hex}}).toArray().at(0).toObject();
            verdicts.push_back(verdict);
            return broadcast(hex, error);
        };

        shop.apiKey = kApiKey;
        shop.servePictures();
        // The order's Bitcoin address is the node's, so that the node sees the payment.
        shop.paymentAddresses[QStringLiteral("BTC")] = nodeAddressForTheApp();

        m_endpoints = QovaPayEndpoints::current();
        QovaPayEndpoints local = m_endpoints;
        local.host = shop.url();
        local.apiKey = kApiKey;
        local.requestTimeout = std::chrono::seconds(10);
        QovaPayEndpoints::replace(local);
    }
    ~GiftCardRoadTest() override { QovaPayEndpoints::replace(m_endpoints); }

    static std::shared_ptr<WalletBase> currentWallet() { return serviceRegistry().get<AppStore>()->wallet.get(); }
    void mine(int blocks) {
        node.mine(blocks);
        chain.sync();
    }
    // A node address as the application's mainnet wallet writes it: the same script.
    QString nodeAddressForTheApp() {
        const QString address =
            node.rpc("getnewaddress", QJsonArray{QString(), QStringLiteral("bech32")}, "fixture").toString();
        m_paidScript = node.rpc("getaddressinfo", QJsonArray{address}, "fixture")
                           .toObject()
                           .value("scriptPubKey")
                           .toString();
        return QString::fromStdString(btc::encodeAddress(
            btc::destinationOfScript(qvcommon::fromHex(m_paidScript.toStdString())), btc::bitcoinMainnet()));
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

    // The vendor requests the shop sent so far, and those among them that carried a search.
    QList<test::FakeHttpRequest> vendorRequests() const {
        return shop.requestsTo("/api/marketplace/vendors");
    }
    QStringList searchesSent() const {
        QStringList searches;
        for (const test::FakeHttpRequest& request : vendorRequests()) {
            const QString search = test::FakeRampService::queryOf(request).queryItemValue(QStringLiteral("search"),
                                                                                           QUrl::FullyDecoded);
            if (!search.isEmpty())
                searches << search;
        }
        return searches;
    }
    // The titles of the shop's vendor tiles shown now.
    QStringList tileTitles() const {
        QStringList titles;
        if (QWidget* page = road.find(kShop))
            for (QLabel* title : page->findChildren<QLabel*>(QStringLiteral("qova_pay_card_item_title")))
                if (title->isVisible())
                    titles << title->text();
        return titles;
    }
    // The countdown's text on the open confirmation sheet; empty when none shows.
    QString countdownShown() const {
        QWidget* sheet = road.find(kConfirmSheet);
        if (!sheet)
            return {};
        for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("tile_subvalue")))
            if (label->parentWidget() && label->parentWidget()->objectName() == QLatin1String("payment_id_tile"))
                return label->text();
        return {};
    }
    // The pages of the root navigator go back to the home.
    ::testing::AssertionResult backToTheHome() const {
        if (!test::waitUntil(
                [&] {
                    if (road.pageName() == QLatin1String("new_dashboard_page_key"))
                        return true;
                    if (road.navigator()->depth() > 1)
                        road.navigator()->maybePop();
                    return false;
                },
                30000))
            return ::testing::AssertionFailure() << "not back on the home: " << road.pageName().toStdString();
        return road.waitForPage(QStringLiteral("new_dashboard_page_key"));
    }

    test::LitecoindRegtest node;
    test::FakeElectrumServer electrum;
    test::LitecoindChainSource chain{node, electrum};
    std::vector<QJsonObject> verdicts;
    test::FakeQovaPay shop;
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};

private:
    QovaPayEndpoints m_endpoints;
    QString m_paidScript;

protected:
    const QString& paidScript() const { return m_paidScript; }
};

TEST_F(GiftCardRoadTest, AGiftCardIsBoughtFromTheShopAndPaidFromTheWallet) {
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a new Bitcoin wallet, its phrase shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bitcoin_button_key"), kName, QStringLiteral("giftcard_road_01_phrase")));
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

    // ---- the shop by its route: the country asked on the first visit, Germany chosen ----
    road.navigator()->pushNamed(QStringLiteral("/qova_pay_cards_page"));
    ASSERT_TRUE(road.waitFor(kCountryPicker)) << road.pageName().toStdString();
    QWidget* picker = road.find(kCountryPicker);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("giftcard_road_02_country_picker"));
    {
        QWidget* searchBar = road.find(QStringLiteral("picker_search_bar_key"));
        auto* field = searchBar ? searchBar->findChild<QLineEdit*>() : nullptr;
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Germany"));
    }
    ASSERT_TRUE(road.tap(QStringLiteral("picker_items_index_Germany_button_key")))
        << shownTexts().join(u'|').toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return road.find(kCountryPicker) == nullptr; }));
    ASSERT_TRUE(road.waitForPage(kShop));
    ASSERT_TRUE(test::waitUntil([&] { return road.labelText(QStringLiteral("qova_pay_country_code")) == "DE"; }))
        << road.labelText(QStringLiteral("qova_pay_country_code")).toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !tileTitles().isEmpty(); }, 30000)) << shownTexts().join(u'|').toStdString();
    ASSERT_FALSE(vendorRequests().isEmpty());
    EXPECT_EQ(test::FakeRampService::queryOf(vendorRequests().last()).queryItemValue(QStringLiteral("country_code")),
              QStringLiteral("DE"));
    road.shoot(QStringLiteral("giftcard_road_03_shop"));

    // ---- opened again: the country is not asked a second time ----
    ASSERT_TRUE(backToTheHome());
    road.navigator()->pushNamed(QStringLiteral("/qova_pay_cards_page"));
    ASSERT_TRUE(road.waitForPage(kShop));
    ASSERT_TRUE(test::waitUntil([&] { return !tileTitles().isEmpty(); }, 30000)) << shownTexts().join(u'|').toStdString();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(road.find(kCountryPicker), nullptr) << "the shop asked the country again";
    EXPECT_EQ(road.labelText(QStringLiteral("qova_pay_country_code")), QStringLiteral("DE"));

    // ---- a search, key by key: one request, half a second after the last key ----
    ASSERT_TRUE(searchesSent().isEmpty()) << searchesSent().join(u'|').toStdString();
    QWidget* searchBar = road.find(QStringLiteral("qova_pay_cards_page_search_bar"));
    auto* searchField = searchBar ? searchBar->findChild<QLineEdit*>() : nullptr;
    ASSERT_NE(searchField, nullptr);
    searchField->setFocus();
    // The clock restarts with every change of the field, as the page's wait does.
    QElapsedTimer sinceLastKey;
    const QMetaObject::Connection keys =
        QObject::connect(searchField, &QLineEdit::textChanged, searchField, [&] { sinceLastKey.start(); });
    QTest::keyClicks(searchField, kSearch, Qt::NoModifier, 80);
    QObject::disconnect(keys);
    qint64 answeredAfter = -1;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (answeredAfter < 0 && !searchesSent().isEmpty())
                answeredAfter = sinceLastKey.elapsed();
            return tileTitles() == QStringList{QStringLiteral("Bean Leaf")};
        },
        30000))
        << tileTitles().join(u'|').toStdString();
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(answeredAfter, 475);
    EXPECT_EQ(searchesSent(), QStringList{kSearch}) << "the search went out more or less than once";
    std::printf("road: the search \"%s\" reached the shop once, %lld ms after the last key\n", qPrintable(kSearch),
                static_cast<long long>(answeredAfter));
    road.shoot(QStringLiteral("giftcard_road_04_search"));

    // ---- the vendor: its buy page ----
    ASSERT_TRUE(road.tap(QStringLiteral("qova_pay_card_item")));
    ASSERT_TRUE(road.waitForPage(kBuyPage, 30000)) << road.pagesShown().join(u' ').toStdString();
    road.shoot(QStringLiteral("giftcard_road_05_buy_page"));

    // ---- Purchase, not signed in: the sign-in by e-mail and the code the service sent ----
    ASSERT_TRUE(road.tap(QStringLiteral("qova_pay_buy_page_purchase_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("qova_pay_welcome_page")));
    ASSERT_TRUE(road.type(QStringLiteral("qova_pay_welcome_page_email_field"), kEmail));
    road.shoot(QStringLiteral("giftcard_road_06_sign_in"));
    ASSERT_TRUE(road.tap(QStringLiteral("qova_pay_welcome_page_login_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("qova_pay_verify_otp_page")));
    ASSERT_EQ(shop.requestsTo("/api/accounts/auth").size(), 1);
    ASSERT_TRUE(road.type(QStringLiteral("qova_pay_verify_otp_page_code_field"), shop.code));
    road.shoot(QStringLiteral("giftcard_road_07_code"));
    ASSERT_TRUE(road.tap(QStringLiteral("qova_pay_verify_otp_page_continue_button")));
    ASSERT_TRUE(test::waitUntil([&] { return road.pageName() == kBuyPage; }))
        << road.pagesShown().join(u' ').toStdString();
    EXPECT_EQ(shop.requestsTo("/api/accounts/auth/verify").size(), 1);

    // ---- Purchase again: the three confirmations ----
    ASSERT_TRUE(road.tap(QStringLiteral("qova_pay_buy_page_purchase_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("three_checkbox_alert")));
    for (const char* box : {"three_checkbox_alert_checkbox1", "three_checkbox_alert_checkbox2",
                            "three_checkbox_alert_checkbox3"})
        ASSERT_TRUE(road.tap(QString::fromLatin1(box)));
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("three_checkbox_alert_warning")) == nullptr; }))
        << "the alert still asks for its three boxes";
    road.shoot(QStringLiteral("giftcard_road_08_confirmations"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(QStringLiteral("three_checkbox_alert"))));
    EXPECT_TRUE(shop.orders.empty());
    ASSERT_TRUE(road.tap(QStringLiteral("three_checkbox_alert_right_button")));

    // ---- the order at the service; the confirmation sheet with its countdown running ----
    ASSERT_TRUE(untilPinOr([&] { return road.find(kConfirmSheet) != nullptr; }))
        << shownTexts().join(u'|').toStdString();
    ASSERT_EQ(shop.orders.size(), 1u);
    const QString orderId = shop.orders.begin()->first;
    {
        // One order asked: the vendor's card at its one value, once, with the three confirmations.
        const QList<test::FakeHttpRequest> asked = shop.requestsTo("/api/orders/order");
        ASSERT_EQ(asked.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(asked.front().body).object();
                EXPECT_EQ(body.value(QStringLiteral("card_id")).toVariant().toLongLong(), 1001);
        EXPECT_EQ(body.value(QStringLiteral("price")).toString(), QStringLiteral("25.0"));
        EXPECT_EQ(body.value(QStringLiteral("quantity")).toVariant().toLongLong(), 1);
        for (const char* confirmed : {"confirms_no_vpn", "confirms_voided_refund", "confirms_terms_agreed"})
            EXPECT_TRUE(body.value(QLatin1String(confirmed)).toBool()) << confirmed;
    }
    const QString firstCountdown = countdownShown();
    ASSERT_TRUE(firstCountdown.startsWith(QLatin1String("Offer expires in:"))) << firstCountdown.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return countdownShown() != firstCountdown; }, 5000))
        << "the countdown stands at " << firstCountdown.toStdString();
    std::printf("road: order %s, the countdown went from \"%s\" to \"%s\"\n", qPrintable(orderId),
                qPrintable(firstCountdown), qPrintable(countdownShown()));
    EXPECT_FALSE(shownTexts().filter(orderId).isEmpty()) << shownTexts().join(u'|').toStdString();
    road.shoot(QStringLiteral("giftcard_road_09_confirm_sheet"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(kConfirmSheet)));

    // ---- slid: litecoind accepts the payment, it is broadcast and mined ----
    auto* slide = road.find(kConfirmSheet)->findChild<kit::StandardSlideButton*>();
    ASSERT_NE(slide, nullptr);
    slide->dragBy(slide->maxOffset() + 100);
    slide->endDrag();
    ASSERT_TRUE(test::waitUntil([&] { return !electrum.broadcasts.isEmpty(); }, 60000))
        << shownTexts().join(u'|').toStdString();
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_TRUE(verdicts.front().value("allowed").toBool())
        << verdicts.front().value("reject-reason").toString().toStdString();
    const QString payment = verdicts.front().value("txid").toString();
    std::printf("road: the payment %s passed testmempoolaccept\n", qPrintable(payment));
    ASSERT_TRUE(untilPinOr([&] { return road.find(kSentSheet) != nullptr; })) << shownTexts().join(u'|').toStdString();
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("giftcard_road_10_sent_sheet"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(kSentSheet)));
    EXPECT_FALSE(shownTexts().filter(orderId).isEmpty()) << shownTexts().join(u'|').toStdString();
    mine(1);
    const QJsonObject mined = node.rpc("getrawtransaction", QJsonArray{payment, true}).toObject();
    EXPECT_GE(mined.value("confirmations").toInt(), 1);
    int paid = 0;
    for (const QJsonValue& out : mined.value("vout").toArray())
        if (out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString() == paidScript()) {
            EXPECT_EQ(qRound64(out[QStringLiteral("value")].toDouble() * 1e8), kPriceSat);
            ++paid;
        }
    EXPECT_EQ(paid, 1) << "the payment does not pay the order's address once";

    // ---- the sent sheet closed; the buy page has closed under it ----
    ASSERT_TRUE(road.tap(QStringLiteral("transaction_sent_close_button")));
    ASSERT_TRUE(test::waitUntil([&] { return road.find(kSentSheet) == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return road.find(kBuyPage) == nullptr; }))
        << road.pagesShown().join(u' ').toStdString();
    EXPECT_EQ(road.pageName(), kShop);

    // ---- one order in "Orders", as the order said ----
    const auto orders = serviceRegistry().get<OrdersStore>();
    ASSERT_TRUE(test::waitUntil([&] { return orders->orders.size() == 1; }));
    const Order stored = orders->orders.at(0)->order;
    EXPECT_EQ(stored.id, orderId);
    EXPECT_EQ(stored.transferId, QStringLiteral("ext-") + orderId);
    EXPECT_EQ(stored.address, shop.paymentAddresses.at(QStringLiteral("BTC")));
    // The payment data's amount-from, a real the service writes as 12.50, in its shortest text.
    EXPECT_EQ(stored.amount, QStringLiteral("12.5"));
    EXPECT_EQ(stored.receiveAmount.value_or(QString()), QStringLiteral("25.0"));
    EXPECT_EQ(stored.sourceCurrency.value_or(QString()), QStringLiteral("BTC"));
    EXPECT_EQ(stored.destinationCurrency.value_or(QString()), QStringLiteral("EUR"));
    EXPECT_EQ(stored.quantity.value_or(QString()), QStringLiteral("1"));
    EXPECT_EQ(stored.walletId, wallet->walletInfo()->id);
    EXPECT_EQ(stored.providerRaw, OrderProviderDescription::qovaPay().raw);
    EXPECT_EQ(stored.sourceNumber(), OrderSourceDescription::order().raw);
    EXPECT_EQ(stored.state().raw(), QStringLiteral("new"));

    // ---- listed in the home's history ----
    ASSERT_TRUE(backToTheHome());
    const QRegularExpression orderRow(QStringLiteral("^Order .* 12\\.5 BTC$"));
    ASSERT_TRUE(test::waitUntil([&] { return test::historyTexts(road).filter(orderRow).size() == 1; }, 30000))
        << test::historyTexts(road).join(u'|').toStdString();
    std::printf("road: the history lists \"%s\"\n", qPrintable(test::historyTexts(road).filter(orderRow).front()));
    // The picture shows the list's end, where the order stands.
    if (QWidget* list = road.find(QStringLiteral("history_short_list")))
        for (QWidget* up = list->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(list, 0, 0);
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                break;
            }
    road.shoot(QStringLiteral("giftcard_road_11_history"));

    // ---- the service completes the order: the details refresh it through the adapter ----
    shop.orders.at(orderId).status = QStringLiteral("complete");
    const qsizetype lookUps = shop.requestsTo(("/api/orders/order/" + orderId).toUtf8()).size();
    const auto details = serviceRegistry().get<OrderDetailsViewModel>(stored);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->orderProvider(), nullptr);
    EXPECT_EQ(details->orderProvider()->title(), QStringLiteral("Qova Pay"));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::shared_ptr<const Order> now = details->order.get();
            return now && now->state().title() == QLatin1String("Complete");
        },
        30000))
        << details->toString().toStdString();
    EXPECT_GT(shop.requestsTo(("/api/orders/order/" + orderId).toUtf8()).size(), lookUps);
    EXPECT_FALSE(details->isQovaPaySessionExpired.get());
    details->cancel();
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
