// Every registered route of the running application, opened offscreen in the tests' pseudo-locale where
// every text of the table reads "⟦…⟧", over a Bitcoin wallet made on the Electrum fake on loopback: no page
// shows an English text of the table, which would be a text written into the page instead of read from
// the table. A route that cannot be opened here is listed with its reason; a route neither opened nor
// listed fails the test, so a new route is looked at as soon as it is registered.

#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "assets/home_settings_view_model.h"
#include "assets/nft_view_model.h"
#include "auth/auth_navigation.h"
#include "buy/order.h"
#include "core/crypto_currency.h"
#include "core/payjoin_session.h"
#include "core/transaction_info.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/native_utils.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/service_registry.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "exchange/anonpay_invoice_info.h"
#include "exchange/exchange_provider_description.h"
#include "exchange/trade.h"
#include "giftcards/qova_pay_records.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_new_vm.h"
#include "send/coin_control/unspent_coins_item.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "settings/preferences_key.h"
#include "l10n/texts.h"
#include "ui/classic/app_core/app_modules.h"
#include "ui/classic/auth/wallet_unlock_page.h"
#include "ui/classic/details/fullscreen_qr_page.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "web3/bridge_view_models.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "l10n_pseudo_table.h"
#include "road_create_pages.h"
#include "road_pseudo_locale.h"
#include "wait_until.h"

#include <channels/messenger.h>
#include <prefs/preferences.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Pages");

// Routes not opened here, each with why. Every other registered route is opened.
const std::map<QString, QString>& routesNotOpened() {
    static const std::map<QString, QString> routes{
        {QStringLiteral("/start_tor"),
         QStringLiteral("starts the built-in Tor client, which dials the Tor network beyond loopback")},
        {QStringLiteral("/restore/hardware_wallet/accounts"),
         QStringLiteral("lists the accounts of a connected hardware device")},
        {QStringLiteral("/nft_send_page"), QStringLiteral("sends a Solana NFT: needs a Solana wallet and its asset")},
        {QStringLiteral("/dev/shared_preferences"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/secure_preferences"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/background_sync_logs"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/socket_health_logs"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/exchange_provider_logs"),
         QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/network_requests"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/qr_tools"), QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/monero_background_sync"),
         QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/monero_call_profiler"),
         QStringLiteral("a developer page: keeps its English by design")},
        {QStringLiteral("/dev/monero_wallet_cache_debug"),
         QStringLiteral("a developer page: keeps its English by design")},
    };
    return routes;
}

// Routes of a Litecoin wallet's own settings, opened over a Litecoin wallet.
const QSet<QString>& litecoinRoutes() {
    static const QSet<QString> routes{QStringLiteral("/mweb_settings"), QStringLiteral("/mweb_logs"),
                                      QStringLiteral("/mweb_node")};
    return routes;
}

// Pages opened that show no text of the table at all, each with why; every other page must show one, so
// that the walk is known to look at a page built in the pseudo-locale.
const std::map<QString, QString>& pagesWithoutTableTexts() {
    static const std::map<QString, QString> pages{
        {QStringLiteral("/welcome"), QStringLiteral("a product page: its texts follow the product's own rule")},
        {QStringLiteral("/welcome_page"), QStringLiteral("a product page: its texts follow the product's own rule")},
        {QStringLiteral("/welcome_biometrics"),
         QStringLiteral("a product page: its texts follow the product's own rule")},
        {QStringLiteral("/disclaimer"), QStringLiteral("legal texts without a key in the table")},
        {QStringLiteral("/read_disclaimer"), QStringLiteral("legal texts without a key in the table")},
        {QStringLiteral("/disclaimer/third_party"), QStringLiteral("legal texts without a key in the table")},
        {QStringLiteral("/urqr/animated_page"), QStringLiteral("the animated code alone, with nothing to show")},
        {QStringLiteral("/device/sync_key_images"), QStringLiteral("the animated code alone, with nothing to show")},
        {QStringLiteral("/fullscreen_qr"), QStringLiteral("the code alone")},
        {QStringLiteral("/order_details"),
         QStringLiteral("a fixed English title by design; its rows come from the order's provider")},
        {QStringLiteral("/empty_no_route"), QStringLiteral("an empty box")},
    };
    return pages;
}

// Whether any shown window shows a text of the table (in the pseudo-locale, one in "⟦ ⟧").
bool tableTextShown() {
    const QString open = QStringLiteral("⟦");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (const QWidget* widget : top->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            const auto* label = qobject_cast<const QLabel*>(widget);
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            if ((label && label->text().contains(open)) || (button && button->text().contains(open)) ||
                widget->accessibleName().contains(open))
                return true;
        }
    }
    return false;
}

// A shown text equal to an English text of the table that is not one: the route, the widget and the text.
struct AllowedText {
    QString route;
    QString widget;
    QString text;
    QString why;
};
const std::vector<AllowedText>& allowedTexts() {
    static const std::vector<AllowedText> texts{
        {QStringLiteral("/display_settings_page"), QStringLiteral("list_item_value"), QStringLiteral("English"),
         QStringLiteral("the current language, named in itself")},
        {QStringLiteral("/new_receive_page"), QStringLiteral("receive_address_type_name"), QStringLiteral("Standard"),
         QStringLiteral("the receive option's own value, shown as the wallet gives it")},
    };
    return texts;
}

bool allowed(const QString& route, const QWidget* widget, const QString& text) {
    for (const AllowedText& a : allowedTexts())
        if (a.route == route && a.widget == widget->objectName() && a.text == text)
            return true;
    return false;
}

// The English texts of the table shown now, or given to screen readers as names, but for the allowed
// ones of `route`.
QStringList englishOnScreen(const QString& route, const QSet<QString>& userData) {
    return test::englishOnScreen(
        userData, [&](const QWidget* widget, const QString& text) { return allowed(route, widget, text); }, true);
}

class EveryPagePseudoRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    // The shell's messenger, as the program has one: it answers no native channel.
    void SetUp() override { setAppMessenger(&messenger); }
    void TearDown() override {
        l10n::TextTable::setCurrent(S::base());
        road.stop();
        setAppMessenger(nullptr);
    }

    // The argument each route that takes one is opened with: what its own callers hand it, made over
    // the wallet of this run.
    std::map<QString, std::function<std::any()>> argumentsOfTheRoutes() const {
        const CryptoCurrency::Ptr btc = walletTypeToCryptoCurrency(WalletType::bitcoin);
        const AuthPageCompletion done = [](bool, AuthPageHandle&) {};
        // A sent payment as the Bitcoin engine's history holds it.
        ElectrumTransactionInfo::Options sent;
        sent.height = 0;
        sent.to = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
        sent.inputAddresses = QStringList{address};
        sent.outputAddresses = QStringList{*sent.to, address};
        const std::shared_ptr<TransactionInfo> tx = std::make_shared<ElectrumTransactionInfo>(
            WalletType::bitcoin, QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b"),
            Money::parse(QStringLiteral("0.0125"), btc), Money::parse(QStringLiteral("0.00000141"), btc),
            TransactionDirection::outgoing, true, QDateTime::currentDateTime(), 0, sent);
        const QString address_ = address;
        ServiceRegistry& registry = serviceRegistry();
        return {
            {QStringLiteral("/auth"), [done] { return std::any(done); }},
            {QStringLiteral("/auth_not_closable"), [done] { return std::any(done); }},
            {QStringLiteral("/totp_auth_code_page"), [done] { return std::any(TotpAuthArgumentsModel{false, done}); }},
            {QStringLiteral("/wallet_unlock_loadable"), [done] { return std::any(WalletUnlockArguments{done}); }},
            {QStringLiteral("/new_wallet"),
             [] { return std::any(NewWalletArguments{WalletType::bitcoin, std::nullopt, false}); }},
            {QStringLiteral("/advanced_privacy_settings"),
             [] {
                 return std::any(RouteMap{{QStringLiteral("type"), WalletType::bitcoin},
                                          {QStringLiteral("useTestnet"), false},
                                          {QStringLiteral("toggleTestnet"),
                                           std::function<void(std::optional<bool>)>([](std::optional<bool>) {})}});
             }},
            {QStringLiteral("/wallet_group_description"), [] { return std::any(WalletType::bitcoin); }},
            {QStringLiteral("/wallet_groups_display_page"), [] { return std::any(WalletType::bitcoin); }},
            {QStringLiteral("/seed"), [] { return std::any(false); }},
            {QStringLiteral("/wallet_seed_verification_page"), [] { return std::any(false); }},
            {QStringLiteral("/restore_wallet"),
             [] { return std::any(RouteMap{{QStringLiteral("walletType"), WalletType::bitcoin}}); }},
            {QStringLiteral("/device/connect"),
             [] {
                 ConnectDevicePageParams params;
                 params.walletType = WalletType::bitcoin;
                 params.onConnectDevice = [](QObject*, std::any) {};
                 return std::any(params);
             }},
            {QStringLiteral("/qova_pay_verify_otp_page"),
             [] { return std::any(RouteList{QStringLiteral("ann@example.org"), false}); }},
            {QStringLiteral("/qova_pay_buy_card_page"),
             [] {
                 QovaPayVendor vendor;
                 vendor.name = QStringLiteral("Shop");
                 vendor.available = true;
                 QovaPayCard card;
                 card.id = 1;
                 card.name = QStringLiteral("Shop card");
                 card.type = QovaPayCardType::gift;
                 card.denominations = {Denomination{10, 1}};
                 vendor.card = card;
                 return std::any(RouteList{vendor});
             }},
            {QStringLiteral("/bridge_destination_network_page"),
             [&registry] { return std::any(registry.get<BridgeViewModelInterface>()); }},
            {QStringLiteral("/bridge_receiving_wallet_page"),
             [&registry] { return std::any(registry.get<BridgeViewModelInterface>()); }},
            {QStringLiteral("/bridge_history_page"),
             [&registry] { return std::any(registry.get<BridgeHistoryViewModelInterface>()); }},
            {QStringLiteral("/walletEdit"),
             [&registry] {
                 // The wallet of this run as the wallet list shows it, once the list has read it.
                 WalletEditPageArguments edit;
                 edit.walletListViewModel = registry.get<WalletListViewModel>();
                 const WalletListViewModel& list = *edit.walletListViewModel;
                 if (!waitUntil([&] { return !list.wallets.empty(); }, 10000))
                     return std::any();
                 edit.editingWallet = list.wallets.at(0);
                 return std::any(edit);
             }},
            {QStringLiteral("/wallet_accounts_page"),
             [&registry] { return std::any(registry.get<DashboardViewModel>()); }},
            {QStringLiteral("/picker_address_book"), [btc] { return std::any(RouteList{btc, true}); }},
            {QStringLiteral("/fullscreen_qr"), [address_] { return std::any(QrViewData{address_, -1}); }},
            {QStringLiteral("/trade_details"),
             [btc] {
                 Trade trade;
                 trade.id = QStringLiteral("xt-20250301-7781");
                 trade.providerRaw = ExchangeProviderDescription::xmrto().raw();
                 trade.from = btc;
                 trade.to = walletTypeToCryptoCurrency(WalletType::monero);
                 trade.stateRaw = QStringLiteral("complete");
                 trade.amount = QStringLiteral("0.01");
                 trade.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30));
                 return std::any(trade);
             }},
            {QStringLiteral("/order_details"),
             [] {
                 Order order;
                 order.id = QStringLiteral("ord-5521");
                 order.stateRaw = QStringLiteral("complete");
                 order.createdAt = QDateTime(QDate(2025, 3, 2), QTime(14, 0));
                 order.amount = QStringLiteral("50");
                 order.sourceCurrency = QStringLiteral("USD");
                 order.destinationCurrency = QStringLiteral("BTC");
                 order.walletId = serviceRegistry().get<AppStore>()->wallet.get()->walletInfo()->id;
                 return std::any(order);
             }},
            {QStringLiteral("/anon_pay_details_page"),
             [address_] {
                 AnonpayInvoiceInfo invoice;
                 invoice.invoiceId = QStringLiteral("inv-0042");
                 invoice.status = QStringLiteral("new");
                 invoice.fiatAmount = 20;
                 invoice.fiatEquiv = QStringLiteral("USD");
                 invoice.coinTo = QStringLiteral("Bitcoin");
                 invoice.address = address_;
                 invoice.createdAt = QDateTime(QDate(2025, 3, 3), QTime(8, 15));
                 invoice.provider = QStringLiteral("Invoices");
                 invoice.clearnetStatusUrl = QStringLiteral("http://127.0.0.1:9/status/inv-0042");
                 return std::any(invoice);
             }},
            {QStringLiteral("/transaction_info"), [tx] { return std::any(tx); }},
            {QStringLiteral("/transaction_info/payjoin"),
             [tx] {
                 // A finished payjoin of this wallet as the sending side stores it.
                 PayjoinSession session;
                 session.id = serviceRegistry().get<AppStore>()->wallet.get()->walletInfo()->id;
                 session.pjUri =
                     QStringLiteral("bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq?pj=https://127.0.0.1:9/pj");
                 session.status = QStringLiteral("success");
                 session.inProgressSince = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
                 session.txId = tx->id();
                 session.rawAmount = QStringLiteral("1250000");
                 const QString key = PayjoinSession::senderKey(*session.pjUri);
                 appBoxStore()->openBox(PayjoinSession::boxName)->put(qvbox::Key(key.toStdString()),
                                                                     qvbox::Value::object(session));
                 return std::any(std::make_pair(key, tx));
             }},
            {QStringLiteral("/bump_fee_page"), [tx] { return std::any(std::make_pair(tx, QString())); }},
            {QStringLiteral("/unspent_coins_details"),
             [tx, address_, &registry] {
                 const auto coins = registry.get<UnspentCoinsListViewModel>(UnspentCoinType::any);
                 const auto coin = std::make_shared<UnspentCoinsItem>(address_, QStringLiteral("0.0125 BTC"), tx->id(),
                                                                      1, 1250000, std::nullopt, false, false, true,
                                                                      QString(), false);
                 return std::any(RouteList{std::any(coin), std::any(coins)});
             }},
            {QStringLiteral("/home_settings"), [&registry] { return std::any(registry.get<BalanceViewModel>()); }},
            {QStringLiteral("/edit_token"),
             [&registry] {
                 return std::any(RouteMap{{QStringLiteral("homeSettingsViewModel"),
                                           registry.get<HomeSettingsViewModel>(registry.get<BalanceViewModel>())}});
             }},
            {QStringLiteral("/nft_details_page"),
             [] {
                 NFTAssetModel asset;
                 asset.tokenAddress = QStringLiteral("0x57f1887a8bf19b14fc0df6fd9b2acc9af147ea85");
                 asset.tokenId = QStringLiteral("7");
                 asset.name = QStringLiteral("Tile");
                 return std::any(NFTDetailsPageArguments{asset, std::nullopt, false});
             }},
            {QStringLiteral("/import_nft_page"), [&registry] { return std::any(registry.get<NFTViewModel>()); }},
        };
    }

    // Opens the route over the home and waits for its page to be shown and its events handled; answers
    // the English texts of the table still shown once they have had time to settle.
    ::testing::AssertionResult visit(const QString& route, std::any arguments, QStringList& found) {
        RootNavigator* navigator = road.navigator();
        QWidget* before = navigator->currentPage();
        try {
            navigator->pushNamed(route, std::move(arguments));
        } catch (const std::exception& e) {
            return ::testing::AssertionFailure() << "cannot be opened: " << e.what();
        }
        if (!waitUntil([&] {
                QWidget* top = navigator->currentPage();
                return top && top != before && top->isVisible();
            }))
            return ::testing::AssertionFailure() << "shows no page";
        if (!drainPostedEvents())
            return ::testing::AssertionFailure() << "does not settle";
        waitUntil([&] { return (found = englishOnScreen(route, userData)).isEmpty(); }, 3000);
        const bool withoutTexts = pagesWithoutTableTexts().count(route) > 0;
        if (waitUntil(tableTextShown, withoutTexts ? 0 : 5000) == withoutTexts)
            return ::testing::AssertionFailure()
                   << (withoutTexts ? "shows a text of the table: take it out of the pages without one"
                                    : "shows no text of the table");
        return ::testing::AssertionSuccess();
    }

    // Back to the home, as it was before the visit.
    ::testing::AssertionResult backHome(int depth) {
        RootNavigator* navigator = road.navigator();
        while (navigator->depth() > depth)
            navigator->pop();
        return road.waitForPage(QStringLiteral("new_dashboard_page_key"));
    }

    // A new wallet of the type behind `typeKey` on the Electrum fake, then the pseudo-locale made current
    // as a language change reaches the application.
    void startInThePseudoLocale(const QString& typeKey) {
        electrum.setTip(100, QStringLiteral("00"));
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.setUpPin(kPin));
        ASSERT_NO_FATAL_FAILURE(createWalletOnTheCreatePages(road, typeKey, kName, QString()));
        // The invoice service of this run answers nowhere but loopback.
        serviceRegistry().get<qvprefs::Preferences>()->setString(PreferencesKey::anonPayHost,
                                                                 QStringLiteral("http://127.0.0.1:9"));
        address = serviceRegistry().get<AppStore>()->wallet.get()->walletAddresses().address();
        userData.insert(address);
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        ASSERT_TRUE(S::current().wallet_name().startsWith(QStringLiteral("⟦")));
    }

    // Each registered route that `opened` takes, opened over the home with its argument and looked at.
    void walk(const std::function<bool(const QString&)>& opened) {
        const std::map<QString, std::function<std::any()>> arguments = argumentsOfTheRoutes();
        const int homeDepth = road.navigator()->depth();
        for (const RouteEntry& route : appRoutes()) {
            if (!opened(route.name))
                continue;
            SCOPED_TRACE(route.name.toStdString());
            const auto argument = arguments.find(route.name);
            QStringList found;
            EXPECT_TRUE(visit(route.name, argument == arguments.end() ? std::any() : argument->second(), found));
            EXPECT_TRUE(found.isEmpty()) << route.name.toStdString() << " shows English of the table: "
                                         << found.join(QStringLiteral("; ")).toStdString();
            ASSERT_TRUE(backHome(homeDepth));
        }
    }

    channels::LocalMessenger messenger;
    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
    QSet<QString> userData{kName};
    QString address;
};

TEST_F(EveryPagePseudoRoadTest, EveryRegisteredPageShowsNoEnglishTextOfTheTable) {
    ASSERT_NO_FATAL_FAILURE(startInThePseudoLocale(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    QSet<QString> registered;
    for (const RouteEntry& route : appRoutes())
        registered.insert(route.name);
    ASSERT_NO_FATAL_FAILURE(walk([](const QString& route) {
        return !routesNotOpened().count(route) && !litecoinRoutes().contains(route);
    }));
    // The tables name registered routes only, so that a renamed route is not silently left out.
    for (const auto& [route, why] : routesNotOpened())
        EXPECT_TRUE(registered.contains(route)) << route.toStdString() << " is not registered";
    for (const QString& route : litecoinRoutes())
        EXPECT_TRUE(registered.contains(route)) << route.toStdString() << " is not registered";
    for (const auto& [route, make] : argumentsOfTheRoutes())
        EXPECT_TRUE(registered.contains(route)) << route.toStdString() << " is not registered";
    for (const AllowedText& a : allowedTexts())
        EXPECT_TRUE(registered.contains(a.route)) << a.route.toStdString() << " is not registered";
    for (const auto& [route, why] : pagesWithoutTableTexts())
        EXPECT_TRUE(registered.contains(route)) << route.toStdString() << " is not registered";
}

TEST_F(EveryPagePseudoRoadTest, TheLitecoinPagesShowNoEnglishTextOfTheTable) {
    ASSERT_NO_FATAL_FAILURE(startInThePseudoLocale(QStringLiteral("new_wallet_type_litecoin_button_key")));
    ASSERT_NO_FATAL_FAILURE(walk([](const QString& route) { return litecoinRoutes().contains(route); }));

    // Opened in English, the MWEB node page follows a change to the pseudo-locale while open.
    const auto switchTo = [](const S& table) {
        l10n::TextTable::setCurrent(table);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    };
    switchTo(S::base());
    const int homeDepth = road.navigator()->depth();
    road.navigator()->pushNamed(QStringLiteral("/mweb_node"));
    ASSERT_TRUE(road.waitFor(QStringLiteral("mweb_node_page")));
    ASSERT_TRUE(drainPostedEvents());
    ASSERT_FALSE(englishOnScreen(QStringLiteral("/mweb_node"), userData).isEmpty());
    switchTo(l10n::pseudoTable());
    // The names given to screen readers follow too.
    QStringList found;
    EXPECT_TRUE(waitUntil([&] { return (found = test::englishOnScreen(userData, {}, true)).isEmpty(); }, 3000))
        << found.join(QStringLiteral("; ")).toStdString();
    ASSERT_TRUE(backHome(homeDepth));
}

} // namespace
} // namespace qv::test
