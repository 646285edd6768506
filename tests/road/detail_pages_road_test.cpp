// The detail pages through the running application over a new Bitcoin wallet (the Electrum fake on
// loopback): the sign page from the other settings' "Sign / Verify" row, where a message is signed and the
// signature verified; then the pages a history entry opens, pushed with the entry's record as the history
// pushes them: the transaction details with its fee bump, a trade of a retired provider, an order and an
// invoice, and a coin of coin control. Each page passes the road's checks and is pictured.

#include "app_core/app_store.h"
#include "buy/order.h"
#include "core/crypto_currency.h"
#include "core/transaction_info.h"
#include "core_services/service_registry.h"
#include "exchange/anonpay_invoice_info.h"
#include "exchange/exchange_provider_description.h"
#include "exchange/trade.h"
#include "send/coin_control/unspent_coins_item.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "settings/preferences_key.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <prefs/preferences.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

class DetailPagesRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    bool settled(const QString& page) const {
        return waitUntil([&] {
            auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
            QWidget* top = modal ? modal->navigator()->currentPage() : nullptr;
            return top && (top->objectName() == page || top->findChild<QWidget*>(page)) && top->isVisible() &&
                   !modal->isSliding();
        });
    }
    ::testing::AssertionResult checks(QWidget* top) const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        return road.tabReachesEveryInputOf(top);
    }
    // Pushes the route on the window's own stack, as the history does, and waits for its page.
    ::testing::AssertionResult open(const QString& route, std::any arguments, const QString& page) const {
        road.navigator()->pushNamed(route, std::move(arguments));
        return road.waitForPage(page);
    }
    void back(const QString& below) const {
        ASSERT_TRUE(road.navigator()->canPop());
        road.navigator()->pop();
        ASSERT_TRUE(road.waitForPage(below));
    }
    QString alertText(const QString& name) const {
        QWidget* alert = road.find(name);
        QStringList texts;
        for (QLabel* label : alert ? alert->findChildren<QLabel*>() : QList<QLabel*>())
            texts << label->text();
        return texts.join(u'|');
    }

    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
    QPointer<newui::ModalSheet> sheet;
};

TEST_F(DetailPagesRoadTest, SignVerifyAndTheHistorysDetailPages) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(
        createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_bitcoin_button_key"),
                                     QStringLiteral("Details Road"), QStringLiteral("det_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));
    // The invoice service of this run answers nowhere but loopback.
    serviceRegistry().get<qvprefs::Preferences>()->setString(PreferencesKey::anonPayHost,
                                                             QStringLiteral("http://127.0.0.1:9"));

    // ---- sign and verify, from the other settings ----
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    sheet = newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("/other_settings_page")));
    ASSERT_TRUE(settled(QStringLiteral("other_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("security_backup_page_sign_and_verify")));
    ASSERT_TRUE(settled(QStringLiteral("sign_page")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("det_01_sign"));
    const QString address = serviceRegistry().get<AppStore>()->wallet.get()->walletAddresses().address();
    ASSERT_TRUE(road.type(QStringLiteral("sign_message"), QStringLiteral("Details road")));
    ASSERT_TRUE(road.type(QStringLiteral("sign_address"), address));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_action_button")));
    auto* signature = road.find<kit::BaseTextFormField>(QStringLiteral("sign_signature"));
    ASSERT_TRUE(signature);
    ASSERT_TRUE(waitUntil([&] { return !signature->text().isEmpty(); }));
    const QString signed_ = signature->text();
    road.shoot(QStringLiteral("det_02_signed"));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_dot_1")));
    ASSERT_TRUE(waitUntil([&] { return road.find(QStringLiteral("verify_message")) != nullptr; }));
    ASSERT_TRUE(road.type(QStringLiteral("verify_message"), QStringLiteral("Details road")));
    ASSERT_TRUE(road.type(QStringLiteral("verify_address"), address));
    ASSERT_TRUE(road.type(QStringLiteral("verify_signature"), signed_));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("det_03_verify"));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_action_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("sign_page_verified")));
    EXPECT_TRUE(
        alertText(QStringLiteral("sign_page_verified")).contains(QStringLiteral("successfully verified")));
    road.shoot(QStringLiteral("det_04_verified"));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_verified_button")));
    // A changed message is refused.
    ASSERT_TRUE(road.type(QStringLiteral("verify_message"), QStringLiteral("Details road!")));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_action_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("sign_page_error")));
    EXPECT_TRUE(alertText(QStringLiteral("sign_page_error")).contains(QStringLiteral("not valid")));
    road.shoot(QStringLiteral("det_05_refused"));
    ASSERT_TRUE(road.tap(QStringLiteral("sign_page_error_button")));
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));

    // ---- a sent payment's details, and its fee bump ----
    const CryptoCurrency::Ptr btc = walletTypeToCryptoCurrency(WalletType::bitcoin);
    // A sent payment as the Bitcoin engine's history holds it.
    ElectrumTransactionInfo::Options sent;
    sent.height = 0;
    sent.to = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    sent.inputAddresses = QStringList{address};
    sent.outputAddresses = QStringList{*sent.to, address};
    const auto tx = std::make_shared<ElectrumTransactionInfo>(
        WalletType::bitcoin,
        QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b"),
        Money::parse(QStringLiteral("0.0125"), btc), Money::parse(QStringLiteral("0.00000141"), btc),
        TransactionDirection::outgoing, true, QDateTime::currentDateTime(), 0, sent);
    ASSERT_TRUE(open(QStringLiteral("/transaction_info"), std::shared_ptr<TransactionInfo>(tx),
                     QStringLiteral("transaction_details_page")));
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("det_06_transaction"));
    ASSERT_TRUE(open(QStringLiteral("/bump_fee_page"),
                     std::make_pair(std::shared_ptr<TransactionInfo>(tx), QString()),
                     QStringLiteral("rbf_details_page")));
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("det_07_bump_fee"));
    back(QStringLiteral("transaction_details_page"));
    back(QStringLiteral("new_dashboard_page_key"));

    // ---- a coin of coin control: its note kept on leaving the field, freezing takes it out of the send ----
    const auto coins = serviceRegistry().get<UnspentCoinsListViewModel>(UnspentCoinType::any);
    const auto coin =
        std::make_shared<UnspentCoinsItem>(address, QStringLiteral("0.0125 BTC"), tx->id(), 1, 1250000,
                                           std::nullopt, false, false, true, QString(), false);
    ASSERT_TRUE(open(QStringLiteral("/unspent_coins_details"), RouteList{std::any(coin), std::any(coins)},
                     QStringLiteral("unspent_coins_details_page")));
    ASSERT_TRUE(road.type(QStringLiteral("text_field_list_row_edit"), QStringLiteral("From the road")));
    road.press(Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return coin->note.get() == QStringLiteral("From the road"); }));
    ASSERT_TRUE(road.tap(QStringLiteral("standard_switch")));
    EXPECT_TRUE(waitUntil([&] { return coin->isFrozen.get() && !coin->isSending.get(); }));
    road.shoot(QStringLiteral("det_08_coin"));
    back(QStringLiteral("new_dashboard_page_key"));

    // ---- a trade whose provider is gone ----
    Trade trade;
    trade.id = QStringLiteral("xt-20250301-7781");
    trade.providerRaw = ExchangeProviderDescription::xmrto().raw();
    trade.from = btc;
    trade.to = walletTypeToCryptoCurrency(WalletType::monero);
    trade.stateRaw = QStringLiteral("complete");
    trade.amount = QStringLiteral("0.01");
    trade.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30));
    ASSERT_TRUE(open(QStringLiteral("/trade_details"), trade, QStringLiteral("trade_details_page")));
    road.shoot(QStringLiteral("det_09_trade"));
    back(QStringLiteral("new_dashboard_page_key"));

    // ---- an order and an invoice ----
    Order order;
    order.id = QStringLiteral("ord-5521");
    order.stateRaw = QStringLiteral("complete");
    order.createdAt = QDateTime(QDate(2025, 3, 2), QTime(14, 0));
    order.amount = QStringLiteral("50");
    order.sourceCurrency = QStringLiteral("USD");
    order.destinationCurrency = QStringLiteral("BTC");
    order.walletId = serviceRegistry().get<AppStore>()->wallet.get()->walletInfo()->id;
    ASSERT_TRUE(open(QStringLiteral("/order_details"), order, QStringLiteral("order_details_page")));
    road.shoot(QStringLiteral("det_10_order"));
    back(QStringLiteral("new_dashboard_page_key"));

    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("inv-0042");
    invoice.status = QStringLiteral("new");
    invoice.fiatAmount = 20;
    invoice.fiatEquiv = QStringLiteral("USD");
    invoice.coinTo = QStringLiteral("Bitcoin");
    invoice.address = tx->to().value_or(QString());
    invoice.createdAt = QDateTime(QDate(2025, 3, 3), QTime(8, 15));
    invoice.provider = QStringLiteral("Invoices");
    invoice.clearnetStatusUrl = QStringLiteral("https://invoices.example/status/inv-0042");
    ASSERT_TRUE(
        open(QStringLiteral("/anon_pay_details_page"), invoice, QStringLiteral("anonpay_details_page")));
    road.shoot(QStringLiteral("det_11_invoice"));
    back(QStringLiteral("new_dashboard_page_key"));
}

} // namespace
} // namespace qv::test
